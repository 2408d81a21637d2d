// The program thread's side of the runtime: the event check that statement
// frames call, parking and the variable store.
#include "program.h"

#include "runtime/platform/platform.h"
#include "timed_events.h"

#include <cstdlib>
#include <cstring>

namespace {
VariableStore store;
}  // namespace

VariableStore& variable_store() { return store; }

void event_check(uint32_t line, uint32_t include_line, const char* include_file) {
    RuntimeFlags& f = runtime_flags;
    if (f.events_suppressed.load() != 0) return;
    f.event_flag.store(0);
    f.retry_flag.store(0);
    while (f.pause_flags.load() != 0 || f.stop_requested.load() != 0) {
        if (f.stop_requested.load() != 0) program_park();
        if (f.pause_flags.load() & 1) {
            platform_sleep_ms(10);
            continue;
        }
        // Held while the window is away: sleep until woken (the window back,
        // the stop request), not 100 times a second, so a minimised program
        // costs next to nothing.
        const uint32_t seen = program_wait_begin();
        if (f.pause_flags.load() != 0 && f.stop_requested.load() == 0) program_wait(seen, platform_clock_ms() + 1000);
        program_wait_end();
    }
    if (PendingError.load() != 0) {
        error_line = line;
        error_include_line = include_line;
        error_include_file = include_file;
        error_report();
        if (f.retry_request.load() != 0) {
            f.retry_request.store(0);
            f.retry_flag.store(1);
        }
        return;
    }
    event_dispatch();
}

void event_dispatch() {
    // Device-button and key traps are never armed by the program; only timed
    // events can be pending.
    timed_events_dispatch();
}

void program_park() {
    runtime_flags.threads_ended.fetch_or(1);
    while (runtime_flags.stop_requested.load() == 0) platform_sleep_ms(16);
    for (;;) platform_sleep_ms(16);
}

void program_end() {
    // The main loop answers the request within a cycle, as it does Alt+F4.
    runtime_flags.exit_requested.store(1);
    program_park();
}

void variable_store_init() {
    store.block_size = 1048576;
    store.block_start = static_cast<char*>(calloc(1, store.block_size));
    if (!store.block_start) error_raise(504);
    store.next_free = store.block_start;
    store.block_end = store.block_start + store.block_size;
}

void* variable_alloc(uint32_t bytes) {
    bytes = (bytes + 7u) & ~7u;
    // Compare as offsets: stepping a pointer past its block is undefined.
    if (store.block_start && uint64_t(store.next_free - store.block_start) + bytes < store.block_size) {
        store.next_free += bytes;
        return store.next_free - bytes;
    }
    uint64_t size = uint64_t(bytes) + 2ull * store.block_size;
    char* block = size <= UINT32_MAX ? static_cast<char*>(calloc(1, size_t(size))) : nullptr;
    if (!block) error_raise(504);
    // The rest of the old block is abandoned; the variables in it stay valid.
    store.block_size = uint32_t(size);
    store.block_start = block;
    store.next_free = block + bytes;
    store.block_end = block + size;
    return block;
}

void fault_signal_handler(int) { error_raise(11); }

float* numeric_variable(float*& slot) {
    if (!slot) {
        slot = static_cast<float*>(variable_alloc(4));
        *slot = 0.0f;
    }
    return slot;
}
