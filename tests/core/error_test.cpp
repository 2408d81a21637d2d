/*
 * Exercises the unhandled-error path. error_raise records one pending error number and raises the
 * event flag. error_report turns that number into a dialog, and CoreTest's DialogScript captures
 * its text, caption and style. The answer decides what follows: Yes (6, also given when the script
 * is empty) and a failed box clear the error, while No asks the runtime to end and parks the
 * calling thread. Paths that end the process run in an EXPECT_EXIT child, where
 * report_boxes_to_stderr replaces the script so the parent can match the box on standard error.
 */
#include "core_fixture.h"
#include "runtime/core/program.h"

#include <cstdio>
#include <thread>

namespace {

using ErrorReport = CoreTest;

// One report: the error number and line go in, and the exact dialog text and caption are expected
// out.
struct ReportCase {
    uint32_t number;
    uint32_t line;
    const char* text;
    const char* caption;
};

TEST_F(ErrorReport, DialogTextAndCaptionByteForByte) {
    const ReportCase cases[] = {
        {5, 203, "Line: 203 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #5"},
        {258, 1, "Line: 1 (in main module)\nInvalid handle\nContinue?", "Unhandled Error #258"},
        {99, 7, "Line: 7 (in main module)\nUnprintable error\nContinue?", "Unhandled Error #99"},
        {314, 8, "Line: 8 (in main module)\nUnprintable error\nContinue?", "Unhandled Error #314"},
        {76, 4294967295u, "Line: 4294967295 (in main module)\nPath not found\nContinue?", "Unhandled Error #76"},
        {69, 2, "Line: 2 (in main module)\nCommunication-buffer overflow\nContinue?", "Unhandled Error #69"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.number);
        // The script keeps every box it has been shown, so it is emptied for each case to count
        // only this report.
        dialogs.shown.clear();
        PendingError = c.number;
        error_line = c.line;
        error_report();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(dialogs.shown[0].caption, c.caption);
        // Every unhandled-error box uses this same style value; the critical boxes below print
        // 1000 in hex, and the memory error prints 0.
        EXPECT_EQ(dialogs.shown[0].style, 0x1004u);
        EXPECT_EQ(PendingError.load(), 0u) << "Yes clears the error";
    }
}

TEST_F(ErrorReport, AnIncludedFileIsNamedInsteadOfTheMainModule) {
    PendingError = 13;
    error_line = 40;
    error_include_line = 3;
    error_include_file = "shapes.inc";
    error_report();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Line: 3 (in shapes.inc)\nType mismatch\nContinue?");
}

TEST_F(ErrorReport, AFailedBoxContinues) {
    // A scripted 0 stands for a box that failed to show. It clears the error and requests no exit,
    // just as Yes does.
    dialogs.answers = {0};
    PendingError = 5;
    error_report();
    EXPECT_EQ(PendingError.load(), 0u);
    EXPECT_EQ(runtime_flags.exit_requested.load(), 0);
}

TEST_F(ErrorReport, RaiseKeepsTheFirstErrorAndMapsNonPositiveNumbersToFive) {
    struct Case {
        int first, second;
        uint32_t pending;
    };
    // Each case raises twice. A first number of zero or below becomes 5, and the second raise
    // leaves the first error in place and returns it; for example, {9, 5, 9} returns 9 both times.
    for (Case c : {Case{0, 7, 5}, Case{-3, 7, 5}, Case{9, 5, 9}, Case{258, 0, 258}}) {
        PendingError = 0;
        // Cleared for each case so the check below proves that this case's raise set the flag.
        runtime_flags.event_flag = 0;
        EXPECT_EQ(error_raise(c.first), c.pending);
        EXPECT_EQ(error_raise(c.second), c.pending) << "the second error is dropped";
        EXPECT_EQ(PendingError.load(), c.pending);
        EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    }
}

TEST_F(ErrorReport, OfTwoThreadsRaisingAtOnceExactlyOneErrorStays) {
    // Two hundred rounds give the two raises many chances to overlap.
    for (int round = 0; round < 200; ++round) {
        PendingError = 0;
        uint32_t seen_a = 0, seen_b = 0;
        std::thread a([&] { seen_a = error_raise(20); });
        std::thread b([&] { seen_b = error_raise(30); });
        a.join();
        b.join();
        uint32_t pending = PendingError.load();
        ASSERT_TRUE(pending == 20 || pending == 30);
        // Both callers get back the error that stayed, including the caller whose own number was
        // dropped.
        EXPECT_EQ(seen_a, pending);
        EXPECT_EQ(seen_b, pending);
    }
}

// Paths that end the process run in a child; the scripted box writes what it
// was shown to standard error so the parent can check it.
void report_boxes_to_stderr() {
    // Answers 1 to every box and writes caption, text and hex style in brackets, so the regexes
    // below can match them.
    platform_test_set_dialog_responder([](const DialogCall& call) {
        fprintf(stderr, "[%s|%s|%x]", call.caption.c_str(), call.text.c_str(), call.style);
        return 1;
    });
}

TEST(ErrorDeath, CriticalErrorsShowTheirBoxAndExitWithCodeZero) {
    struct Case {
        int number;
        const char* expected;
    };
    const Case cases[] = {
        {504, "\\[Critical Error #4\\|Out of memory\\|1000\\]"},
        {518, "\\[Critical Error #18\\|Out of memory\\|1000\\]"},
        {257, "\\[Critical Error #1\\|Out of memory\\|1000\\]"},
        {11, "\\[Critical Error\\|Division by zero\\|1000\\]"},
        {261, "\\[Critical Error\\|Sub/Function does not exist in dynamic library\\|1000\\]"},
        {270, "\\[Critical Error\\|_GL command called outside of SUB _GL's scope\\|1000\\]"},
    };
    for (const Case& c : cases) {
        // Each case forks its own child. A critical error shows its box and exits with code 0,
        // whatever the box returns.
        EXPECT_EXIT(
            {
                report_boxes_to_stderr();
                PendingError = 5;  // a pending error does not hold a critical one back
                error_raise(c.number);
            },
            ::testing::ExitedWithCode(0), c.expected)
            << c.number;
    }
}

TEST(ErrorDeath, MemoryErrorsInTheReportAskNoQuestionAndExit) {
    // Error 305's box has no Continue? question and has style 0, and the child exits with 0 right
    // after it.
    EXPECT_EXIT(
        {
            report_boxes_to_stderr();
            PendingError = 305;
            error_line = 12;
            error_report();
        },
        ::testing::ExitedWithCode(0),
        "\\[Critical Error #305\\|Line: 12 \\(in main module\\)\nSource memory has been freed\\|0\\]");
}

TEST(ErrorDeath, AnsweringNoAsksForTheEndAndParksTheProgram) {
    // The report runs on a detached thread because answering No (7) parks that thread. The child's
    // main thread then polls for up to about a second and exits 0 only if exit was requested and
    // threads_ended reads 1.
    EXPECT_EXIT(
        {
            core_flags_reset();
            platform_test_set_dialog_responder([](const DialogCall&) { return 7; });
            PendingError = 5;
            std::thread program([] { error_report(); });
            program.detach();
            for (int i = 0; i < 500 && runtime_flags.threads_ended.load() != 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            _exit(runtime_flags.exit_requested.load() == 1 && runtime_flags.threads_ended.load() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
