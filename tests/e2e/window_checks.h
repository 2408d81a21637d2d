// Shared checks of the end-to-end tests that compare a program's window with
// the screen it was drawn from: expected pictures, comparing them, waiting
// for a window to show one, and a fixture that brings the window on screen
// at the frame's size.
#pragma once

// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include "x_session.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using Clock = std::chrono::steady_clock;

inline Screenshot indexed_expected(const ImageRecord& r) {
    Screenshot s;
    s.width = r.width;
    s.height = r.height;
    for (int i = 0; i < r.width * r.height; ++i) s.pixels.push_back(r.palette[r.pixels[i]] & 0xFFFFFF);
    return s;
}

// The test card program's screen, built here by the same statements.
inline Screenshot test_card_expected() {
    screen_set_mode(9, 0, 0, screen_mode_given);
    text_print_bytes("TESTCARD", 8, true);
    for (int c = 0; c < 16; ++c)
        for (int y = 100; y <= 149; ++y)
            for (int x = 40 * c; x <= 40 * c + 39; ++x) pixel_set(float(x), float(y), c, pixel_colour_given);
    return indexed_expected(*image_display());
}

// Where two pictures differ, for a failure message.
inline std::string difference(const Screenshot& got, const Screenshot& want) {
    if (got.width != want.width || got.height != want.height)
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) + " instead of " +
               std::to_string(want.width) + "x" + std::to_string(want.height);
    int count = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (got.at(x, y) != want.at(x, y) && count++ == 0) {
                char text[96];
                snprintf(text, sizeof text, " first at (%d,%d): %06x instead of %06x", x, y, got.at(x, y),
                         want.at(x, y));
                first = text;
            }
    return std::to_string(count) + " pixels differ" + first;
}

inline bool same(const Screenshot& a, const Screenshot& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Screenshots until one passes the check or the time is up; the last one.
inline Screenshot shot_until(const XSession& x, Window w, const std::function<bool(const Screenshot&)>& ok,
                             int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    Screenshot shot;
    do {
        shot = screenshot(x, w);
        if (ok(shot)) break;
        pause_ms(20);
    } while (Clock::now() < deadline);
    return shot;
}

// Drags the window to another size and waits until it has snapped back.
inline bool dragged_and_snapped_back(const XSession& x, Window w, int width, int height) {
    x.run({"xdotool", "windowsize", std::to_string(w), "500", "300"});
    return window_size_is(x, w, width, height, 5000);
}

// Named apart from Xlib's Display type.
struct WindowTest : ::testing::Test {
    XSession x;
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        screen_from_zero();
    }
    // No "Alert" box came up while the program ran.
    void expect_no_alert() {
        for (auto& [window, title] : list_windows(x)) EXPECT_NE(title, "Alert");
    }
    // A race checker's report, should the runtime have been built with one.
    static void expect_no_race_report(const ProgramProcess& p) {
        EXPECT_EQ(p.stderr_text().find("ThreadSanitizer"), std::string::npos) << p.stderr_text();
    }
    // The program's window once it has snapped to the 640 x 350 frame and
    // snapped back from a drag.
    void snapped_window(const ProgramProcess& p, Window& w) {
        w = find_window(x, "Untitled", 10000);
        ASSERT_NE(w, 0u) << p.stderr_text();
        ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000)) << "the window did not snap to the frame";
        ASSERT_TRUE(dragged_and_snapped_back(x, w, 640, 350));
    }
    // The close request ends the program with code 0, with no alert and no
    // race report on the way.
    void closes_cleanly(ProgramProcess& p, Window w) {
        expect_no_alert();
        send_wm_delete(x, w);
        EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
        expect_no_race_report(p);
    }
};
