// The person's window settings in a real window: a resizable window keeps
// the size dragged to and shows the frame with its aspect kept, one that is
// not snaps back to its scale; on a screen of two monitors full screen and
// auto both go by the monitor the window is on.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/core/startup_steps.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include "window_checks.h"

namespace {

using WindowSettings = WindowTest;


// The frame, n times as large, at (left, top) of a black window.
Screenshot boxed(const Screenshot& frame, int n, int width, int height, int left, int top) {
    Screenshot s;
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t(width) * height, 0);
    for (int y = 0; y < frame.height * n; ++y)
        for (int x = 0; x < frame.width * n; ++x)
            s.pixels[size_t(top + y) * width + left + x] = frame.at(x / n, y / n);
    return s;
}

TEST_F(WindowSettings, AResizableWindowKeepsItsSizeWithTheAspectKept) {
    const Screenshot card = test_card_expected();
    ProgramProcess p(x, "testcard", {}, {"PCSCREEN_RESIZABLE=yes"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000));
    // Wider than the frame: bars left and right, the frame one-to-one between.
    x.run({"xdotool", "windowsize", std::to_string(w), "900", "350"});
    ASSERT_TRUE(window_size_is(x, w, 900, 350, 5000));
    const Screenshot wide = boxed(card, 1, 900, 350, 130, 0);
    Screenshot got = shot_until(x, w, [&](const Screenshot& s) { return same(s, wide); }, 5000);
    EXPECT_TRUE(same(got, wide)) << difference(got, wide);
    // Twice the frame and taller: each pixel a 2 x 2 block, bars above and below.
    x.run({"xdotool", "windowsize", std::to_string(w), "1280", "800"});
    ASSERT_TRUE(window_size_is(x, w, 1280, 800, 5000));
    const Screenshot tall = boxed(card, 2, 1280, 800, 0, 50);
    got = shot_until(x, w, [&](const Screenshot& s) { return same(s, tall); }, 5000);
    EXPECT_TRUE(same(got, tall)) << difference(got, tall);
    pause_ms(300);
    EXPECT_TRUE(window_size_is(x, w, 1280, 800, 0)) << "the window did not keep its size";
    closes_cleanly(p, w);
}

TEST_F(WindowSettings, NotResizableTheWindowSnapsBackToItsScale) {
    ProgramProcess p(x, "testcard", {}, {"PCSCREEN_SCALE=2"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 1280, 700, 5000));
    EXPECT_TRUE(dragged_and_snapped_back(x, w, 1280, 700));
    closes_cleanly(p, w);
}

// One X screen of 3200 x 1080 split into a 1280 x 1024 monitor on the left
// and a 1920 x 1080 one on the right.
struct TwoMonitors : ::testing::Test {
    XSession x{3200, 1080};
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        ASSERT_EQ(x.run({"xrandr", "--setmonitor", "left", "1280/338x1024/271+0+0", "none"}), 0);
        ASSERT_EQ(x.run({"xrandr", "--setmonitor", "right", "1920/508x1080/286+1280+0", "none"}), 0);
    }
    static void alt_enter(const XSession& x) { key_chord(x, {keycode::left_alt, keycode::enter}); }
};

TEST_F(TwoMonitors, AutoAndFullScreenGoByTheMonitorOfTheWindow) {
    ProgramProcess p(x, "testcard", {}, {"PCSCREEN_SCALE=auto"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    // On the left monitor 80 % is 1024 x 819: 640 x 350 fits once (the
    // whole screen's 2560 x 864 would have fitted it twice).
    ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000)) << window_geometry(x, w).width;
    focus_window(x, w);
    alt_enter(x);
    EXPECT_TRUE(window_size_is(x, w, 1280, 1024, 5000)) << "full screen is not the left monitor";
    EXPECT_EQ(window_geometry(x, w).x, 0);
    // Back through the other four steps to the window.
    for (int i = 0; i < 4; ++i) alt_enter(x);
    ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000));

    // On the right monitor full screen covers that one alone.
    x.run({"xdotool", "windowmove", std::to_string(w), "1500", "100"});
    pause_ms(200);
    focus_window(x, w);
    alt_enter(x);
    EXPECT_TRUE(window_size_is(x, w, 1920, 1080, 5000)) << "full screen is not the right monitor";
    const WindowGeometry g = window_geometry(x, w);
    EXPECT_EQ(g.x, 1280);
    EXPECT_EQ(g.y, 0);
    // Back in a window, auto now measures the right monitor: 80 % of
    // 1920 x 1080 holds 640 x 350 twice.
    for (int i = 0; i < 4; ++i) alt_enter(x);
    EXPECT_TRUE(window_size_is(x, w, 1280, 700, 5000)) << window_geometry(x, w).width;
    send_wm_delete(x, w);
    EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
}

TEST(TwoMonitorsWide, AutoMeasuresTheMonitorTheWindowOpensOn) {
    // The right monitor is the first the window lands on when the left one
    // is the larger: 1920 x 1080 on the left this time.
    XSession wide{3200, 1080};
    ASSERT_TRUE(wide.ok());
    ASSERT_EQ(wide.run({"xrandr", "--setmonitor", "big", "1920/508x1080/286+0+0", "none"}), 0);
    ASSERT_EQ(wide.run({"xrandr", "--setmonitor", "small", "1280/338x1024/271+1920+0", "none"}), 0);
    ProgramProcess p(wide, "testcard", {}, {"PCSCREEN_SCALE=auto"});
    const Window w = find_window(wide, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    // 80 % of 1920 x 1080 is 1536 x 864: twice.
    EXPECT_TRUE(window_size_is(wide, w, 1280, 700, 5000)) << window_geometry(wide, w).width;
    send_wm_delete(wide, w);
    EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
}

}  // namespace
