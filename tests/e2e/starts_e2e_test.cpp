// Starts that must not fail on a busy X server: the error dialog opening with
// the window, other clients connecting all the time, the close button used
// the moment the window appears, and while the error dialog waits for an
// answer.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "x_session.h"

#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct Starts : ::testing::Test {
    XSession x;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
};

// Another client that opens a new connection every few milliseconds and
// closes it again, as long as it lives.
class ConnectionPoller {
public:
    explicit ConnectionPoller(const std::string& display)
        : thread_([this, display] {
              while (!stop_.load()) {
                  if (Display* d = XOpenDisplay(display.c_str())) {
                      ++opened_;
                      XCloseDisplay(d);
                  }
                  pause_ms(3);
              }
          }) {}
    ~ConnectionPoller() {
        stop_.store(true);
        thread_.join();
    }
    int opened() const { return opened_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

Window transient_owner(const XSession& x, Window box) {
    Window owner = 0;
    return XGetTransientForHint(x.display(), box, &owner) ? owner : 0;
}

}  // namespace

// error_demo raises its error in its first statements, before the window
// exists: the box waits for the window, and neither fails to connect.
TEST_F(Starts, ErrorDialogComesAfterTheWindowOnEveryStart) {
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        ProgramProcess p(x, "error_demo");
        const Window box = find_window(x, "Unhandled Error #5", 15000);
        ASSERT_NE(box, 0u) << "exit " << p.wait_exit(0) << ": " << p.stderr_text();
        const Window window = find_window(x, "Untitled", 0);
        ASSERT_NE(window, 0u) << "the box came without the window";
        EXPECT_EQ(transient_owner(x, box), window);
        EXPECT_TRUE(p.running()) << p.stderr_text();
        EXPECT_EQ(p.stderr_text(), "");
    }
}

TEST_F(Starts, EveryStartGetsItsWindowWhileAnotherClientConnects) {
    ConnectionPoller poller(x.name());
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        ProgramProcess p(x, "minimal");
        const Window w = find_window(x, "Untitled", 15000);
        ASSERT_NE(w, 0u) << "exit " << p.wait_exit(0) << ": " << p.stderr_text();
        send_wm_delete(x, w);
        EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
        EXPECT_EQ(p.stderr_text(), "");
    }
    EXPECT_GT(poller.opened(), 50);
}

// The close button used at the first moment it could be: as the window is
// made, or as it first shows, while start-up is still putting in its hooks and
// the raw-mouse reader is connecting. The request is the runtime's to answer,
// whenever it comes: every start ends with code 0, whole, with nothing said.
TEST_F(Starts, ACloseRequestAsTheWindowAppearsEndsEveryStartCleanly) {
    const struct {
        const char* name;
        RootWatcher::Moment moment;
    } moments[] = {{"made", RootWatcher::Moment::made}, {"mapped", RootWatcher::Moment::mapped}};
    for (const auto& m : moments) {
        for (int run = 0; run < 30; ++run) {
            SCOPED_TRACE(std::string("closed as the window was ") + m.name + ", start " + std::to_string(run));
            RootWatcher watcher(x);
            ProgramProcess p(x, "minimal");
            const Window w = watcher.next(m.moment, 15000);
            ASSERT_NE(w, 0u) << "exit " << p.wait_exit(0) << ": " << p.stderr_text();
            send_wm_delete(x, w);
            EXPECT_EQ(p.wait_exit(hang_limit_ms), 0) << p.stderr_text();
            EXPECT_EQ(p.stderr_text(), "");
        }
    }
}

// The close button while the error dialog waits: the process ends with code
// 0, as any close does, and the box goes with it.
TEST_F(Starts, ClosingDuringTheErrorDialogEndsTheProcessEveryTime) {
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ProgramProcess p(x, "error_demo");
        const Window box = find_window(x, "Unhandled Error #5", 15000);
        ASSERT_NE(box, 0u) << p.stderr_text();
        const Window w = find_window(x, "Untitled", 5000);
        ASSERT_NE(w, 0u);
        send_wm_delete(x, w);
        EXPECT_EQ(p.wait_exit(hang_limit_ms), 0) << p.stderr_text();
        EXPECT_EQ(p.stdout_text(), "started\n") << "the program went on past its error";
        EXPECT_EQ(p.stderr_text(), "");
        // The box's processes went with the program.
        bool box_gone = false;
        for (int i = 0; i < hang_limit_ms / 10 && !box_gone; ++i, pause_ms(10)) box_gone = !window_exists(x, box);
        EXPECT_TRUE(box_gone);
    }
}
