// The process as a person meets it: the window appears, the close button ends
// the program cleanly, the error dialog answers Yes and No.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "x_session.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

struct Session : ::testing::Test {
    XSession x;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
};

std::string describe_windows(const XSession& x) {
    std::string out = "windows:";
    for (auto& [w, title] : list_windows(x)) out += " [" + title + "]";
    return out;
}

}  // namespace

TEST_F(Session, WindowAppearsAndTheCloseRequestEndsTheProgramCleanly) {
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProgramProcess p(x, "minimal");
        Window w = find_window(x, "Untitled", 10000);
        ASSERT_NE(w, 0u) << p.stderr_text();
        WindowGeometry g = window_geometry(x, w);
        EXPECT_EQ(g.width, 640);
        EXPECT_EQ(g.height, 400);

        send_wm_delete(x, w);
        auto sent = Clock::now();
        // The close request must not take the window away: it stays until the
        // process itself ends.
        while (p.running()) {
            // The window goes with the process's connection, a moment before
            // the process can be reaped.
            if (!window_exists(x, w)) {
                ASSERT_GE(p.wait_exit(hang_limit_ms), 0) << "window destroyed before the process ended";
            }
            ASSERT_LT(Clock::now() - sent, std::chrono::milliseconds(hang_limit_ms)) << "the process did not end";
            pause_ms(2);
        }
        EXPECT_EQ(p.wait_exit(0), 0) << p.stderr_text();
        EXPECT_EQ(p.stderr_text(), "");
    }
}

TEST_F(Session, ClosingDuringAWaitEndsTheProgram) {
    ProgramProcess p(x, "sleeper");
    Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_EQ(p.stdout_once_it_holds("waiting\n", 5000), "waiting\n");
    pause_ms(100);
    send_wm_delete(x, w);
    EXPECT_EQ(p.wait_exit(hang_limit_ms), 0) << p.stderr_text();
    EXPECT_EQ(p.stdout_text(), "waiting\n") << "the wait must not have ended for another pass";
}

TEST(NoDisplay, ExitsWithCodeOneAndOneLine) {
    ProgramProcess p("minimal");
    ASSERT_EQ(p.wait_exit(10000), 1);
    std::string err = p.stderr_text();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(Session, ErrorDialogYesContinuesWithTheNextStatement) {
    ProgramProcess p(x, "error_demo");
    Window box = find_window(x, "Unhandled Error #5", 15000);
    ASSERT_NE(box, 0u) << p.stderr_text() << describe_windows(x);
    EXPECT_EQ(p.stdout_text(), "started\n");
    press_key(x, box, "Return");
    std::string out = p.stdout_once_it_holds("continued\n", 5000);
    EXPECT_EQ(out, "started\ncontinued\n");
    EXPECT_TRUE(p.running());

    Window w = find_window(x, "Untitled", 5000);
    ASSERT_NE(w, 0u);
    send_wm_delete(x, w);
    EXPECT_EQ(p.wait_exit(5000), 0);
    EXPECT_EQ(p.stderr_text(), "");
}

TEST_F(Session, ErrorDialogNoEndsTheProcessWithCodeZero) {
    ProgramProcess p(x, "error_demo");
    Window box = find_window(x, "Unhandled Error #5", 15000);
    ASSERT_NE(box, 0u) << p.stderr_text() << describe_windows(x);
    press_key(x, box, "Escape");
    EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
    EXPECT_EQ(p.stdout_text(), "started\n");
    EXPECT_EQ(p.stderr_text(), "");
}

TEST_F(Session, ClosingWhileTheErrorDialogIsOpenEndsTheProcessAndTheBox) {
    ProgramProcess p(x, "error_demo");
    Window box = find_window(x, "Unhandled Error #5", 15000);
    ASSERT_NE(box, 0u) << p.stderr_text() << describe_windows(x);
    Window w = find_window(x, "Untitled", 5000);
    ASSERT_NE(w, 0u);
    send_wm_delete(x, w);
    EXPECT_EQ(p.wait_exit(hang_limit_ms), 0) << p.stderr_text();
    // Nobody is left to answer the box: it goes with the program.
    auto gone = Clock::now() + std::chrono::milliseconds(hang_limit_ms);
    while (window_exists(x, box) && Clock::now() < gone) pause_ms(10);
    EXPECT_FALSE(window_exists(x, box)) << describe_windows(x);
    EXPECT_EQ(p.stdout_text(), "started\n");
}
