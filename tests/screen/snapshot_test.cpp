#include "snapshot.h"
#include "screen_fixture.h"

namespace {

using Snapshot = ScreenTest;

TEST_F(Snapshot, TitleLinesInModeNine) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    text_clear(0, 0, 0);
    print("You are the V-3900 ship you must delete", true);
    print("the bad V-3900's. let's see how long", true);
    print("you can last! Good luck!", true);
    EXPECT_TRUE(snapshot_matches("title_mode9", picture_of_graphics(dest(), 16)));
}

// Every code in a cell of its own, colours varying so a swapped foreground
// and background or a skipped cell shows.
void all_codes() {
    for (int code = 0; code < 256; ++code) {
        (*image_destination()).foreground = 8 + code % 8;  // bright on dark: never equal
        (*image_destination()).background = code / 32;
        text_locate(2 + code / 32 * 2, 1 + code % 32 * 2, 0, 0, 0, locate_row_given | locate_column_given);
        text_draw_char(uint32_t(code));
    }
}

TEST_F(Snapshot, EveryCharacterInTextModeWithFontSixteenAndEight) {
    all_codes();
    EXPECT_TRUE(snapshot_matches("codes_font16", picture_of_text(dest(), 16)));
    screen_set_text_size(0, 80, 50, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(dest().font, 8);
    all_codes();
    EXPECT_TRUE(snapshot_matches("codes_font8", picture_of_text(dest(), 8)));
}

TEST_F(Snapshot, GraphicsScreenScrolledOnce) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    for (int row = 1; row <= 24; ++row) {
        dest().foreground = row % 15 + 1;
        dest().background = row % 4;
        print("row " + std::to_string(row) + std::string(size_t(row), '*'), row < 24);
    }
    dest().background = 5;
    print("", true);  // scrolls; the freed bottom row takes background 5
    for (int x = 0; x < 640; ++x) pixel_set(float(x), 349 - float(x % 14), 12, pixel_colour_given);
    EXPECT_TRUE(snapshot_matches("scrolled_mode9", picture_of_graphics(dest(), 16)));
}

}  // namespace
