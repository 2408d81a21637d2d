// Text frames: cells through their fonts, blinking, the cursor and its shape
// table, and partial redraws from the previous frame.
#include "display_fixture.h"

namespace {

using TextFrame = DisplayTest;

// The frame a text screen should give, drawn the simple way: every cell,
// every glyph byte, blink phase as given, no cursor.
std::vector<uint32_t> expected_text_frame(const ImageRecord& r, bool phase) {
    const int cw = font_table.width[r.font], ch = font_table.height[r.font];
    const int w = r.width * cw, h = r.height * ch;
    std::vector<uint32_t> out(size_t(w) * h);
    const uint16_t* cells = reinterpret_cast<const uint16_t*>(r.pixels);
    for (int row = 0; row < r.height; ++row)
        for (int col = 0; col < r.width; ++col) {
            const uint16_t cell = cells[row * r.width + col];
            const uint32_t a = cell >> 8;
            uint32_t f = a & 15;
            const uint32_t b = (a >> 4) & 7;
            if ((a & 0x80) && phase) f = b;
            const uint8_t* glyph = font_glyph(r.font, cell & 0xFF);
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const bool ink = glyph[y * 8 + x * 8 / cw] != 0;
                    out[size_t(row * ch + y) * w + col * cw + x] = r.palette[ink ? f : b];
                }
        }
    return out;
}

void fill_cells(ImageRecord& r, bool with_blink) {
    uint16_t* cells = reinterpret_cast<uint16_t*>(r.pixels);
    for (int i = 0; i < r.width * r.height; ++i) {
        uint32_t a = uint32_t(i * 13 + 1) & 0x7F;
        if (with_blink && i % 5 == 0) a |= 0x80;
        cells[i] = uint16_t(a << 8 | ((i * 7 + 1) & 0xFF));
    }
}

uint16_t& cell_at(ImageRecord& r, int row, int col) {
    return reinterpret_cast<uint16_t*>(r.pixels)[(row - 1) * r.width + (col - 1)];
}

TEST_F(TextFrame, EveryCellThroughItsFontInBothBlinkPhases) {
    struct Grid {
        int columns, rows, font;
    };
    const Grid grids[] = {{80, 25, 16}, {40, 25, 17}, {80, 43, 14}, {40, 50, 9}};
    for (const Grid& g : grids) {
        SetUp();
        screen_set_text_size(0, g.columns, g.rows, text_size_columns_given | text_size_rows_given);
        ImageRecord& r = screen();
        ASSERT_EQ(r.font, g.font) << g.columns << "x" << g.rows;
        r.cursor_visible = 0;
        fill_cells(r, true);
        for (const bool phase : {false, true}) {
            frame_tick.store(phase ? 8 : 0);
            ASSERT_TRUE(produce()) << g.font;
            EXPECT_EQ(last_slot().width, g.columns * font_table.width[g.font]);
            EXPECT_EQ(last_slot().height, g.rows * font_table.height[g.font]);
            EXPECT_TRUE(last_frame() == expected_text_frame(r, phase)) << "font " << g.font << " phase " << phase;
        }
    }
}

// A blinking character and no other change: a new frame each time bit 3 of
// the tick flips, the cell alternating between its glyph and its background.
TEST_F(TextFrame, BlinkingCellFollowsBitThreeOfTheTick) {
    ImageRecord& r = screen();
    r.cursor_visible = 0;
    cell_at(r, 3, 5) = uint16_t(0x9E << 8 | 'B');  // blinking yellow on blue
    ASSERT_TRUE(produce());
    const std::vector<uint32_t> glyph_shown = last_frame();
    EXPECT_TRUE(glyph_shown == expected_text_frame(r, false));
    for (uint32_t tick = 1; tick < 8; ++tick) {
        frame_tick.store(tick);
        EXPECT_FALSE(produce()) << tick;
    }
    frame_tick.store(8);
    ASSERT_TRUE(produce());
    const std::vector<uint32_t> hidden = last_frame();
    EXPECT_TRUE(hidden == expected_text_frame(r, true));
    int differing = 0;
    for (size_t i = 0; i < hidden.size(); ++i) {
        if (hidden[i] == glyph_shown[i]) continue;
        ++differing;
        const int x = int(i % 640), y = int(i / 640);
        EXPECT_TRUE(x >= 32 && x < 40 && y >= 32 && y < 48) << x << "," << y;
        EXPECT_EQ(hidden[i], r.palette[1]);
    }
    EXPECT_GT(differing, 0);
    frame_tick.store(16);
    ASSERT_TRUE(produce());
    EXPECT_TRUE(last_frame() == glyph_shown);
}

// The cursor block in the blink-on phase at the cursor cell, and where the
// cursor shows when a line end is owed.
TEST_F(TextFrame, CursorCellAndWrapPending) {
    struct Case {
        int row, column, wrap;
        int shown_row, shown_column;
    };
    const Case cases[] = {
        {10, 20, 0, 10, 20},
        {10, 80, 2, 11, 1},   // owed line end: start of the next row
        {25, 80, 2, 25, 80},  // last row: stays in place
        {10, 80, 1, 10, 80},
    };
    for (const Case& c : cases) {
        SetUp();
        ImageRecord& r = screen();
        r.cursor_visible = 1;
        r.cursor_start = 6;
        r.cursor_stop = 7;  // two rows up from row 14 in a 16-row cell
        r.cursor_row = int16_t(c.row);
        r.cursor_column = int16_t(c.column);
        r.wrap_pending = uint8_t(c.wrap);
        cell_at(r, c.shown_row, c.shown_column) = uint16_t(0x1C << 8 | ' ');  // red on blue
        frame_tick.store(8);
        ASSERT_TRUE(produce());
        std::vector<uint32_t> want = expected_text_frame(r, true);
        const int x0 = (c.shown_column - 1) * 8, y0 = (c.shown_row - 1) * 16;
        for (int y = 13; y <= 14; ++y)
            for (int x = 0; x < 8; ++x) want[size_t(y0 + y) * 640 + x0 + x] = r.palette[0xC];
        EXPECT_TRUE(last_frame() == want) << "cursor at " << c.row << "," << c.column << " wrap " << c.wrap;
        frame_tick.store(16);  // phase off: the cursor goes
        ASSERT_TRUE(produce());
        EXPECT_TRUE(last_frame() == expected_text_frame(r, false));
    }
}

