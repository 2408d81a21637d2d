// The conductor's own work: the main loop's cycle and the shutdown.
#include "runtime/app/app.h"
#include "runtime/app/main_loop.h"
#include "runtime/core/display_words.h"
#include "runtime/core/machine.h"
#include "runtime/platform/test_seams.h"
#include "tests/core/core_fixture.h"

#include <thread>

namespace {

struct TickCase {
    uint32_t day_ms;
    uint8_t bytes[3];
};

TEST(MainLoop, TickCountFollowsTheClockAt18Point2PerSecond) {
    emulated_memory_clear();
    const TickCase cases[] = {
        {43200000, {0x40, 0xFF, 0x0B}},  // 12:00:00 -> 786240
        {0, {0, 0, 0}},
        {1000, {18, 0, 0}},
        {86399999, {0x7F, 0xFE, 0x17}},  // the last millisecond of the day: 1572479
        {86400000, {0, 0, 0}},           // midnight wraps
    };
    for (const TickCase& c : cases) {
        platform_test_set_clock_ms(5000);
        clock_ms_at_start = 5000;
        day_ms_at_start = c.day_ms;
        tick_count_update();
        const uint8_t* m = emulated_memory();
        EXPECT_EQ(m[0x46C], c.bytes[0]) << c.day_ms;
        EXPECT_EQ(m[0x46D], c.bytes[1]) << c.day_ms;
        EXPECT_EQ(m[0x46E], c.bytes[2]) << c.day_ms;
        EXPECT_EQ(m[0x46F], 0) << c.day_ms;
    }
    // The clock moving on moves the count: two hours after 10:00:00.
    clock_ms_at_start = 1000;
    day_ms_at_start = 36000000;
    platform_test_set_clock_ms(1000 + 7200000);
    tick_count_update();
    const uint32_t ticks = uint32_t(43200000.0 * 0.0182);
    EXPECT_EQ(emulated_memory()[0x46C] | emulated_memory()[0x46D] << 8 | emulated_memory()[0x46E] << 16, ticks);
    platform_test_clear_clock();
}

TEST(MainLoop, FramesAreDueOnEveryOtherCycle) {
    core_flags_reset();
    emulated_memory_clear();
    uint32_t parity = 0;
    const uint32_t before = frame_tick.load();
    for (int i = 0; i < 4; ++i) main_loop_cycle(parity);
    EXPECT_EQ(frame_tick.load() - before, 2u);
    EXPECT_EQ(retrace_seen.load(), 1);
    EXPECT_EQ(retrace_in_progress.load(), 0);
}

TEST(StartupDeath, ShutdownWaitsForBothThreadsThenExitsWithZero) {
    EXPECT_EXIT(
        {
            core_flags_reset();
            std::thread([] {
                while (!runtime_flags.stop_requested.load()) std::this_thread::yield();
                runtime_flags.threads_ended.fetch_or(1);
            }).detach();
            std::thread(timer_thread_main).detach();
            shutdown_run();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
