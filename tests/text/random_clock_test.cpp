// The generator's sequence, the tick-quantised clock on a settable clock,
// rounding, and waits that end on time, on a key or on a stop.
#include "runtime/text/random_clock.h"
#include "core/core_fixture.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/platform/test_seams.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

class RandomClock : public ::testing::Test {
protected:
    void SetUp() override {
        random_state_reset();
        core_flags_reset();
        platform_test_set_clock_ms(1000);
        clock_ms_at_start = 1000;
        day_ms_at_start = 0;
    }
    void TearDown() override {
        platform_test_clear_clock();
        core_flags_reset();
    }
};

TEST_F(RandomClock, TheSequenceStartsWhereItShouldAndRepeatsOnRequest) {
    EXPECT_EQ(random_next(0, true), 327680.0f / 16777216);  // no advance
    const float first = random_next(0, false);
    EXPECT_EQ(first, 11837123.0f / 16777216);
    EXPECT_EQ(random_next(0, true), first);
    EXPECT_EQ(random_next(1, true), float((11837123u * 16598013u + 12820163u) & 0xFFFFFF) / 16777216);
    const float restarted = random_next(-1, true);
    random_next(1, true);
    EXPECT_EQ(random_next(-1, true), restarted);
    // -1 is 0xBF800000: the state 0x800000 + 0xBF, then one step.
    EXPECT_EQ(random_state_get(), ((0x8000BFu * 16598013u + 12820163u) & 0xFFFFFF));
    // Not a number advances like any non-zero argument.
    const uint32_t before = random_state_get();
    random_next(std::nanf(""), true);
    EXPECT_EQ(random_state_get(), (before * 16598013u + 12820163u) & 0xFFFFFF);
    for (int i = 0; i < 1000; ++i) {
        const float r = random_next(1, true);
        ASSERT_TRUE(r >= 0 && r < 1);
    }
}

TEST_F(RandomClock, SeedingChangesOnlyTheMiddleSixteenBits) {
    const double value = 36000.0546875;
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    const uint32_t h = uint32_t(bits >> 32);
    const uint32_t seed = (h ^ (h >> 16)) & 65535;

    random_next(1, true);
    const uint32_t low = random_state_get() & 255;
    random_seed(value, 1);
    EXPECT_EQ(random_state_get(), seed << 8 | low);
    random_seed(value, 3);
    EXPECT_EQ(random_state_get(), seed << 8 | (327680u & 255));
    // The same seed gives the same sequence.
    const float a = random_next(1, true);
    random_seed(value, 3);
    EXPECT_EQ(random_next(1, true), a);
}

TEST_F(RandomClock, ClockCountsFromTheStartBaseInTicks) {
    day_ms_at_start = 36000000;  // start-up at 10:00:00
    platform_test_set_clock_ms(1000 + 30);
    EXPECT_EQ(clock_seconds(0, false), double(float(655201 / 18.2)));
    EXPECT_NEAR(clock_seconds(0, false), 36000.055, 0.001);
    EXPECT_DOUBLE_EQ(clock_seconds(0.001, true), 36000.03);
    EXPECT_DOUBLE_EQ(clock_seconds(0.5, true), 36000.0);
    // Midnight wraps to zero.
    day_ms_at_start = 86400000 - 10;
    platform_test_set_clock_ms(1000 + 20);
    EXPECT_DOUBLE_EQ(clock_seconds(0.001, true), 0.01);
}

TEST_F(RandomClock, AnAccuracyNotAboveZeroIsError5) {
    for (double bad : {0.0, -1.0, std::nan("")}) {
        PendingError.store(0);
        EXPECT_EQ(clock_seconds(bad, true), 0);
        EXPECT_EQ(PendingError.load(), 5u);
    }
}

TEST_F(RandomClock, NothingHappensWhileAnErrorIsPending) {
    PendingError.store(52);
    EXPECT_EQ(random_next(1, true), 0);
    EXPECT_EQ(random_state_get(), 327680u);
    random_seed(1234.5, 1);
    EXPECT_EQ(random_state_get(), 327680u);
    EXPECT_EQ(clock_seconds(1, true), 0);
    EXPECT_EQ(PendingError.load(), 52u);
    runtime_flags.key_activity.store(1);
    wait_seconds(0, false);  // would wait for a key; returns at once
    EXPECT_EQ(runtime_flags.key_activity.load(), 1);
}

