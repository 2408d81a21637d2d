// The screen in a real window: the test card and the blinking text screen
// compared pixel for pixel with the screens they were drawn from, the window
// snapping to the frame size, the close request while frames are shown, and
// a hardware image drawn over the screen and freed again.
//
// The expected pictures come from the runtime's own screen code and tables,
// run in this test process: the same statements the program runs build the
// same screen image here, and the test converts it to colours the plain way
// (palette look-up, glyph bytes), without any of the display pipeline.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/core/error.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include "window_checks.h"

#include <chrono>
#include <cstring>
#include <functional>

namespace {

using Display = WindowTest;

// A text screen as it shows in one blink phase; the cursor block is given as
// its cell and rows.
Screenshot text_expected(const ImageRecord& r, bool phase, int cursor_row, int cursor_column, int first, int count) {
    const int cw = font_table.width[r.font], ch = font_table.height[r.font];
    Screenshot s;
    s.width = r.width * cw;
    s.height = r.height * ch;
    s.pixels.resize(size_t(s.width) * s.height);
    const uint16_t* cells = reinterpret_cast<const uint16_t*>(r.pixels);
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            const uint16_t cell = cells[row * r.width + col];
            const uint32_t a = cell >> 8, b = (a >> 4) & 7;
            const uint32_t f = (a & 0x80) && phase ? b : a & 15;
            const uint8_t* glyph = font_glyph(r.font, cell & 0xFF);
            const bool cursor_here = phase && row == cursor_row - 1 && col == cursor_column - 1;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    uint32_t colour = r.palette[glyph[y * 8 + x * 8 / cw] ? f : b];
                    if (cursor_here && y >= first && y < first + count) colour = r.palette[a & 15];
                    s.pixels[size_t(row * ch + y) * s.width + col * cw + x] = colour & 0xFFFFFF;
                }
        }
    return s;
}


TEST_F(Display, TestCardFillsTheSnappedWindowPixelForPixel) {
    const Screenshot want = test_card_expected();
    // The bars are the 64-colour table's colours of the mode's sixteen entries.
    for (int c = 0; c < 16; ++c)
        ASSERT_EQ(want.at(40 * c + 20, 120), EgaColourTable[ega_default_entries[c]] & 0xFFFFFF) << c;
    ASSERT_EQ(want.at(0, 0), 0u);

    ProgramProcess p(x, "testcard");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    const Screenshot got = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
    if (!same(got, want)) write_ppm(got, "testcard_got.ppm");
    ASSERT_TRUE(same(got, want)) << difference(got, want);

    closes_cleanly(p, w);
}

// Without a compositor, a window that another one covered has lost those
// pixels; the screen does not change, yet the uncovered part must come back.
TEST_F(Display, AnUncoveredWindowIsDrawnAgain) {
    const Screenshot want = test_card_expected();
    ProgramProcess p(x, "testcard");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    ASSERT_TRUE(same(shot_until(
                         x, w, [&](const Screenshot& s) { return same(s, want); }, 5000),
                     want));

    ::Display* d = x.display();
    const Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 80, 300, 120, 0, 0, 0xFFFFFF);
    XMapRaised(d, cover);
    XSync(d, False);
    pause_ms(300);
    XDestroyWindow(d, cover);
    XSync(d, False);
    const Screenshot got = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, want); }, hang_limit_ms);
    ASSERT_TRUE(same(got, want)) << difference(got, want);
    send_wm_delete(x, w);
    EXPECT_EQ(p.wait_exit(5000), 0);
    expect_no_race_report(p);
}

