/*
 * Tests image records and screen pages. It covers creation with image_new and image_create_over,
 * freeing, copying and page copies. It also covers text-size changes on text, graphics and 32-bit
 * screens, page-number limits, fonts and palette entries. Handles from image_new and image_copy
 * are below -1, and image_record takes their negation, or a number from screen_page_number. A
 * failed call returns 0 or -1 and leaves error 5 or 258, which take_error reads and clears.
 */
#include "screen_fixture.h"

#include <utility>
#include <vector>

namespace {

using ImageOps = ScreenTest;

// Zero or negative sizes, modes 3, 5, 14 and 33, and a width of 70000 are each refused with 0 and
// error 5.
TEST_F(ImageOps, NewImageRefusesBadSizesAndModes) {
    struct Case {
        int32_t width, height, mode;
    };
    for (const Case& c : {Case{0, 10, 13}, Case{10, 0, 13}, Case{-5, 10, 13}, Case{10, 10, 5}, Case{10, 10, 3},
                          Case{10, 10, 14}, Case{10, 10, 33}, Case{70000, 1, 13}}) {
        EXPECT_EQ(image_new(c.width, c.height, c.mode, true), 0) << c.width << " " << c.mode;
        EXPECT_EQ(take_error(), 5u) << c.width << " " << c.mode;
    }
    const int32_t before = int32_t(image_table_count());
    // After error_raise(7), image_new returns 0 and the image table does not grow.
    error_raise(7);
    EXPECT_EQ(image_new(10, 10, 13, true), 0);
    EXPECT_EQ(int32_t(image_table_count()), before);
}

TEST_F(ImageOps, NewImageWithoutModeFollowsTheDestination) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    dest().palette[3] = 0xFF010203;
    dest().foreground = 4;
    dest().background = 2;
    dest().print_mode = 1;
    font_set(16, 0, false);
    // Mode 0 with false follows the destination: mode, palette contents, font, colours and print
    // mode. The palette is a separate copy, so its pointer differs.
    const int32_t handle = image_new(64, 64, 0, false);
    ASSERT_LT(handle, -1);
    const ImageRecord& r = *image_record(-handle);
    EXPECT_EQ(r.mode, 9);
    EXPECT_EQ(r.palette[3], 0xFF010203u);
    EXPECT_NE(r.palette, dest().palette);
    EXPECT_EQ(r.font, 16);
    EXPECT_EQ(r.print_bottom, 3);  // 64 / 16 rows less one: the window fits the font
    EXPECT_EQ(r.foreground, 4);
    EXPECT_EQ(r.background, 2u);
    EXPECT_EQ(r.print_mode, 1);
    EXPECT_TRUE(r.flags & image_owns_pixels);
    EXPECT_FALSE(r.flags & image_is_page);
}

TEST_F(ImageOps, FreeingImagesAndPages) {
    const int32_t handle = image_new(8, 8, 13, true);
    image_set_destination(handle);
    image_set_source(handle);
    // Handle 0 without a flag means the destination. Freeing it sends both the destination and the
    // source back to the display.
    image_free(0, false);  // the destination
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(image_destination(), image_display());
    EXPECT_EQ(image_source(), image_display());
    // A second free gives error 258, while a non-negative handle and a page each give error 5. The
    // display stays in use.
    image_free(handle, true);
    EXPECT_EQ(take_error(), 258u);  // already freed
    image_free(3, true);
    EXPECT_EQ(take_error(), 5u);  // a non-negative handle
    image_free(-screen_page_number(0), true);
    EXPECT_EQ(take_error(), 5u);  // a page
    EXPECT_TRUE(image_display()->in_use);
}

TEST_F(ImageOps, CopyGetsStorageOfItsOwn) {
    screen_set_mode(13, 0, 0, screen_mode_given);
    dest().pixels[7] = 9;
    // The copy owns both its pixels and its palette, and holds the same values. Asking for the
    // same mode gives a new plain copy. Mode 9 and mode 33 are refused with -1 and error 5, and a
    // bad handle gives error 258.
    const int32_t copy = image_copy(0, 0, false);
    ASSERT_LT(copy, -1);
    ImageRecord& r = *image_record(-copy);
    EXPECT_NE(r.pixels, dest().pixels);
    EXPECT_NE(r.palette, dest().palette);
    EXPECT_EQ(r.pixels[7], 9);
    EXPECT_EQ(r.palette[40], dest().palette[40]);
    EXPECT_EQ(r.flags, image_owns_pixels | image_owns_palette);
    const int32_t again = image_copy(copy, 13, true);  // the same mode given: a plain copy
    EXPECT_LT(again, -1);
    EXPECT_NE(again, copy);
    EXPECT_EQ(image_copy(copy, 9, true), -1);
    EXPECT_EQ(take_error(), 5u);
    EXPECT_EQ(image_copy(copy, 33, true), -1);  // mode 33 needs a 32-bit image
    EXPECT_EQ(take_error(), 5u);
    EXPECT_EQ(image_copy(-4000, 0, false), -1);
    EXPECT_EQ(take_error(), 258u);
}

