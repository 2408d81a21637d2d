// The window's size from the person's settings, on screens of two sizes: the
// frame times the scale, 4:3 for the old screens when asked, and auto taking
// the largest whole scale that fits 80 % of the monitor. At whole scales each
// frame pixel is an N x N block of the window.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include "window_checks.h"

namespace {

struct SizeCase {
    const char* scale;
    const char* aspect;
    int graphics_width, graphics_height;  // testcard, 640 x 350
    int text_width, text_height;          // text_page, 80 x 25 cells of 8 x 16
};

// On a 1280 x 1024 screen auto is 1 either way; scale 3 makes a window
// larger than the screen, which the settings ask for all the same.
const SizeCase small_screen[] = {
    {"1", "frame", 640, 350, 640, 400},    {"1", "4:3", 640, 480, 640, 480},
    {"3", "frame", 1920, 1050, 1920, 1200}, {"3", "4:3", 1920, 1440, 1920, 1440},
    {"auto", "frame", 640, 350, 640, 400}, {"auto", "4:3", 640, 480, 640, 480},
};
// On 3840 x 2160, 80 % is 3072 x 1728: 640 x 350 and 640 x 400 fit 4 times,
// 640 x 480 3 times.
const SizeCase large_screen[] = {
    {"1", "frame", 640, 350, 640, 400},      {"1", "4:3", 640, 480, 640, 480},
    {"3", "frame", 1920, 1050, 1920, 1200},  {"3", "4:3", 1920, 1440, 1920, 1440},
    {"auto", "frame", 2560, 1400, 2560, 1600}, {"auto", "4:3", 1920, 1440, 1920, 1440},
};


Screenshot blocks(const Screenshot& frame, int n) {
    Screenshot s;
    s.width = frame.width * n;
    s.height = frame.height * n;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) s.pixels.push_back(frame.at(x / n, y / n));
    return s;
}

void sizes_on(int screen_width, int screen_height, const SizeCase* cases, size_t count) {
    XSession x(screen_width, screen_height);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    screen_from_zero();
    const Screenshot card = test_card_expected();
    for (size_t i = 0; i < count; ++i) {
        const SizeCase& c = cases[i];
        const std::vector<std::string> env{std::string("PCSCREEN_SCALE=") + c.scale,
                                           std::string("PCSCREEN_ASPECT=") + c.aspect};
        SCOPED_TRACE(std::string("scale ") + c.scale + ", aspect " + c.aspect);
        for (const bool text : {false, true}) {
            ProgramProcess p(x, text ? "text_page" : "testcard", {}, env);
            const Window w = find_window(x, "Untitled", 10000);
            ASSERT_NE(w, 0u) << p.stderr_text();
            const int want_w = text ? c.text_width : c.graphics_width;
            const int want_h = text ? c.text_height : c.graphics_height;
            EXPECT_TRUE(window_size_is(x, w, want_w, want_h, 5000))
                << (text ? "text" : "graphics") << ": " << window_geometry(x, w).width << " x "
                << window_geometry(x, w).height << " instead of " << want_w << " x " << want_h;
            // At a whole scale of the frame's own shape, each pixel is a block
            // (seen where the window fits on the screen: the server keeps no
            // pixels for the part beyond it).
            const int n = want_w / 640;
            if (!text && std::string(c.aspect) == "frame" && want_w <= screen_width && want_h <= screen_height) {
                const Screenshot want = blocks(card, n);
                const Screenshot got = shot_until(x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
                EXPECT_TRUE(same(got, want)) << difference(got, want);
            }
            send_wm_delete(x, w);
            EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
        }
    }
}

TEST(WindowSize, OnA1280x1024Screen) { sizes_on(1280, 1024, small_screen, std::size(small_screen)); }
TEST(WindowSize, OnA3840x2160Screen) { sizes_on(3840, 2160, large_screen, std::size(large_screen)); }

}  // namespace