// The start-up text screen with a blinking character and a visible cursor:
// pictures about 300 ms apart show the two blink phases, and they differ in
// the blinking cell and the cursor rows only.
TEST_F(Display, BlinkingCellAndCursorOnTheStartUpScreen) {
    // The blink_cursor program's statements.
    colour_set(30, 1, colour_foreground_given | colour_background_given);
    text_locate(3, 5, 0, 0, 0, locate_row_given | locate_column_given);
    text_print_bytes("B", 1, false);
    colour_set(7, 0, colour_foreground_given | colour_background_given);
    text_locate(10, 20, 1, 6, 7,
                locate_row_given | locate_column_given | locate_visible_given | locate_start_given | locate_stop_given);
    ASSERT_EQ(PendingError.load(), 0u);
    const ImageRecord& r = *image_display();
    const Screenshot off = text_expected(r, false, 10, 20, 13, 2);
    const Screenshot on = text_expected(r, true, 10, 20, 13, 2);
    // The two phases differ exactly in the blinking cell's ink and two cursor rows.
    int differing = 0;
    for (int y = 0; y < off.height; ++y)
        for (int x = 0; x < off.width; ++x) {
            if (off.at(x, y) == on.at(x, y)) continue;
            ++differing;
            const bool blink_cell = x >= 32 && x < 40 && y >= 32 && y < 48;
            const bool cursor_rows = x >= 152 && x < 160 && (y == 144 + 13 || y == 144 + 14);
            ASSERT_TRUE(blink_cell || cursor_rows) << x << "," << y;
        }
    ASSERT_GT(differing, 16);

    ProgramProcess p(x, "blink_cursor");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    auto either = [&](const Screenshot& s) { return same(s, on) || same(s, off); };
    const Screenshot first = shot_until(x, w, either, 5000);
    ASSERT_TRUE(either(first)) << difference(first, off);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 400);
    // 300 ms is more than one phase (about 256 ms) and less than two, so most
    // pairs that far apart straddle a change; try a few.
    Screenshot second;
    for (int attempt = 0; attempt < 6; ++attempt) {
        pause_ms(300);
        second = screenshot(x, w);
        ASSERT_TRUE(either(second)) << difference(second, off);
        if (!same(second, first)) break;
    }
    EXPECT_FALSE(same(first, second)) << "the screen never blinked";

    closes_cleanly(p, w);
}

// Full screen with the aspect kept on a 1280 x 1024 screen. The frame's
// aspect as a 32-bit float is a hair above 640 / 350, so the picture is
// trunc(1280 / 1.82857144) = 699 rows high, from row 512 - 349 = 163 to 861,
// with black bars above and below; every frame pixel shows at the centre of
// its cell of 2 x 699/350 window pixels. Back in a window it snaps to the
// frame again.
bool full_screen_card(const Screenshot& s, const Screenshot& card) {
    if (s.width != 1280 || s.height != 1024) return false;
    for (int y = 0; y < 1024; ++y)
        if (y < 163 || y > 861)
            for (int x = 0; x < 1280; ++x)
                if (s.at(x, y) != 0) return false;
    for (int j = 0; j < 350; ++j)
        for (int i = 0; i < 640; ++i) {
            const int x = int((i + 0.5) * 2), y = 163 + int((j + 0.5) * 699 / 350);
            if (s.at(x, y) != card.at(i, j)) return false;
        }
    return true;
}

TEST_F(Display, FullScreenKeepsTheAspectBetweenBlackBars) {
    const Screenshot card = test_card_expected();
    ProgramProcess p(x, "fullscreen_card");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 640, 350, 5000));
    ASSERT_TRUE(window_size_is(x, w, 1280, 1024, 6000)) << "no full screen";
    const Screenshot full = shot_until(
        x, w, [&](const Screenshot& s) { return full_screen_card(s, card); }, hang_limit_ms);
    if (!full_screen_card(full, card)) write_ppm(full, "fullscreen_got.ppm");
    ASSERT_TRUE(full_screen_card(full, card));

    ASSERT_TRUE(window_size_is(x, w, 640, 350, 6000)) << "not back to a window";
    const Screenshot back = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, card); }, hang_limit_ms);
    EXPECT_TRUE(same(back, card)) << difference(back, card);

    closes_cleanly(p, w);
}

// A 32-bit image copied to mode 33 and drawn on the first hardware layer over
// the mode-9 screen; freed through the queue five seconds later.
TEST_F(Display, HardwareImageOnTheFirstLayerThenFreed) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    const Screenshot plain = indexed_expected(*image_display());
    Screenshot with_image = plain;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            with_image.pixels[size_t(200 + y) * 640 + 100 + x] = uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | 0x5A;

    ProgramProcess p(x, "hardware_layer");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    const Screenshot drawn = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, with_image); }, hang_limit_ms);
    ASSERT_TRUE(same(drawn, with_image)) << difference(drawn, with_image);

    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (p.stdout_text().find("freed\n") == std::string::npos && Clock::now() < deadline) pause_ms(20);
    ASSERT_EQ(p.stdout_text(), "freed\n") << p.stderr_text();
    const Screenshot after = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, plain); }, hang_limit_ms);
    EXPECT_TRUE(same(after, plain)) << difference(after, plain);

    closes_cleanly(p, w);
}

}  // namespace
