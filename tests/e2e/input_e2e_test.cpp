// The window as a person meets it without a window manager: wholly on the
// screen.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "x_session.h"

#include <chrono>
#include <functional>
#include <set>

namespace {

struct Input : ::testing::Test {
    XSession x;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
};

TEST_F(Input, WithoutAWindowManagerTheWindowLiesWhollyOnTheScreen) {
    ProgramProcess p(x, "minimal");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    const WindowGeometry g = window_geometry(x, w);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, 1280);
    EXPECT_LE(g.y + g.height, 1024);
}

}  // namespace
