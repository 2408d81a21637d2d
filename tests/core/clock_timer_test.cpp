// The clock's time base, read through the time-of-day clock, and the timer
// thread that fires timed events.
#include "core_fixture.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/text/random_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include <thread>

namespace {

TEST(Startup, TimeBaseFromTheRealClocksGivesTheTimeOfDayNow) {
    core_flags_reset();
    time_base_init();
    EXPECT_EQ(day_ms_at_start % 1000, 0u);
    EXPECT_LT(day_ms_at_start, 86400000u);
    // The clock agrees with the calendar read independently just before and
    // just after it, within the millisecond each reading truncates; however
    // long the thread waited in between.
    const auto calendar_ms = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return platform_local_day_ms(now.tv_sec) + now.tv_nsec / 1000000;
    };
    const int64_t before = calendar_ms();
    const int64_t clock_ms_of_day = std::llround(clock_seconds(0.001, true) * 1000);
    const int64_t after = calendar_ms();
    // Distances from the first reading, across midnight too.
    const auto since_before = [&](int64_t ms) { return (ms - before + 86400000 + 43200000) % 86400000 - 43200000; };
    EXPECT_GE(since_before(clock_ms_of_day), -2) << clock_ms_of_day << " against " << before << " to " << after;
    EXPECT_LE(since_before(clock_ms_of_day), since_before(after) + 2)
        << clock_ms_of_day << " against " << before << " to " << after;
}

// Start-up at a moment `into_ms` past the calendar second `second_of_day`,
// with the clock reading `clock_at_start`; the clock then read `later_ms`
// afterwards must show that moment's time of day, whichever side of the
// next second boundary (and of midnight) the reading falls.
TEST(Startup, TimeBaseFromOneReadingGivesTheTimeOfDayAcrossBoundaries) {
    core_flags_reset();
    // Local midnight of some day, whatever the machine's time zone.
    const int64_t some_day = 1767225600;
    const int64_t midnight = some_day - platform_local_day_ms(some_day) / 1000;
    ASSERT_EQ(platform_local_day_ms(midnight), 0);
    struct Case {
        int64_t second_of_day, into_ms, clock_at_start;
    };
    const Case cases[] = {
        {36000, 0, 5},         // 10:00:00.000, the process just started
        {36000, 999, 3},       // the second began before the process did
        {36000, 500, 123456},  // long after the process started
        {86399, 400, 1000},    // 23:59:59.400: midnight 600 ms later
        {86399, 999, 2},       // 23:59:59.999, also before the process began
        {0, 1, 70},            // just after midnight
    };
    const int64_t laters[] = {0, 1, 598, 599, 600, 601, 999, 1000, 1001, 60000, 3600000, 86399999};
    for (const Case& c : cases) {
        platform_test_set_clock_ms(uint64_t(c.clock_at_start));
        time_base_set(midnight + c.second_of_day, c.clock_at_start - c.into_ms);
        EXPECT_EQ(day_ms_at_start, uint32_t(c.second_of_day * 1000));
        for (int64_t later : laters) {
            platform_test_set_clock_ms(uint64_t(c.clock_at_start + later));
            const int64_t ms = (c.second_of_day * 1000 + c.into_ms + later) % 86400000;
            EXPECT_DOUBLE_EQ(clock_seconds(0.001, true), double(ms) / 1000)
                << c.second_of_day << "+" << c.into_ms << " then " << later;
            EXPECT_EQ(clock_seconds(0, false), double(float(double(std::llrint(double(ms) / 1000 * 18.2)) / 18.2)))
                << c.second_of_day << "+" << c.into_ms << " then " << later;
        }
    }
    platform_test_clear_clock();
}

// Record 0 switched on with handler 1 and the interval given, on clean flags.
TimerRecord& timer_switched_on(double interval) {
    core_flags_reset();
    TimerRecord& r = timed_event_table()[0];
    r.handler = 1;
    r.state = 1;
    r.interval = interval;
    return r;
}

