#include "flags.h"

#include "runtime/platform/platform.h"

RuntimeFlags runtime_flags;

// The count is bumped before the waiting word is read, and the waiter marks
// itself before it reads the count (all sequentially consistent): either the
// raiser sees the mark and wakes the sleeper, or the waiter sees the new count
// and does not sleep.
void program_thread_wake() {
    runtime_flags.program_wake.fetch_add(1);
    if (runtime_flags.program_waiting.load() != 0) platform_word_wake(runtime_flags.program_wake);
}

uint32_t program_wait_begin() {
    runtime_flags.program_waiting.store(1);
    return runtime_flags.program_wake.load();
}

void program_wait(uint32_t seen, uint64_t deadline_ms) {
    runtime_flags.program_sleeps.fetch_add(1);
    platform_word_wait(runtime_flags.program_wake, seen, deadline_ms);
}

void program_wait_end() {
    runtime_flags.program_sleeps.fetch_add(1);
    runtime_flags.program_waiting.store(0);
}