TEST(Rounding, TiesGoToEvenAndBit63StandsFor2To63) {
    const struct {
        double x;
        int64_t expected;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {0.5, 0},
        {1.5, 2},
        {2.4999999, 2},
        {-0.7, -1},
        {9007199254740993.0, 9007199254740992},
        {-9223372036854775808.0, INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(round_to_int64(c.x), c.expected) << c.x;
    EXPECT_EQ(uint64_t(round_to_int64(9223372036854775808.0 + 4096)), (1ull << 63) + 4096);
    EXPECT_EQ(uint64_t(round_to_int64(18446744073709549568.0)), 18446744073709549568ull);
}

// ---- waits ----------------------------------------------------------------------------------

// Runs a wait on its own thread and reports when it has returned.
struct WaitRun {
    std::atomic<bool> done{false};
    std::thread thread;
    WaitRun(double seconds, bool given) {
        thread = std::thread([this, seconds, given] {
            wait_seconds(seconds, given);
            done.store(true);
        });
    }
    // Processor time the waiting thread has used so far, in milliseconds.
    double cpu_ms() {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
    bool finishes_within(int ms) {
        for (int i = 0; i < ms && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done.load();
    }
    ~WaitRun() {
        if (thread.joinable()) thread.join();
    }
};

TEST_F(RandomClock, ATimedWaitEndsWhenTheClockReachesItsTarget) {
    WaitRun run(2, true);
    EXPECT_FALSE(run.finishes_within(100));
    platform_test_set_clock_ms(1000 + 1500);
    EXPECT_FALSE(run.finishes_within(100));
    platform_test_set_clock_ms(1000 + 1995);  // 5 ms left: one short sleep, then done
    EXPECT_TRUE(run.finishes_within(1000));
}

TEST_F(RandomClock, AWaitEndsAtAKeyPress) {
    for (bool given : {false, true}) {
        runtime_flags.key_activity.store(1);  // an earlier key does not count
        WaitRun run(given ? 100 : 0, given);
        EXPECT_FALSE(run.finishes_within(100));
        key_activity_raise();  // as a key press does
        EXPECT_TRUE(run.finishes_within(1000));
    }
}

TEST_F(RandomClock, AWaitEndsWhenTheProgramIsToStop) {
    // With events suppressed the event check does not park this thread, so
    // the wait's own test of the stop flag is what ends it.
    runtime_flags.events_suppressed.store(1);
    WaitRun run(0, false);
    EXPECT_FALSE(run.finishes_within(100));
    runtime_flags.stop_requested.store(1);
    event_flag_raise();  // as the shutdown does
    EXPECT_TRUE(run.finishes_within(1000));
}

// A time that no deadline can hold (beyond the clock's count, infinite, or
// not a number) waits as a wait without a time does: asleep until a key or
// the stop, never turning the loop over on a deadline that has passed.
TEST_F(RandomClock, AnEndlessTimeSleepsUntilAKeyOrTheStop) {
    // The real clock: under the test clock every sleep is cut to a millisecond.
    platform_test_clear_clock();
    runtime_flags.events_suppressed.store(1);
    const double endless[] = {INFINITY, 1e300, 1e17, 0x1p64 / 1000, NAN};
    for (double seconds : endless) {
        for (bool by_stop : {false, true}) {
            core_flags_reset();
            runtime_flags.events_suppressed.store(1);
            WaitRun run(seconds, true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const double cpu_before = run.cpu_ms();
            EXPECT_FALSE(run.finishes_within(200)) << seconds;
            // A sleeping wait uses next to nothing; a spinning one the whole span.
            EXPECT_LT(run.cpu_ms() - cpu_before, 20) << seconds;
            if (by_stop) {
                runtime_flags.stop_requested.store(1);
                event_flag_raise();  // as the shutdown does
            } else {
                key_activity_raise();  // as a key press does
            }
            EXPECT_TRUE(run.finishes_within(5000)) << seconds << (by_stop ? " on the stop" : " on a key");
        }
    }
}

// The stopping thread asks for the stop before it raises the event flag; a
// wait that ends on the stop in between raises the flag itself, or the
// statements after the wait would run while the process ends.
TEST_F(RandomClock, AWaitThatSeesTheStopFirstRaisesTheEventFlag) {
    runtime_flags.events_suppressed.store(1);
    runtime_flags.stop_requested.store(1);
    wait_seconds(5, true);
    EXPECT_NE(runtime_flags.event_flag.load(), 0);
}

TEST_F(RandomClock, AWaitRunsTheEventCheckAndReportsErrorsAsItGoes) {
    int answered = 0;
    platform_test_set_dialog_responder([&](const DialogCall& call) {
        ++answered;
        EXPECT_EQ(call.caption, "Unhandled Error #258");
        runtime_flags.key_activity.store(1);
        return 6;  // Yes: go on
    });
    WaitRun run(0, false);
    // The error must arrive while the wait runs: one pending before it starts
    // is left to the statement's end, which this bare call does not have.
    for (int i = 0; i < 5000 && runtime_flags.program_waiting.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(runtime_flags.program_waiting.load(), 1u);
    error_raise(258);
    EXPECT_TRUE(run.finishes_within(1000));
    platform_test_set_dialog_responder({});
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(PendingError.load(), 0u);
}

}  // namespace
