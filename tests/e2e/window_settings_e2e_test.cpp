// The person's window settings in a real window: a resizable window keeps
// the size dragged to and shows the frame with its aspect kept, one that is
// not snaps back to its scale; on a screen of two monitors full screen and
// auto both go by the monitor the window is on, and auto by the work area of
// the desktop shown.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include "window_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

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

// The frame's row or column that nearest sampling shows at window pixel i
// of n, for a frame of size pixels: texture edges sit 0.01 texel inside the
// frame's, as every picture of the renderer is drawn.
int nearest_texel(int i, int n, int size) { return int(std::floor(0.01 + (i + 0.5) * (size - 0.02) / n)); }

// Where window pixel i of n samples a frame axis of size pixels, as the
// renderer draws (texture edges 0.01 texel inside the frame's), in a copy of
// the frame scaled up k times with nearest: the two frame pixels that blend
// there and the weight of the second.
struct Blend {
    int first, second;
    double weight;
};
Blend blend_at(int i, int n, int size, int k) {
    const double t = (0.01 + (i + 0.5) * (size - 0.02) / n) * k - 0.5;
    const int j = int(std::floor(t));
    const int last = size * k - 1;
    return {std::clamp(j, 0, last) / k, std::clamp(j + 1, 0, last) / k, t - j};
}

// Sharp-bilinear by its definition: the frame scaled up kx x ky times with
// nearest, then filtered bilinear to width x height.
Screenshot sharp_bilinear_expected(const Screenshot& frame, int width, int height, int kx, int ky) {
    Screenshot s;
    s.width = width;
    s.height = height;
    for (int y = 0; y < height; ++y) {
        const Blend by = blend_at(y, height, frame.height, ky);
        for (int x = 0; x < width; ++x) {
            const Blend bx = blend_at(x, width, frame.width, kx);
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                auto c = [&](int px, int py) { return double((frame.at(px, py) >> shift) & 0xFF); };
                const double top = c(bx.first, by.first) * (1 - bx.weight) + c(bx.second, by.first) * bx.weight;
                const double bottom = c(bx.first, by.second) * (1 - bx.weight) + c(bx.second, by.second) * bx.weight;
                out |= uint32_t(std::lround(top * (1 - by.weight) + bottom * by.weight)) << shift;
            }
            s.pixels.push_back(out);
        }
    }
    return s;
}

// The largest difference of any channel of any pixel; 256 for pictures of
// different sizes.
int channel_gap(const Screenshot& a, const Screenshot& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int gap = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8)
            gap = std::max(gap, std::abs(int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF)));
    return gap;
}

// 640 x 350 shown 4:3 at scale 1 with nearest: whole columns, each row the
// frame row under its centre.
TEST_F(WindowSettings, FourThreeViewWithNearest) {
    const Screenshot card = test_card_expected();
    ProgramProcess p(x, "testcard", {}, {"PCSCREEN_ASPECT=4:3"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 640, 480, 5000));
    Screenshot want;
    want.width = 640;
    want.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int xx = 0; xx < 640; ++xx) want.pixels.push_back(card.at(xx, nearest_texel(y, 480, 350)));
    const Screenshot got = shot_until(x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
    EXPECT_TRUE(same(got, want)) << difference(got, want);
    closes_cleanly(p, w);
}

// 640 x 350 shown 4:3 at scale 2 with sharp-bilinear: as the frame doubled
// with nearest (1280 x 700) and then filtered bilinear to 1280 x 960. The
// driver's filtering rounds each channel a little differently from this
// arithmetic: a level or two. Drawn in one pass through the fragment program,
// and the way drivers without one draw it: the doubled frame made first.
TEST_F(WindowSettings, FourThreeViewWithSharpBilinear) {
    const Screenshot card = test_card_expected();
    const Screenshot want = sharp_bilinear_expected(card, 1280, 960, 2, 2);
    Screenshot nearest;
    nearest.width = 1280;
    nearest.height = 960;
    for (int y = 0; y < 960; ++y)
        for (int xx = 0; xx < 1280; ++xx)
            nearest.pixels.push_back(card.at(nearest_texel(xx, 1280, 640), nearest_texel(y, 960, 350)));
    const struct {
        const char* what;
        bool two_pass;
    } cases[] = {{"one pass", false}, {"two passes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env{"PCSCREEN_ASPECT=4:3", "PCSCREEN_SCALE=2", "PCSCREEN_SHARP=sharp-bilinear"};
        if (c.two_pass) env.push_back("RUNTIME_SHARP_BILINEAR_TWO_PASS=1");
        ProgramProcess p(x, "testcard", {}, env);
        const Window w = find_window(x, "Untitled", 10000);
        ASSERT_NE(w, 0u) << p.stderr_text();
        ASSERT_TRUE(window_size_is(x, w, 1280, 960, 5000));
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return channel_gap(s, want) <= 3; }, 5000);
        EXPECT_LE(channel_gap(got, want), 3) << difference(got, want);
        // Not plain nearest: where two frame rows meet, rows are blended.
        EXPECT_GT(channel_gap(got, nearest), 3) << "drawn with nearest";
        // The way asked for is the way it was drawn.
        EXPECT_EQ(p.stderr_text().find("sharp-bilinear in two passes") != std::string::npos, c.two_pass)
            << p.stderr_text();
        closes_cleanly(p, w);
    }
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
    // Moves the window onto the right-hand monitor and waits until it is there.
    bool moved_right(Window w) {
        x.run({"xdotool", "windowmove", std::to_string(w), "1500", "100"});
        const auto deadline = Clock::now() + std::chrono::milliseconds(hang_limit_ms);
        while (window_geometry(x, w).x < 1280) {
            if (Clock::now() > deadline) return false;
            pause_ms(20);
        }
        return true;
    }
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
    ASSERT_TRUE(moved_right(w));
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