// Moving the cursor redraws the cell it left and the cell it reached.
TEST_F(TextFrame, MovedCursorShowsAtOnceAtItsNewCell) {
    ImageRecord& r = screen();
    r.cursor_visible = 1;
    r.cursor_start = 0;
    r.cursor_stop = 15;  // the whole cell
    r.cursor_row = 5;
    r.cursor_column = 5;
    frame_tick.store(8);
    ASSERT_TRUE(produce());
    r.cursor_column = 6;
    ASSERT_TRUE(produce());
    const std::vector<uint32_t> f = last_frame();
    EXPECT_EQ(f[size_t(4 * 16) * 640 + 4 * 8], r.palette[0]) << "old cell cleared";
    EXPECT_EQ(f[size_t(4 * 16) * 640 + 5 * 8], r.palette[7]) << "new cell has the cursor";
}

// Unchanged cells are not drawn again: a mark put into the last frame
// survives a one-cell change, and a palette change redraws everything.
TEST_F(TextFrame, PartialRedrawStartsFromTheLastFrame) {
    ImageRecord& r = screen();
    r.cursor_visible = 0;
    fill_cells(r, false);
    ASSERT_TRUE(produce());
    SoftwareFrame& first = const_cast<SoftwareFrame&>(last_slot());
    first.pixels[640 * 200 + 300] = 0x00ABCDEF;  // inside a cell that will not change
    cell_at(r, 1, 1) = uint16_t(0x4F << 8 | 'X');
    ASSERT_TRUE(produce());
    std::vector<uint32_t> want = expected_text_frame(r, false);
    want[640 * 200 + 300] = 0x00ABCDEF;
    EXPECT_TRUE(last_frame() == want);
    r.palette[0] ^= 0x00010101;
    ASSERT_TRUE(produce());
    EXPECT_TRUE(last_frame() == expected_text_frame(r, false));
}

TEST_F(TextFrame, NoPreviousFrameToStartFromAlertsAndRedrawsAll) {
    ImageRecord& r = screen();
    r.cursor_visible = 0;
    fill_cells(r, false);
    ASSERT_TRUE(produce());
    set_states(frame_free, frame_free, frame_free);
    for (SoftwareFrame& s : frame_slots)
        for (int i = 0; i < s.width * s.height; ++i) s.pixels[i] = 0x00FF00FF;
    cell_at(r, 2, 2) = uint16_t(0x1F << 8 | 'Y');
    ASSERT_TRUE(produce());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Alert: Text Screen Update: Failed to locate previous frame's data for comparison");
    EXPECT_TRUE(last_frame() == expected_text_frame(r, false));
}

TEST_F(TextFrame, HiddenSoftwareLayerStillGetsTheFirstFrame) {
    ImageRecord& r = screen();
    software_layer_position.store(0);
    ASSERT_TRUE(produce()) << "the previous frame is not valid yet";
    cell_at(r, 1, 1) = uint16_t(0x07 << 8 | 'Z');
    EXPECT_FALSE(produce());
    previous_frame_valid.store(0);
    EXPECT_TRUE(produce());
}

TEST(CursorShape, RowsForStartAndStop) {
    struct Case {
        int s, e, ch, first, count;
    };
    const Case cases[] = {
        {5, 0, 16, 0, 0},    // stop 0, start not: none
        {0, 0, 16, 0, 1},    // row 0
        {10, 4, 16, 4, 12},  // stop below start: stop to the bottom
        {31, 20, 16, 0, 0},  // ... which lies below the cell
        {2, 2, 16, 2, 1},
        {3, 3, 16, 3, 1},
        {7, 7, 16, 14, 1},  // one row up from the bottom: row 14 in a 16-row
                            // cell
        {7, 7, 14, 13, 1},
        {7, 7, 8, 7, 1},
        {6, 7, 16, 13, 2},
        {6, 7, 14, 12, 2},  // two rows
        {6, 8, 16, 12, 3},
        {3, 5, 8, 5, 3},  // three rows
        {3, 15, 16, 8, 8},
        {3, 13, 14, 7, 7},
        {4, 20, 8, 4, 4},  // lower half, always to the bottom
        {0, 3, 16, 0, 4},
        {1, 2, 16, 1, 2},
        {0, 7, 16, 0, 16},
        {1, 13, 14, 1, 13},
        {2, 3, 16, 2, 2},
        {2, 4, 16, 12, 3},
        {2, 4, 8, 5, 3},
        {2, 5, 16, 2, 14},
    };
    for (const Case& c : cases) {
        const CursorRows rows = cursor_rows(c.s, c.e, c.ch);
        EXPECT_EQ(rows.count, c.count) << c.s << "," << c.e << " in " << c.ch;
        if (c.count) {
            EXPECT_EQ(rows.first, c.first) << c.s << "," << c.e << " in " << c.ch;
        }
    }
}

}  // namespace