TEST(TimerThread, ArmsThenFiresAndCatchesUpWhenFarBehind) {
    TimerRecord& r = timer_switched_on(0.5);
    timed_events_service(10.0);
    EXPECT_EQ(r.last_time, 10.0) << "the first pass only arms";
    EXPECT_EQ(r.fired.load(), 0);
    timed_events_service(10.4);
    EXPECT_EQ(r.fired.load(), 0);
    timed_events_service(10.6);
    EXPECT_EQ(r.fired.load(), 1);
    EXPECT_EQ(r.last_time, 10.5);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    r.fired = 0;
    timed_events_service(20.0);
    EXPECT_EQ(r.last_time, 20.0) << "more than one interval behind starts again from now";
    core_flags_reset();
}

// The timer thread sleeps until the millisecond this names: it must be the
// first at which a pass over the table arms or fires, never one too early
// (a pass that finds nothing) nor one too late.
TEST(TimerThread, NextDueIsTheFirstMillisecondAtWhichAPassActs) {
    struct Case {
        double last_time, interval;
        uint8_t handler, state, fired;
        uint64_t due_ms;  // 0 = check against the pass; ~0 = none
    };
    const uint64_t none = platform_no_deadline;
    const Case cases[] = {
        {0.0, 0.5, 1, 1, 0, 0},       // not yet armed: arms once the clock passes the interval
        {10.0, 0.5, 1, 1, 0, 0},      // armed at 10 s
        {10.001, 0.003, 1, 1, 0, 0},  // sums that are not exact in binary
        {123.456, 0.1, 1, 1, 0, 0},
        {10.0, 0.0, 1, 1, 0, 0},     // every millisecond
        {10.0, 0.5, 1, 1, 1, none},  // waits for its dispatch
        {10.0, 0.5, 0, 1, 0, none},  // no handler
        {10.0, 0.5, 1, 0, 0, none},  // off
        {10.0, std::nan(""), 1, 1, 0, none},
        {10.0, 1e300, 1, 1, 0, none},
    };
    for (const Case& c : cases) {
        core_flags_reset();
        TimerRecord& r = timed_event_table()[0];
        r.handler = c.handler;
        r.state = c.state;
        r.fired = c.fired;
        r.interval = c.interval;
        r.last_time = c.last_time;
        const uint64_t due = timed_events_next_due_ms();
        if (c.due_ms == none) {
            EXPECT_EQ(due, none) << c.last_time << " " << c.interval;
            continue;
        }
        ASSERT_NE(due, none) << c.last_time << " " << c.interval;
        timed_events_service(double(due - 1) * 0.001);
        EXPECT_EQ(r.last_time, c.last_time) << "a millisecond early, nothing happens: " << due;
        EXPECT_EQ(r.fired.load(), 0);
        timed_events_service(double(due) * 0.001);
        EXPECT_TRUE(r.last_time != c.last_time || r.fired.load() == 1) << "at " << due << " the pass acts";
    }
    core_flags_reset();
}

TEST(TimerThread, TheThreadFiresWhenDueAgainAfterDispatchAndEndsOnAStop) {
    TimerRecord& r = timer_switched_on(0.02);
    std::thread timer(timer_thread_main);
    auto wait_for = [](auto holds) {
        for (int i = 0; i < 5000 && !holds(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return holds();
    };
    ASSERT_TRUE(wait_for([&] { return r.fired.load() == 1; }));
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    // Dispatch clears the record and wakes the thread for the next interval.
    static int handled;
    handled = 0;
    program_event_handler = [](int32_t handler) { handled += handler; };
    timed_events_dispatch();
    ASSERT_TRUE(wait_for([&] { return r.fired.load() == 1; }));
    runtime_flags.stop_requested.store(1);
    timed_events_wake();
    ASSERT_TRUE(wait_for([] { return (runtime_flags.threads_ended.load() & 2) != 0; }));
    timer.join();
    program_event_handler = nullptr;
    EXPECT_EQ(handled, 1);
    core_flags_reset();
}

}  // namespace
