// The main-loop thread keeps the emulated clock ticking, has frames produced
// every other cycle, follows the lock keys on the cycles between, and runs the
// shutdown when the window or the user asks for the end.
#include "main_loop.h"

#include "app.h"
#include "runtime/core/display_words.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/display/frames.h"
#include "runtime/input/lock_keys.h"
#include "runtime/platform/platform.h"

std::atomic<int32_t> retrace_in_progress{0};
std::atomic<int32_t> retrace_seen{0};

void tick_count_update() {
    uint32_t t = uint32_t(clock_ms()) - clock_ms_at_start + day_ms_at_start;
    t %= 86400000u;
    const uint32_t ticks = uint32_t(double(t) * 0.0182);
    uint8_t* memory = emulated_memory();
    // Another thread may read a mix of two counts; the old machine did too.
    __atomic_store_n(memory + 0x46C, uint8_t(ticks), __ATOMIC_RELAXED);
    __atomic_store_n(memory + 0x46D, uint8_t(ticks >> 8), __ATOMIC_RELAXED);
    __atomic_store_n(memory + 0x46E, uint8_t(ticks >> 16), __ATOMIC_RELAXED);
}

void main_loop_cycle(uint32_t& parity) {
    if (runtime_flags.close_requested.load() != 0) shutdown_run();
    tick_count_update();
    // The cycle's 15 ms and 1 ms sleeps are one 16 ms sleep: the second only
    // held the in-retrace flag up, which nothing in this runtime reads, and
    // each wake-up of this thread costs the idle process more than the work
    // of the cycle. The flag now spans the frame production.
    platform_sleep_ms(16);
    retrace_seen.store(1);
    retrace_in_progress.store(1);
    if (runtime_flags.exit_requested.load() != 0) shutdown_run();
    parity ^= 1u;
    if (parity == 1) {
        if (auto_display.load() != 0) frame_produce();
        frame_tick.fetch_add(1);
    }
    retrace_in_progress.store(0);
    if (parity == 0) lock_keys_follow();
}

void main_loop_thread_main() {
    uint32_t parity = 0;
    for (;;) main_loop_cycle(parity);
}