TEST_F(ImageOps, PageCopyNeedsTheSameShape) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    dest().pixels[100] = 5;
    // Pages of the same shape copy their pixels. A 640 x 350 8-bit image cannot go into the 4-bit
    // page, but the page can go into it. A smaller image is refused, and a bad handle gives error
    // 5 here rather than 258. Copying a page onto itself is accepted.
    screen_page_copy(0, 1);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(image_record(screen_page_number(1))->pixels[100], 5);

    const int32_t wide = image_new(640, 350, 13, true);  // 8 bits into 4: refused
    screen_page_copy(wide, 0);
    EXPECT_EQ(take_error(), 5u);
    screen_page_copy(0, wide);  // 4 bits into 8: fine
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(image_record(-wide)->pixels[100], 5);
    const int32_t small = image_new(10, 10, 9, true);
    screen_page_copy(small, 0);
    EXPECT_EQ(take_error(), 5u);
    screen_page_copy(-4000, 0);
    EXPECT_EQ(take_error(), 5u);  // a bad handle is misuse here
    screen_page_copy(0, 0);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(ImageOps, TextSizeOnTextScreens) {
    // On a text screen, 80 x 43 selects font 14. Asking again for 80 columns keeps the same record
    // and cursor. Forty columns keep 43 rows and use font 15.
    screen_set_text_size(0, 80, 43, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_TRUE(dest().is_text);
    EXPECT_EQ(dest().height, 43);
    EXPECT_EQ(dest().font, 14);
    EXPECT_FALSE(screen_first_screen());

    ImageRecord* before = image_destination();
    dest().cursor_row = 9;
    screen_set_text_size(0, 80, 0, text_size_columns_given);  // the same grid: nothing
    EXPECT_EQ(image_destination(), before);
    EXPECT_EQ(dest().cursor_row, 9);

    screen_set_text_size(0, 40, 0, text_size_columns_given);
    EXPECT_EQ(dest().width, 40);
    EXPECT_EQ(dest().height, 43);
    EXPECT_EQ(dest().font, 15);

    struct Bad {
        int32_t target, columns, rows;
        uint32_t given;
    };
    // Refused: target 1, no fields given, 0 columns, -1 rows, target 2 with both fields given, and
    // target 2 with 256 columns. Target 2 with only 132 columns is accepted and sets
    // printer_line_width.
    for (const Bad& b : {Bad{1, 80, 25, 3}, Bad{0, 80, 25, 0}, Bad{0, 0, 25, 3}, Bad{0, 80, -1, 3}, Bad{2, 80, 25, 3},
                         Bad{2, 256, 0, 1}}) {
        screen_set_text_size(b.target, b.columns, b.rows, b.given);
        EXPECT_EQ(take_error(), 5u) << b.target << " " << b.columns << " " << b.rows;
    }
    screen_set_text_size(2, 132, 0, text_size_columns_given);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(printer_line_width(), 132);
}

// Text grids whose eight pages cannot be stored, whether their size wraps in
// 32 bits or not, leave the screen as it was; a large grid that can be
// stored gets pages of its own past the text memory.
TEST_F(ImageOps, TextSizeRefusesGridsWhosePagesCannotBeStored) {
    // Each refused grid leaves the destination at 80 x 25, keeps the pending size at -1, and still
    // lets printing write cell (1, 1).
    const int32_t before = image_destination_number();
    struct Grid {
        int32_t columns, rows;
    };
    for (const Grid& g : {Grid{33025, 65026}, Grid{65535, 65535}, Grid{65535, 200}}) {
        screen_set_text_size(0, g.columns, g.rows, text_size_columns_given | text_size_rows_given);
        EXPECT_EQ(take_error(), 5u) << g.columns << " x " << g.rows;
        EXPECT_EQ(image_destination_number(), before);
        EXPECT_EQ(dest().width, 80);
        EXPECT_EQ(dest().height, 25);
        EXPECT_EQ(screen_pending_text_size().columns, -1);
    }
    print("still here");
    EXPECT_EQ(cell(dest(), 1, 1), 0x0700 | 's');

    // At 300 x 100, page 0 keeps its storage at emulated_memory() + 0xB8000 and the other seven
    // pages get storage of their own. Every page's last cell, (100, 300), is blank.
    screen_set_text_size(0, 300, 100, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(dest().width, 300);
    EXPECT_EQ(dest().height, 100);
    for (int32_t page = 0; page < 8; ++page) {
        const ImageRecord& r = *image_record(screen_page_number(page));
        EXPECT_EQ(r.pixels == emulated_memory() + 0xB8000, page == 0) << page;
        EXPECT_EQ(cell(r, 100, 300), 0x0720) << page;
    }
}

// Storage handed to a record must hold its grid; a page number beyond any
// sane screen is misuse, not a wish for gigabytes of pages.
TEST_F(ImageOps, StorageAndPageNumbersAreChecked) {
    // A 10 x 10 mode-0 grid of two-byte cells needs 200 bytes, so 199 is refused. Mode 13 needs
    // 100 bytes, so 99 is refused. With 200 bytes, the record's pixels point into storage itself.
    uint8_t storage[200] = {};
    EXPECT_EQ(image_create_over(storage, 199, 10, 10, 0), 0);
    EXPECT_EQ(image_create_over(storage, 99, 10, 10, 13), 0);
    const int32_t fits = image_create_over(storage, sizeof storage, 10, 10, 0);
    ASSERT_NE(fits, 0);
    EXPECT_EQ(image_record(fits)->pixels, storage);
    image_release(fits);

    screen_set_mode(9, 0, 0, screen_mode_given);
    // screen_page_max + 1 and INT32_MAX are refused by page lookup, by setting the destination and
    // by setting the active page. The destination stays on page 0, no more than one page is
    // counted, and screen_page_max itself is accepted.
    for (int32_t page : {screen_page_max + 1, INT32_MAX}) {
        EXPECT_EQ(screen_page_get(page), 0);
        EXPECT_EQ(take_error(), 5u);
        image_set_destination(page);
        EXPECT_EQ(take_error(), 5u);
        screen_set_mode(0, page, 0, screen_active_given);
        EXPECT_EQ(take_error(), 5u);
        EXPECT_EQ(image_destination_number(), screen_page_number(0));
    }
    EXPECT_LE(screen_page_count(), 1u);
    EXPECT_NE(screen_page_get(screen_page_max), 0);
    EXPECT_EQ(take_error(), 0u);
}

TEST_F(ImageOps, TextSizeOnGraphicsScreens) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    screen_page_get(2);
    dest().foreground = 4;
    // On mode 9, 80 x 43 keeps the mode and uses font 8, since 350 / 8 is 43, and print_bottom
    // becomes 42. The foreground is kept and page 2 is released.
    screen_set_text_size(0, 80, 43, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(dest().mode, 9);
    EXPECT_EQ(dest().font, 8);
    EXPECT_EQ(dest().print_bottom, 42);
    EXPECT_EQ(dest().foreground, 4);      // colours kept
    EXPECT_EQ(screen_page_number(2), 0);  // other pages released

    // Twenty-five rows select font 14, since 350 / 14 is 25. Thirty rows match no font height and
    // are refused.
    screen_set_text_size(0, 0, 25, text_size_rows_given);
    EXPECT_EQ(dest().font, 14);

    screen_set_text_size(0, 80, 30, text_size_columns_given | text_size_rows_given);
    EXPECT_EQ(take_error(), 5u);

    // No font gives 40 columns on 640 pixels: a 40 x 25 text screen instead.
    screen_set_text_size(0, 40, 25, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_TRUE(dest().is_text);
    EXPECT_EQ(dest().width, 40);
    EXPECT_EQ(dest().font, 17);
}

TEST_F(ImageOps, TextSizeResizesAThirtyTwoBitScreenImage) {
    // Text size on a 32-bit screen image sets its pixel size: 10 x 2 cells of 8 x 16 pixels become
    // 80 x 32. The foreground is kept and the new pixels are 0.
    const int32_t handle = image_new(16, 16, 32, true);
    screen_set_mode(handle, 0, 0, screen_mode_given);
    dest().foreground = int32_t(0xFF00FF00);
    screen_set_text_size(0, 10, 2, text_size_columns_given | text_size_rows_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(dest().width, 80);
    EXPECT_EQ(dest().height, 32);
    EXPECT_EQ(dest().foreground, int32_t(0xFF00FF00));
    EXPECT_EQ(pixel32(dest(), 79, 31), 0u);

    // From another page of that screen: the page goes, page 0 is resized.
    image_set_destination(1);
    ASSERT_NE(image_destination_number(), -handle);
    screen_set_text_size(0, 4, 0, text_size_columns_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_EQ(image_destination_number(), -handle);
    EXPECT_EQ(screen_page_number(1), 0);
    EXPECT_EQ(dest().width, 32);
    EXPECT_EQ(dest().height, 32);
}

TEST_F(ImageOps, FontsAndTheirSizes) {
    // Font 10 and handle -4000 each give error 258. Font 8 on a text page is applied to all eight
    // pages.
    font_set(10, 0, false);
    EXPECT_EQ(take_error(), 258u);
    font_set(8, -4000, true);
    EXPECT_EQ(take_error(), 258u);
    font_set(8, 0, false);  // a text page: every page of the screen
    EXPECT_EQ(take_error(), 0u);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(image_record(screen_page_number(p))->font, 8) << p;

    struct Case {
        int32_t font;
        int32_t width, height;
        uint32_t error;
    };
    // With the flag true, fonts 8, 14 and 16 report their sizes. Fonts 9, 15, 17 and 40 report 0
    // with error 258.
    for (const Case& c : {Case{8, 8, 8, 0}, Case{14, 8, 14, 0}, Case{16, 8, 16, 0}, Case{9, 0, 0, 258},
                          Case{15, 0, 0, 258}, Case{17, 0, 0, 258}, Case{40, 0, 0, 258}}) {
        EXPECT_EQ(font_width(c.font, true), c.width) << c.font;
        EXPECT_EQ(take_error(), c.error) << c.font;
        EXPECT_EQ(font_height(c.font, true), c.height) << c.font;
        EXPECT_EQ(take_error(), c.error) << c.font;
    }
    screen_set_mode(9, 0, 0, screen_mode_given);
    // With 0 and false the font height is read from the destination, which is 14 on mode 9.
    EXPECT_EQ(font_height(0, false), 14);
    font_set(16, 0, false);
    EXPECT_EQ(dest().print_bottom, 20);  // 350 / 16 rows less one
    EXPECT_EQ(font_width(0, false), 8);
}

TEST_F(ImageOps, PaletteEntries) {
    screen_set_mode(13, 0, 0, screen_mode_given);
    // Entries 0 to 255 are valid, so -1 and 256 are refused. A 32-bit image has no palette to
    // write.
    palette_set_entry(255, 0x00ABCDEF, 0, false);
    EXPECT_EQ(dest().palette[255], 0x00ABCDEFu);
    for (int32_t entry : {-1, 256}) {
        palette_set_entry(entry, 1, 0, false);
        EXPECT_EQ(take_error(), 5u);
    }
    const int32_t handle = image_new(4, 4, 32, true);
    palette_set_entry(0, 1, handle, true);
    EXPECT_EQ(take_error(), 5u);  // no palette

    // A run of entries: all of it lands, or none of it when it leaves the
    // 256 entries at either end.
    const uint32_t run[3] = {0x00010203, 0x00040506, 0x00070809};
    // The run starting at 253 ends exactly at 255 and is accepted. Runs that pass 255 or start at
    // -1, and counts of -1 or 257, are refused and leave all 256 entries as they were.
    palette_set_entries(253, run, 3, 0, false);
    EXPECT_EQ(take_error(), 0u);
    EXPECT_EQ(dest().palette[253], run[0]);
    EXPECT_EQ(dest().palette[255], run[2]);
    const std::vector<uint32_t> before(dest().palette, dest().palette + 256);
    for (const auto& [first, count] : {std::pair{254, 3}, {-1, 2}, {0, -1}, {0, 257}}) {
        palette_set_entries(first, run, count, 0, false);
        EXPECT_EQ(take_error(), 5u) << first << " " << count;
    }
    EXPECT_EQ(std::vector<uint32_t>(dest().palette, dest().palette + 256), before);
}

}  // namespace
