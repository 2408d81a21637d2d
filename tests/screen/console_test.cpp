/*
 * Tests the text console through the ScreenTest fixture: printing, wrapping, control codes, tabs,
 * bells, clearing, colour setting, windows, locate, text width and the key bar. Every check reads
 * the destination image record's cells, pixels and cursor fields straight after the call. Console
 * runs on the fixture's starting screen, an 80 x 25 text screen whose cells hold a character in
 * the low byte and an attribute in the high byte, so a blank cell reads 0x0720. GraphicsConsole
 * runs on mode 9 instead and compares pixels with font_glyph(14, ...) at 8 x 14 pixels a cell.
 * take_error is called after each step that may fail, and a following expectation of 0 shows that
 * it clears the error.
 */
#include "runtime/core/flags.h"
#include "runtime/platform/platform.h"
#include "screen_fixture.h"

#include <thread>
#include <vector>

namespace {

using Console = ScreenTest;

// Starts each test on a cleared 640 x 350 mode-9 screen, the layout that every pixel offset below
// indexes into.
class GraphicsConsole : public ScreenTest {
protected:
    // The base setup runs first, so the mode change and the clear act on the screen that it
    // prepares.
    void SetUp() override {
        ScreenTest::SetUp();
        screen_set_mode(9, 0, 0, screen_mode_given);
        // With no method flag given this clears the default area, as ClearMethodsOnTextScreens
        // shows.
        text_clear(0, 0, 0);
    }
};

// Takes the low byte of columns 1 to width and drops trailing spaces, so a row holding only "x"
// reads "x" and a blank row reads "".
std::string row_text(const ImageRecord& r, int row) {
    std::string text;
    for (int c = 1; c <= r.width; ++c) text += char(ScreenTest::cell(r, row, c) & 0xFF);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Whether the cell at (row, column) of a mode-9 screen shows code in
// foreground over background, pixel for pixel.
bool cell_shows(const ImageRecord& r, int row, int column, uint8_t code, uint8_t fg, uint8_t bg) {
    // Cells are 1-based, so cell (1, 6) starts at pixel (40, 0). A glyph byte that is not zero
    // must show the foreground and a zero byte the background. The check stops at the first pixel
    // that differs.
    const uint8_t* glyph = font_glyph(14, code);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t want = glyph[y * 8 + x] ? fg : bg;
            if (ScreenTest::pixel(r, (column - 1) * 8 + x, (row - 1) * 14 + y) != want) return false;
        }
    return true;
}

// The title has 39 characters, so it covers pixels 0 to 311 of the first 14 pixel rows. Everything
// else stays 0, and the line end moves the cursor to row 2, column 1.
TEST_F(GraphicsConsole, TitleLineSetsExactlyTheGlyphPixels) {
    const std::string title = "You are the V-3900 ship you must delete";
    print(title, true);
    for (size_t i = 0; i < title.size(); ++i)
        EXPECT_TRUE(cell_shows(dest(), 1, int(i) + 1, uint8_t(title[i]), 15, 0)) << i;
    // Nothing else on the screen is set.
    for (int i = 14 * 640; i < 640 * 350; ++i) ASSERT_EQ(dest().pixels[i], 0) << i;
    // The rest of the first text row, from x = 312 to 639, must also be untouched.
    for (int y = 0; y < 14; ++y)
        for (int x = int(title.size()) * 8; x < 640; ++x) ASSERT_EQ(pixel(dest(), x, y), 0);
    EXPECT_EQ(dest().cursor_row, 2);
    EXPECT_EQ(dest().cursor_column, 1);
}

// Print mode 0 paints both the foreground and the background. Mode 1 leaves background pixels as
// they were, so 'B' shows 14 over the 9 written beforehand. Mode 2 leaves foreground pixels as
// they were, so 'C' shows the old 9 over the new background 3.
TEST_F(GraphicsConsole, PrintModesAndColourMasks) {
    dest().foreground = 0x1E;  // masked to 14
    dest().background = 3;
    print("A");
    EXPECT_TRUE(cell_shows(dest(), 1, 1, 'A', 14, 3));
    // Fills the first text row's 14 pixel rows with 9, so the test can tell which pixels a print
    // mode left alone.
    memset(dest().pixels, 9, 640 * 14);
    dest().print_mode = 1;
    print("B");
    EXPECT_TRUE(cell_shows(dest(), 1, 2, 'B', 14, 9));
    dest().print_mode = 2;
    print("C");
    EXPECT_TRUE(cell_shows(dest(), 1, 3, 'C', 9, 3));
}

TEST_F(GraphicsConsole, TwentyFourLineEndsScrollTheWindowOnce) {
    memset(dest().pixels + 24 * 14 * 640, 6, 14 * 640);  // row 25, outside the window
    for (int i = 1; i <= 23; ++i) print("line " + std::to_string(i), true);
    print("line 24");
    const std::vector<uint8_t> before(dest().pixels, dest().pixels + 640 * 350);
    print("", true);
    EXPECT_EQ(dest().cursor_row, 24);
    EXPECT_EQ(dest().cursor_column, 1);
    // One text row is 14 pixel rows of 640 one-byte pixels, which is 8960 bytes.
    const size_t row_bytes = 14 * 640;
    EXPECT_EQ(memcmp(dest().pixels, before.data() + row_bytes, 23 * row_bytes), 0);
    for (size_t i = 23 * row_bytes; i < 24 * row_bytes; ++i) ASSERT_EQ(dest().pixels[i], 0);
    EXPECT_EQ(memcmp(dest().pixels + 24 * row_bytes, before.data() + 24 * row_bytes, row_bytes), 0);
    EXPECT_TRUE(cell_shows(dest(), 1, 6, '2', 15, 0));  // "line 2" is now the top row
}

// Clearing with colour 5 fills all 640 x 350 pixels. It puts the text cursor on print_top (3) and
// centres the graphics cursor at half the screen, (320, 175).
TEST_F(GraphicsConsole, ClearFillsWithTheBackgroundAndCentresTheGraphicsCursor) {
    dest().print_top = 3;
    dest().cursor_row = 9;
    text_clear(0, 5, clear_colour_given);
    for (int i = 0; i < 640 * 350; ++i) ASSERT_EQ(dest().pixels[i], 5);
    EXPECT_EQ(dest().cursor_row, 3);
    EXPECT_EQ(dest().graphics_x, 320.0f);
    EXPECT_EQ(dest().graphics_y, 175.0f);
    // Both a colour above the mask (16) and method 3 are refused with error 5.
    text_clear(0, 16, clear_colour_given);
    EXPECT_EQ(take_error(), 5u);  // above the colour mask
    text_clear(3, 0, clear_method_given);
    EXPECT_EQ(take_error(), 5u);

    // A window of text rows 2 to 3 covers pixel rows 14 to 41, so rows 13 and 42 keep the earlier
    // 5.
    dest().print_top = 2;
    dest().print_bottom = 3;
    text_clear(2, 1, clear_method_given | clear_colour_given);  // only the window's pixel rows
    EXPECT_EQ(pixel(dest(), 0, 13), 5);
    EXPECT_EQ(pixel(dest(), 0, 14), 1);
    EXPECT_EQ(pixel(dest(), 639, 41), 1);
    EXPECT_EQ(pixel(dest(), 0, 42), 5);
}

// A 16 x 16 32-bit image gets a foreground with alpha 0x80 and a background with alpha 0, which
// leaves background pixels unchanged. Code 219 fills the whole cell, so pixels (0, 0) and (7, 15)
// are blended and (8, 0), in the next cell, is not. The expected value keeps alpha 0xFF and has
// 0x7F in the two channels that differ.
TEST_F(GraphicsConsole, GlyphsBlendOnThirtyTwoBitImages) {
    const int32_t handle = image_new(16, 16, 32, true);
    image_set_destination(handle);
    dest().foreground = int32_t(0x80FF0000);
    dest().background = 0x00000000;  // alpha 0: untouched
    reinterpret_cast<uint32_t*>(dest().pixels)[0] = 0xFF0000FF;
    for (int i = 1; i < 16 * 16; ++i) reinterpret_cast<uint32_t*>(dest().pixels)[i] = 0xFF0000FF;
    print(std::string(1, char(219)));  // full block: every cell pixel set
    EXPECT_EQ(pixel32(dest(), 0, 0), 0xFF7F007Fu);
    EXPECT_EQ(pixel32(dest(), 7, 15), 0xFF7F007Fu);
    EXPECT_EQ(pixel32(dest(), 8, 0), 0xFF0000FFu);
}

// Eighty characters on an 80-column row leave the cursor on column 80 with wrap_pending set,
// instead of moving down. The next line end is then used up by that pending move and lands on row
// 2, not row 3.
TEST_F(Console, WrappingOwesTheLineEnd) {
    const std::string eighty(80, 'a');
    print(eighty);
    EXPECT_EQ(dest().cursor_column, 80);
    EXPECT_EQ(dest().cursor_row, 1);
    EXPECT_EQ(dest().wrap_pending, 1);
    print("", true);  // pays the owed line end, once
    EXPECT_EQ(dest().cursor_row, 2);
    EXPECT_EQ(dest().cursor_column, 1);
    EXPECT_EQ(dest().wrap_pending, 0);

    print(eighty);
    // The next printable character first takes the pending new line, so "x" lands at row 3, column
    // 1.
    print("x");  // a new line first
    EXPECT_EQ(row_text(dest(), 3), "x");
    EXPECT_EQ(dest().cursor_row, 3);
    EXPECT_EQ(dest().cursor_column, 2);

    text_locate(5, 1, 0, 0, 0, locate_row_given | locate_column_given);
    // Eighty characters followed by a line end move down by one row only, from 5 to 6. With 81
    // characters the "b" wraps to row 7, and the line end then goes to row 8.
    print(eighty, true);  // exactly one line end
    EXPECT_EQ(dest().cursor_row, 6);
    print(eighty + "b", true);
    EXPECT_EQ(row_text(dest(), 6), eighty);
    EXPECT_EQ(row_text(dest(), 7), "b");
    EXPECT_EQ(dest().cursor_row, 8);
    EXPECT_EQ(dest().cursor_column, 1);
}

// Foreground 17 is 16 + 1: bit 4 becomes the blink bit 0x80, and background 6 gives 0x60, so the
// attribute is 0x80 | 0x60 | 0x01 = 0xE1. In the same way, text_attribute(31, 7) is 0x80 | 0x70 |
// 0x0F = 0xFF, and text_blank_cell(7, 0) is attribute 0x07 with a space.
TEST_F(Console, CellsTakeTheAttributeOfTheColours) {
    colour_set(17, 6, colour_foreground_given | colour_background_given);
    print("Q");
    EXPECT_EQ(cell(dest(), 1, 1), 0xE1 << 8 | 'Q');  // blink bit, background 6, foreground 1
    EXPECT_EQ(text_attribute(31, 7), 0xFF);
    EXPECT_EQ(text_blank_cell(7, 0), 0x0720);
}

// Ten characters starting at column 71 end on column 80 and fit. From column 72 they would reach
// column 81, so a new line starts first. A length of 200 can never fit, so no new line is started
// for it. The second half checks the same rule through an RtString on mode 9, which also has 80
// columns.
TEST_F(Console, WrapCheckStartsANewLineOnlyWhenNeeded) {
    struct Case {
        int column, length;
        bool new_line;
    };
    for (const Case& c : {Case{75, 10, true}, Case{71, 10, false}, Case{72, 10, true}, Case{1, 200, false}}) {
        text_locate(3, c.column, 0, 0, 0, locate_row_given | locate_column_given);
        text_wrap_check_length(uint32_t(c.length));
        EXPECT_EQ(dest().cursor_row, c.new_line ? 4 : 3) << c.column;
    }
    screen_set_mode(9, 0, 0, screen_mode_given);
    dest().cursor_column = 75;
    std::string ten(10, 'z');
    RtString s = string_over(ten);
    text_wrap_check(&s);
    EXPECT_EQ(dest().cursor_row, 2);
    dest().cursor_column = 71;
    text_wrap_check(&s);
    EXPECT_EQ(dest().cursor_row, 2);
}

TEST_F(Console, ControlCodes) {
    struct Case {
        int row, column;
        uint8_t code;
        int want_row, want_column;
    };
    // Each row gives a start, a code and the cursor expected afterwards. Code 28 moves right and
    // wraps to the next row, but it stops at (24, 80), the window's end. Code 29 moves left and
    // wraps back to column 80 of the row above, but it stops at (1, 1) and at column 1 of row 25.
    // Code 30 moves up to row 1 at most, and 31 moves down to row 24 at most. Code 11 goes to (1,
    // 1), while 13 and 10 go to column 1 of the next row.
    const Case cases[] = {
        {3, 80, 28, 4, 1},  {24, 80, 28, 24, 80}, {24, 5, 28, 24, 6}, {3, 1, 29, 2, 80}, {1, 1, 29, 1, 1},
        {25, 1, 29, 25, 1}, {25, 5, 29, 25, 4},   {3, 4, 30, 2, 4},   {1, 4, 30, 1, 4},  {3, 4, 31, 4, 4},
        {24, 4, 31, 24, 4}, {7, 9, 11, 1, 1},     {7, 9, 13, 8, 1},   {7, 9, 10, 8, 1},
    };
    for (const Case& c : cases) {
        text_locate(c.row, c.column, 0, 0, 0, locate_row_given | locate_column_given);
        print(std::string(1, char(c.code)));
        EXPECT_EQ(dest().cursor_row, c.want_row) << int(c.code) << " at " << c.row << "," << c.column;
        EXPECT_EQ(dest().cursor_column, c.want_column) << int(c.code) << " at " << c.row << "," << c.column;
    }
    // Every case started from row 3 or ended there, so a blank row 3 shows that no code was
    // printed as a character.
    EXPECT_EQ(row_text(dest(), 3), "");  // none of them printed anything

    // With raw output on, the same codes are drawn as characters and do not move the cursor.
    raw_output_set(true);
    text_locate(2, 1, 0, 0, 0, locate_row_given | locate_column_given);
    print("\x0b\x1c");
    raw_output_set(false);
    EXPECT_EQ(cell(dest(), 2, 1) & 0xFF, 0x0B);
    EXPECT_EQ(cell(dest(), 2, 2) & 0xFF, 0x1C);
}

// The row is first filled with 40 '#' signs, so the number of spaces in it afterwards is the
// number the tab wrote. Tab stops are at 9, 17 and every eight columns from there. From column 1
// the tab writes 8 spaces, and from column 8 it writes 1.
TEST_F(Console, TabsReachTheNextTabStop) {
    struct Case {
        int column, want_column, spaces;
    };
    for (const Case& c : {Case{1, 9, 8}, Case{8, 9, 1}, Case{9, 17, 8}, Case{12, 17, 5}}) {
        text_locate(2, 1, 0, 0, 0, locate_row_given | locate_column_given);
        print(std::string(40, '#'));
        text_locate(2, c.column, 0, 0, 0, locate_row_given | locate_column_given);
        print("\t");
        EXPECT_EQ(dest().cursor_column, c.want_column) << c.column;
        int spaces = 0;
        for (int col = 1; col <= 40; ++col) spaces += (cell(dest(), 2, col) & 0xFF) == ' ';
        EXPECT_EQ(spaces, c.spaces) << c.column;
    }
    text_locate(4, 80, 0, 0, 0, locate_row_given | locate_column_given);
    // The tab writes its one space into column 80 and then owes a line end, as a full row does.
    print("\t");  // on the last column: one space, the line end owed
    EXPECT_EQ(dest().cursor_column, 80);
    EXPECT_EQ(dest().wrap_pending, 1);
}

// A bell takes at least 250 ms, leaves the cursor where it was and leaves cell (1, 1) blank.
TEST_F(Console, BellWaitsAndPrintsNothing) {
    const uint64_t start = platform_clock_ms();
    print("\x07");
    EXPECT_GE(platform_clock_ms() - start, 250u);
    EXPECT_EQ(dest().cursor_column, 1);
    EXPECT_EQ(cell(dest(), 1, 1), 0x0720);
}

// Closing the window during a string of bells: forty of them would hold the
// shutdown for ten seconds; the pause ends at the stop request instead. Only
// bells that went on would take half that long.
TEST_F(Console, BellsEndEarlyOnAStopRequest) {
    // A second thread sets the stop flag 100 ms after the bells start.
    std::thread closer([] {
        platform_sleep_ms(100);
        runtime_flags.stop_requested.store(1);
    });
    const uint64_t start = platform_clock_ms();
    print(std::string(40, '\x07'));
    const uint64_t took = platform_clock_ms() - start;
    // The join comes before the reset, so the thread's store cannot land after it. The reset keeps
    // the flag from reaching later tests.
    closer.join();
    runtime_flags.stop_requested.store(0);
    EXPECT_GE(took, 100u);
    EXPECT_LT(took, 5000u) << "the bells went on after the stop request";
}

// Each cell is set to 'A' with attribute 0x1E before each step, so cleared cells read 0x1720 or
// 0x0720 and untouched cells still read 0x1E41. Method 2 clears window rows 5 to 10 and puts the
// cursor on row 5. With no method, row 4 is kept while row 7 and row 25 are cleared. Method 1
// leaves row 7 as it was, and method 0 clears the whole screen.
TEST_F(Console, ClearMethodsOnTextScreens) {
    auto fill_screen = [] {
        for (int i = 0; i < 80 * 25; ++i) reinterpret_cast<uint16_t*>(dest().pixels)[i] = 0x1E41;
    };
    fill_screen();
    text_set_window(5, 10, true);
    text_clear(2, 1, clear_method_given | clear_colour_given);
    EXPECT_EQ(cell(dest(), 4, 1), 0x1E41);
    EXPECT_EQ(cell(dest(), 5, 1), 0x1720);  // background 1 and the foreground 7
    EXPECT_EQ(cell(dest(), 10, 80), 0x1720);
    EXPECT_EQ(cell(dest(), 11, 1), 0x1E41);
    EXPECT_EQ(dest().cursor_row, 5);

    fill_screen();
    text_clear(0, 0, 0);  // no method: the window and the last row
    EXPECT_EQ(cell(dest(), 4, 1), 0x1E41);
    EXPECT_EQ(cell(dest(), 7, 1), 0x0720);
    EXPECT_EQ(cell(dest(), 25, 1), 0x0720);

    fill_screen();
    text_clear(1, 0, clear_method_given);  // only the cursor
    EXPECT_EQ(cell(dest(), 7, 1), 0x1E41);
    text_clear(0, 0, clear_method_given);
    EXPECT_EQ(cell(dest(), 1, 1), 0x0720);
    EXPECT_EQ(cell(dest(), 25, 80), 0x0720);
}

// Ranges per mode: the values just inside are accepted, just outside refused.
TEST_F(Console, ColourRangesPerMode) {
    struct Case {
        int32_t mode;
        int32_t max_foreground, max_background;  // -1: any value
    };
    const Case cases[] = {{0, 31, 15}, {2, 1, 15}, {7, 15, 15},  {8, 15, 15},    {9, 15, 63},
                          {10, 3, 8},  {11, 1, 1}, {12, 15, 15}, {13, 255, 255}, {1, 15, -1}};
    for (const Case& c : cases) {
        screen_set_mode(c.mode, 0, 0, screen_mode_given);
        colour_set(c.max_foreground, 0, colour_foreground_given);
        EXPECT_EQ(take_error(), 0u) << c.mode;
        colour_set(c.max_foreground + 1, 0, colour_foreground_given);
        EXPECT_EQ(take_error(), 5u) << c.mode;
        colour_set(-1, 0, colour_foreground_given);
        EXPECT_EQ(take_error(), 5u) << c.mode;
        if (c.max_background >= 0) {
            colour_set(0, c.max_background, colour_background_given);
            EXPECT_EQ(take_error(), 0u) << c.mode;
            colour_set(0, c.max_background + 1, colour_background_given);
            EXPECT_EQ(take_error(), 5u) << c.mode;
        } else {
            colour_set(0, 1000001, colour_background_given);
            EXPECT_EQ(take_error(), 0u) << c.mode;
        }
        colour_set(0, 0, colour_border_given);
        EXPECT_EQ(take_error(), c.mode == 0 ? 0u : 5u) << c.mode;
    }
}

// On the text screen, background 8 is stored as 0 and foreground 20 is stored unchanged. In mode
// 9, a background writes palette entry 0 and leaves the background at 0. In mode 1, the first
// value writes palette entry 0 and sets the foreground to 3, and background 2 sets entries 1 and 3
// from MasterPalette[2] and [6]. Mode 10 writes 7 into entry 4, mode 12 stores the background as
// given, and mode 2 writes palette entry 0.
TEST_F(Console, WhatAGivenColourChanges) {
    colour_set(0, 8, colour_background_given);
    EXPECT_EQ(dest().background, 0u);  // 8 & 7
    colour_set(20, 0, colour_foreground_given);
    EXPECT_EQ(dest().foreground, 20);

    screen_set_mode(9, 0, 0, screen_mode_given);
    colour_set(0, 20, colour_background_given);
    EXPECT_EQ(dest().palette[0], 0xFFAA5500u);
    EXPECT_EQ(dest().background, 0u);
    screen_set_mode(1, 0, 0, screen_mode_given);
    colour_set(9, 2, colour_foreground_given | colour_background_given);
    EXPECT_EQ(dest().palette[0], MasterPalette[9]);
    EXPECT_EQ(dest().foreground, 3);
    EXPECT_EQ(dest().palette[1], MasterPalette[2]);
    EXPECT_EQ(dest().palette[3], MasterPalette[6]);
    screen_set_mode(10, 0, 0, screen_mode_given);
    colour_set(0, 7, colour_background_given);
    EXPECT_EQ(dest().palette[4], 7u);
    screen_set_mode(12, 0, 0, screen_mode_given);
    colour_set(0, 9, colour_background_given);
    EXPECT_EQ(dest().background, 9u);
    screen_set_mode(2, 0, 0, screen_mode_given);
    colour_set(0, 14, colour_background_given);
    EXPECT_EQ(dest().palette[0], MasterPalette[14]);
}

// A window of (0, 0, false) covers all 25 rows, so a line end on row 25 scrolls the whole screen
// and moves "bottom" up to row 24. A top of 0, a top below the bottom and a bottom of 26 are each
// refused.
TEST_F(Console, FullWindowScrollsTheWholeScreen) {
    text_set_window(0, 0, false);
    EXPECT_EQ(dest().print_bottom, 25);
    print("top", true);
    text_locate(25, 1, 0, 0, 0, locate_row_given | locate_column_given);
    print("bottom", true);
    EXPECT_EQ(row_text(dest(), 24), "bottom");
    EXPECT_EQ(row_text(dest(), 25), "");
    EXPECT_EQ(dest().cursor_row, 25);
    for (auto [top, bottom] : {std::pair{0, 5}, std::pair{6, 5}, std::pair{1, 26}}) {
        text_set_window(top, bottom, true);
        EXPECT_EQ(take_error(), 5u) << top << " " << bottom;
    }
}

TEST_F(Console, DefaultWindowLeavesTheLastRowInPlace) {
    text_locate(25, 1, 0, 0, 0, locate_row_given | locate_column_given);
    print("keep");
    print("", true);  // a line end below the window scrolls it and lands on its bottom
    EXPECT_EQ(row_text(dest(), 25), "keep");
    EXPECT_EQ(dest().cursor_row, 24);
}

// On the startup screen, locating row 40 turns the screen into 80 x 50 with font 8. It keeps the
// existing text, places the cursor and clears the first-screen flag. Once the mode and an 80 x 25
// size are set explicitly, row 40 is refused and the height stays at 25.
TEST_F(Console, LocateOnTheStartupScreenGrowsItToFiftyRows) {
    print("first row", true);
    text_locate(40, 10, 0, 0, 0, locate_row_given | locate_column_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(dest().width, 80);
    EXPECT_EQ(dest().height, 50);
    EXPECT_EQ(dest().font, 8);
    EXPECT_EQ(row_text(dest(), 1), "first row");
    EXPECT_EQ(row_text(dest(), 26), "");
    EXPECT_EQ(dest().cursor_row, 40);
    EXPECT_EQ(dest().cursor_column, 10);
    EXPECT_FALSE(screen_first_screen());

    screen_set_mode(0, 0, 0, screen_mode_given);
    screen_set_text_size(0, 80, 25, text_size_columns_given | text_size_rows_given);
    text_locate(40, 1, 0, 0, 0, locate_row_given);
    EXPECT_EQ(take_error(), 5u);
    EXPECT_EQ(dest().height, 25);
}

TEST_F(Console, LocateChecksAndCursorShape) {
    struct Bad {
        int32_t row, column, visible, start, stop;
        uint32_t given;
    };
    // With the first-screen flag off, row 26 is refused here instead of making the screen larger.
    screen_first_screen_set(false);
    for (const Bad& b : {Bad{0, 1, 0, 0, 0, 1}, Bad{26, 1, 0, 0, 0, 1}, Bad{1, 0, 0, 0, 0, 2}, Bad{1, 81, 0, 0, 0, 2},
                         Bad{1, 1, 2, 0, 0, 4}, Bad{1, 1, 0, 32, 0, 8}, Bad{1, 1, 0, 0, -1, 16}}) {
        text_locate(b.row, b.column, b.visible, b.start, b.stop, b.given);
        EXPECT_EQ(take_error(), 5u) << b.row << " " << b.column << " " << b.given;
    }
    // Setting the cursor shape on one page applies it to all eight pages.
    text_locate(0, 0, 1, 2, 9, locate_visible_given | locate_start_given | locate_stop_given);
    for (int p = 0; p < 8; ++p) {
        const ImageRecord& page = *image_record(screen_page_number(p));
        EXPECT_EQ(page.cursor_visible, 1) << p;
        EXPECT_EQ(page.cursor_start, 2) << p;
        EXPECT_EQ(page.cursor_stop, 9) << p;
    }
    // A full row of 80 characters leaves wrap_pending at 1. A locate that gives nothing changes it
    // to 2, and giving a column clears it to 0.
    print(std::string(80, 'w'));
    text_locate(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dest().wrap_pending, 2);
    text_locate(0, 5, 0, 0, 0, locate_column_given);
    EXPECT_EQ(dest().wrap_pending, 0);
}

// On a text screen each character counts 1, so "abcde" is 5. In mode 9 each counts 8 pixels,
// giving 40. The empty string gives 0, and handle -4000 gives 0 with error 258.
TEST_F(Console, TextWidth) {
    std::string text = "abcde";
    RtString s = string_over(text);
    EXPECT_EQ(text_width(&s, 0, false), 5);
    screen_set_mode(9, 0, 0, screen_mode_given);
    EXPECT_EQ(text_width(&s, 0, false), 40);
    std::string empty;
    RtString e = string_over(empty);
    EXPECT_EQ(text_width(&e, 0, false), 0);
    EXPECT_EQ(text_width(&s, -4000, true), 0);
    EXPECT_EQ(take_error(), 258u);
}

// On a console image, text goes to standard output and the cells stay blank. Output of the first
// string stops at its NUL, so only "abc" and the line end appear.
TEST_F(Console, ConsoleImageWritesStandardOutput) {
    dest().is_console = 1;
    testing::internal::CaptureStdout();
    print(std::string("abc\0def", 7), true);
    print("x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\nx");
    EXPECT_EQ(cell(dest(), 1, 1), 0x0720);
}

// While the key bar is off, a clear just blanks row 25. When it is on, a refresh draws labels
// whose digits appear at columns 1 and 7, and puts the cursor back on row 1. Turning the bar off
// and refreshing blanks the row again.
TEST_F(Console, KeyBarDrawsOnlyWhenOn) {
    text_locate(25, 1, 0, 0, 0, locate_row_given);
    print("status");
    text_clear(0, 0, 0);  // the bar is off: the last row is just blanked
    EXPECT_EQ(row_text(dest(), 25), "");
    keybar_set(true);
    keybar_refresh();
    EXPECT_EQ(cell(dest(), 25, 1) & 0xFF, '1');
    EXPECT_EQ(cell(dest(), 25, 7) & 0xFF, '2');
    EXPECT_EQ(dest().cursor_row, 1);  // the cursor is restored
    keybar_set(false);
    keybar_refresh();
    EXPECT_EQ(row_text(dest(), 25), "");
}

}  // namespace
