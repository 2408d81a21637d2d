/*
 * Wraps program code in the statement-frame macros (STATEMENT, LABEL, IF_HOLDS, LOOP_TOP,
 * UNTIL_HOLDS) and checks what their event checks do. A pending error is reported with the frame's
 * line, and a retry request repeats a statement. Pause and stop hold the program thread, and a
 * fired timer runs its handler through program_event_handler. Dialogs come from CoreTest's script,
 * whose empty answer is Yes, so the program goes on after each report. The last two tests cover
 * the variable store's block allocator and program_idle.
 */
#include "core_fixture.h"
#include "runtime/core/program.h"
#include "runtime/text/program_scope.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using StatementFrame = CoreTest;

// Stands in for a runtime operation: does nothing while an error is pending.
struct Operations {
    // Counts only the runs made while no error was pending.
    int done = 0;
    void run() {
        if (error_pending()) return;
        ++done;
    }
};

TEST_F(StatementFrame, AnErrorMidStatementSkipsTheRestAndIsReportedWithItsLine) {
    Operations ops;
    STATEMENT(120) {
        ops.run();
        error_raise(5);
        ops.run();
        ops.run();
    }
    EXPECT_EQ(ops.done, 1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Line: 120 (in main module)\nIllegal function call\nContinue?");
    STATEMENT(130) { ops.run(); }
    EXPECT_EQ(ops.done, 2) << "Yes goes on with the next statement";
}

TEST_F(StatementFrame, NothingPendingRunsNoEventCheck) {
    int runs = 0;
    // With no event flag raised, the body runs once and no box appears.
    STATEMENT(1) { ++runs; }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StatementFrame, ARetryRequestRepeatsAStatementButNeverALabel) {
    int runs = 0;
    STATEMENT(10) {
        ++runs;
        if (runs == 1) {
            error_raise(5);
            // Set after the error, so the report that follows repeats the body; the second run
            // raises nothing.
            runtime_flags.retry_request = 1;
        }
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(runtime_flags.retry_request.load(), 0);

    error_raise(5);
    runtime_flags.retry_request = 1;
    // A label is reported with its own line, but with nothing to repeat, so the retry is dropped
    // and retry_flag stays 0.
    LABEL(20);
    EXPECT_EQ(runtime_flags.retry_flag.load(), 0);
    EXPECT_EQ(dialogs.shown.back().text, "Line: 20 (in main module)\nIllegal function call\nContinue?");
}

TEST_F(StatementFrame, ConditionalChecksEventsOnlyWhenItHoldsOrFailed) {
    runtime_flags.event_flag = 1;
    // A false condition skips the then-part and leaves the raised flag for a later check.
    bool entered = IF_HOLDS(30, 1 == 2);
    EXPECT_FALSE(entered);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1) << "a false condition skips without an event check";

    entered = IF_HOLDS(31, 1 == 1);
    EXPECT_TRUE(entered);
    EXPECT_EQ(runtime_flags.event_flag.load(), 0);

    // A failing evaluation is reported with the conditional's line, and the
    // then-part is entered after the report.
    entered = IF_HOLDS(32, error_raise(6) == 0);
    // error_raise returns 6, so the condition itself is false, yet after the report the then-part
    // is still entered.
    EXPECT_TRUE(entered);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Line: 32 (in main module)\nOverflow\nContinue?");
}

TEST_F(StatementFrame, RepeatUntilChecksAtTheTopAndAtTheCondition) {
    int passes = 0;
    do {
        LOOP_TOP(40);
        ++passes;
        if (passes == 2) error_raise(5);
    } while (!UNTIL_HOLDS(41, passes == 5));
    EXPECT_EQ(passes, 2) << "an error at the condition leaves the loop";
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Line: 41 (in main module)\nIllegal function call\nContinue?");
}

TEST_F(StatementFrame, SuppressedEventsLeaveTheFlagRaised) {
    // While events are suppressed, event_check leaves the flag, the pending error and the dialogs
    // untouched.
    runtime_flags.events_suppressed = 1;
    error_raise(5);
    event_check(7, 0, nullptr);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    EXPECT_EQ(PendingError.load(), 5u);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StatementFrame, PauseHoldsTheProgramAfterItsCurrentStatement) {
    std::atomic<int> statements{0};
    std::atomic<bool> quit{false};
    // Runs statements without end until quit is set.
    std::thread program([&] {
        while (!quit.load()) {
            STATEMENT(50) { statements.fetch_add(1); }
        }
    });
    while (statements.load() < 100) std::this_thread::yield();
    // The pause bit is set before the flag is raised, so the next frame's event check finds it.
    runtime_flags.pause_flags = 1;
    event_flag_raise();
    // Allows 30 ms for the pause to take hold, then 50 ms in which no further statement may
    // finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int held = statements.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(statements.load(), held);
    // Clearing the pause lets the same thread go on, and it must finish 100 more statements.
    runtime_flags.pause_flags = 0;
    while (statements.load() < held + 100) std::this_thread::yield();
    quit = true;
    program.join();
}

TEST_F(StatementFrame, AFiredTimedEventRunsItsHandlerOnce) {
    static int handled = 0;
    handled = 0;
    // The handler is a lambda without captures, hence the static counter it adds to.
    program_event_handler = [](int32_t handler) { handled += handler; };
    TimerRecord& r = timed_event_table()[0];
    r.handler = 3;
    r.state = 1;
    r.fired = 1;
    event_flag_raise();
    // The frame's event check runs handler 3 of the fired record, clears fired and sets
    // key_activity.
    STATEMENT(60) {}
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(r.fired.load(), 0);
    EXPECT_EQ(runtime_flags.key_activity.load(), 1);
    // Nothing has fired since, so the handler is not called again.
    STATEMENT(61) {}
    EXPECT_EQ(handled, 3);
    program_event_handler = nullptr;
}

TEST_F(StatementFrame, StopRequestedParksTheProgramThread) {
    std::atomic<bool> after{false};
    // Detached, because a stopped program thread is parked and never returns to be joined.
    std::thread program([&] {
        runtime_flags.stop_requested = 1;
        event_flag_raise();
        STATEMENT(70) {}
        after = true;
    });
    program.detach();
    // Polls for up to about a second for bit 1 of threads_ended.
    for (int i = 0; i < 500 && (runtime_flags.threads_ended.load() & 1) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(runtime_flags.threads_ended.load() & 1, 1u);
    EXPECT_FALSE(after.load());
}

TEST(VariableStore, AlignsAndOpensALargerBlockWhenFull) {
    variable_store_init();
    VariableStore& store = variable_store();
    const uint32_t first_size = store.block_size;
    ASSERT_EQ(first_size, 1048576u);
    auto* a = static_cast<char*>(variable_alloc(4));
    auto* b = static_cast<char*>(variable_alloc(1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // A 4-byte request still takes 8 bytes, so the next allocation starts 8 bytes further on.
    EXPECT_EQ(b - a, 8);
    *reinterpret_cast<float*>(a) = 2.5f;
    // Fill the block to its last 8 bytes: the next allocation still fits
    // before the end, the one after opens a new block.
    while (uint32_t(store.block_end - store.next_free) > 16) variable_alloc(8);
    char* last = static_cast<char*>(variable_alloc(8));
    EXPECT_LT(last, store.block_end);
    char* old_end = store.block_end;
    char* fresh = static_cast<char*>(variable_alloc(24));
    // The new block lies outside the old one.
    EXPECT_TRUE(fresh < a || fresh >= old_end);
    // The new block size is the request plus twice the first block: 24 + 2 * 1048576 = 2097176.
    EXPECT_EQ(store.block_size, 24 + 2 * first_size);
    EXPECT_EQ(*reinterpret_cast<float*>(a), 2.5f) << "variables in the old block stay valid";
}

TEST(VariableStore, IdleRestoresTheNextFreeAddress) {
    variable_store_init();
    variable_alloc(8);
    char* before = variable_store().next_free;
    // program_idle leaves next_free where the last allocation put it.
    program_idle();
    EXPECT_EQ(variable_store().next_free, before);
}

}  // namespace