// The monitor's number as the server counts the screen's monitors, from
// xrandr's list (" 2: right 1920/508x1080/286+1280+0  none").
int monitor_index(const XSession& x, const std::string& name) {
    std::istringstream list(x.output({"xrandr", "--listmonitors"}));
    for (std::string line; std::getline(list, line);) {
        std::istringstream words(line);
        std::string number, monitor;
        words >> number >> monitor;
        if (monitor == name || monitor == "+" + name || monitor == "+*" + name || monitor == "*" + name)
            return std::atoi(number.c_str());
    }
    return -1;
}

// Under a window manager the window asks it for full screen and names the
// one monitor to cover, the one it is on.
TEST_F(TwoMonitors, UnderAWindowManagerFullScreenNamesTheMonitorOfTheWindow) {
    ASSERT_TRUE(x.start_window_manager()) << "openbox did not start";
    const int right = monitor_index(x, "right");
    ASSERT_GE(right, 0) << x.output({"xrandr", "--listmonitors"});
    RootWatcher requests(x);
    ProgramProcess p(x, "testcard");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000));
    ASSERT_TRUE(moved_right(w));
    focus_window(x, w);
    alt_enter(x);
    Window about = 0;
    long numbers[5] = {};
    ASSERT_TRUE(requests.next_request("_NET_WM_FULLSCREEN_MONITORS", about, numbers, hang_limit_ms));
    EXPECT_EQ(about, w);
    // Top, bottom, left and right edge on the right monitor; from a program.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], right) << "edge " << i;
    EXPECT_EQ(numbers[4], 1);
    EXPECT_TRUE(window_size_is(x, w, 1920, 1080, 5000)) << "full screen is not the right monitor";
    const WindowGeometry g = window_geometry(x, w);
    EXPECT_EQ(g.x, 1280);
    EXPECT_EQ(g.y, 0);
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

// Each desktop has a work area of its own (a panel may be on one desktop
// only): auto measures the one shown now, and the first desktop's when the
// one shown has none. Set here as a desktop would, on a 1920 x 1080 screen.
TEST(WorkArea, AutoMeasuresTheCurrentDesktop) {
    XSession x{1920, 1080};
    ASSERT_TRUE(x.ok());
    screen_from_zero();
    const Screenshot card = test_card_expected();
    // Desktop 0 has a panel that leaves 1000 pixels across: 80 % holds
    // 640 x 350 once. Desktop 1 has none: twice.
    ASSERT_EQ(
        x.run({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,1000,1080,0,0,1920,1080"}),
        0);
    const struct {
        const char* current;
        int scale;
    } cases[] = {{"1", 2}, {"0", 1}, {"5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("current desktop ") + c.current);
        ASSERT_EQ(
            x.run({"xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", c.current}),
            0);
        ProgramProcess p(x, "testcard", {}, {"PCSCREEN_SCALE=auto"});
        const Window w = find_window(x, "Untitled", 10000);
        ASSERT_NE(w, 0u) << p.stderr_text();
        const int width = 640 * c.scale, height = 350 * c.scale;
        EXPECT_TRUE(window_size_is(x, w, width, height, 5000)) << window_geometry(x, w).width;
        // The frame drawn at that scale.
        const Screenshot want = boxed(card, c.scale, width, height, 0, 0);
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
        EXPECT_TRUE(same(got, want)) << difference(got, want);
        send_wm_delete(x, w);
        EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
    }
}

}  // namespace
