/*
 * Checks the numbered table of image records that the screen code keeps. Fresh numbers are handed
 * out in order, and freed numbers go on a stack that is drawn from before any fresh number.
 * Entries 0 and 1 stay unused, and the table grows in 4096-entry chunks without moving records.
 * Negative handles resolve to table numbers. Records serialize to a fixed 176-byte little-endian
 * layout, and a reset restores the defaults of the record's mode while keeping its storage.
 */
#include "screen_fixture.h"

#include <vector>

namespace {

using ImageTable = ScreenTest;

// Fresh numbers are consecutive. Frees push onto a stack, so c (freed last) comes back before a,
// and only when the stack is empty does counting resume at c + 1.
TEST_F(ImageTable, FreedNumbersComeBackNewestFirst) {
    const int32_t a = image_slot_new(), b = image_slot_new(), c = image_slot_new();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // A successful free returns 1.
    EXPECT_EQ(image_slot_free(a), 1);
    EXPECT_EQ(image_slot_free(c), 1);
    EXPECT_EQ(image_slot_new(), c);
    EXPECT_EQ(image_slot_new(), a);
    EXPECT_EQ(image_slot_new(), c + 1);
}

TEST_F(ImageTable, FreeingRefusesNumbersNotInUse) {
    const int32_t a = image_slot_new();
    image_record(a)->width = 77;
    EXPECT_EQ(image_slot_free(a), 1);
    // The free zeroes the record as well as releasing the number.
    EXPECT_EQ(image_record(a)->width, 0);  // zeroed
    // Each refused number returns 0: a (already free), the reserved 0 and 1, a negative number,
    // and numbers at or past the capacity.
    for (int32_t n : {a, 0, 1, -1, int32_t(image_table_capacity()), int32_t(image_table_capacity()) + 9})
        EXPECT_EQ(image_slot_free(n), 0) << n;
    // The refused frees pushed nothing: the next number is a, then fresh ones.
    EXPECT_EQ(image_slot_new(), a);
    EXPECT_EQ(image_slot_new(), a + 1);
}

TEST_F(ImageTable, EntriesZeroAndOneAreNeverHandedOut) {
    // Both reserved entries stay out of use, so a handle of -1 names nothing and is refused with
    // error 258, as in HandleResolution.
    EXPECT_FALSE(image_record(0)->in_use);
    EXPECT_FALSE(image_record(1)->in_use);
    image_set_destination(-1);
    EXPECT_EQ(take_error(), 258u);
}

// Records must keep their addresses while the table grows: the frame producer
// holds a pointer to the display record on another thread.
TEST_F(ImageTable, GrowthKeepsRecordsInPlaceWithTheSameNumbering) {
    // The display record's address and number are taken before growth so they can be compared
    // after it.
    ImageRecord* display = image_display();
    const int32_t display_number = image_display_number();
    const uint32_t capacity = image_table_capacity();
    EXPECT_EQ(capacity, 4096u);
    std::vector<int32_t> numbers;
    while (image_table_count() < capacity + 10) numbers.push_back(image_slot_new());
    EXPECT_EQ(image_table_capacity(), capacity + 4096);
    EXPECT_EQ(image_display(), display);
    EXPECT_EQ(image_record(display_number), display);
    EXPECT_TRUE(display->in_use);
    EXPECT_EQ(numbers.back(), int32_t(capacity + 9));
    EXPECT_TRUE(image_record(numbers.back())->in_use);
    // The entry past the last one handed out lies in the freshly added chunk.
    EXPECT_FALSE(image_record(numbers.back() + 1)->in_use);  // new chunk zeroed
    // More than 4096 releases grow the free stack; order is kept.
    for (int32_t n : numbers) ASSERT_EQ(image_slot_free(n), 1);
    EXPECT_EQ(image_slot_new(), numbers.back());
}

TEST_F(ImageTable, HandleResolution) {
    // A freshly created image whose negated number serves as its handle.
    const int32_t n = image_create(4, 4, 13);
    EXPECT_EQ(image_resolve(-n), n);
    // Handle 0 resolves to the number of screen page 0's image.
    EXPECT_EQ(image_resolve(0), screen_page_number(0));
    // These handles are rejected: -1 (reserved entry), -(n + 1) (not in use), -capacity (out of
    // range), and INT32_MIN, whose negation does not fit in int32_t. Each gives 0 and error 258.
    for (int32_t handle : {-1, -(n + 1), -int32_t(image_table_capacity()), INT32_MIN}) {
        EXPECT_EQ(image_resolve(handle), 0) << handle;
        EXPECT_EQ(take_error(), 258u) << handle;
    }
    image_release(n);
    // Once released, the same handle is refused.
    EXPECT_EQ(image_resolve(-n), 0);
    EXPECT_EQ(take_error(), 258u);
}

TEST_F(ImageTable, RecordBytesRoundTripAtTheirOffsets) {
    ImageRecord r;
    r.lock_id = 0x0102030405060708ull;
    r.in_use = 1, r.is_text = 1, r.is_console = 1;
    r.width = 0x1234, r.height = 0x5678;
    r.bytes_per_pixel = 2, r.bits_per_pixel = 16;
    r.colour_mask = 0xA1B2C3D4;
    r.mode = 256;
    r.foreground = -2, r.background = 0xFF000001, r.draw_colour = 0x11223344;
    r.font = 14;
    r.print_top = 3, r.print_bottom = -4, r.cursor_column = 5, r.cursor_row = 6;
    r.cursor_visible = 1, r.cursor_start = 7, r.cursor_stop = 8;
    r.flags = 7, r.transparent_colour = -1;
    r.no_blend = 1, r.wrap_pending = 2, r.print_mode = 3;
    r.view_x1 = 11, r.view_y1 = 12, r.view_x2 = 13, r.view_y2 = 14, r.view_origin_x = -15, r.view_origin_y = 16;
    r.graphics_x = 1.5f, r.graphics_y = -2.25f, r.coordinate_mode = 2;
    r.window_scale_x = 0.5f, r.window_scale_y = 3, r.window_offset_x = 4, r.window_offset_y = 5;
    r.window_x1 = 6, r.window_y1 = 7, r.window_x2 = 8, r.window_y2 = 9;
    r.draw_angle = 90.5, r.draw_scale = 0.125;
    uint8_t pixels[4];
    uint32_t palette[256];
    r.pixels = pixels;
    r.palette = palette;

    uint8_t bytes[176];
    // The 0xEE fill makes any byte the writer skipped show up in the zero checks below.
    memset(bytes, 0xEE, sizeof bytes);
    image_record_to_bytes(r, bytes);

    // Reads four bytes as a little-endian 32-bit value.
    auto u32 = [&](int offset) {
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
               uint32_t(bytes[offset + 3]) << 24;
    };
    // lock_id takes bytes 8 to 15, low byte first.
    EXPECT_EQ(bytes[8], 0x08);
    EXPECT_EQ(bytes[15], 0x01);
    EXPECT_EQ(bytes[18], 1);
    EXPECT_EQ(bytes[20], 0x34);
    EXPECT_EQ(bytes[21], 0x12);
    EXPECT_EQ(bytes[25], 16);
    EXPECT_EQ(u32(28), 0xA1B2C3D4u);
    EXPECT_EQ(bytes[32], 0x00);
    EXPECT_EQ(bytes[33], 0x01);  // mode 256
    // A foreground of -2 is stored as its two's-complement bits.
    EXPECT_EQ(u32(36), 0xFFFFFFFEu);
    EXPECT_EQ(u32(48), 14u);
    EXPECT_EQ(bytes[54], 0xFC);  // print_bottom -4
    EXPECT_EQ(u32(68), 7u);
    EXPECT_EQ(u32(76), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[81], 2);
    EXPECT_EQ(u32(100), uint32_t(-15));
    EXPECT_EQ(u32(108), 0x3FC00000u);  // 1.5f
    EXPECT_EQ(bytes[116], 2);
    EXPECT_EQ(u32(120), 0x3F000000u);  // 0.5f
    EXPECT_EQ(u32(160), 0u);           // 0.125 as a double: low word zero,
    EXPECT_EQ(u32(164), 0x3FC00000u);  // high word 3FC00000
    // Pointers and reserved bytes are zero.
    for (int offset : {0, 1, 2, 3, 4, 7, 19, 26, 27, 34, 35, 63, 64, 67, 72, 75, 83, 117, 119, 168, 175})
        EXPECT_EQ(bytes[offset], 0) << offset;

    // The pixel pointer set before the read survives it, and the palette pointer ends null. No
    // storage address is taken from the bytes.
    ImageRecord back;
    uint8_t other_pixels[4];
    back.pixels = other_pixels;
    image_record_from_bytes(bytes, back);
    EXPECT_EQ(back.pixels, other_pixels);  // storage stays the reader's own
    EXPECT_EQ(back.palette, nullptr);
    // Putting back the original pointers lets a second write reproduce every one of the 176 bytes,
    // which shows that the reader lost nothing.
    back.pixels = r.pixels;
    back.palette = r.palette;
    uint8_t again[176];
    image_record_to_bytes(back, again);
    EXPECT_EQ(memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_EQ(back.lock_id, r.lock_id);
    EXPECT_EQ(back.graphics_y, r.graphics_y);
    EXPECT_EQ(back.draw_angle, r.draw_angle);
    EXPECT_EQ(back.print_bottom, r.print_bottom);
}

}  // namespace

namespace {

TEST_F(ImageTable, ResetRestoresTheModeDefaultsAndKeepsTheStorage) {
    const int32_t graphics = image_create(20, 16, 13);
    // g is a reference into the table; image_reset acts on the same record.
    ImageRecord& g = *image_record(graphics);
    uint8_t* pixels = g.pixels;
    uint32_t* palette = g.palette;
    memset(g.pixels, 7, 20 * 16);
    g.palette[5] = 1;
    g.foreground = 3;
    g.cursor_row = 2;
    g.view_x2 = 3;
    g.font = 16;
    // The reset must reuse the same pixel and palette buffers. It clears the pixels, copies
    // MasterPalette back, and sets the colour, font, cursor and view to the mode's defaults.
    image_reset(graphics);
    EXPECT_EQ(g.pixels, pixels);
    EXPECT_EQ(g.palette, palette);
    EXPECT_EQ(g.pixels[20 * 16 - 1], 0);
    EXPECT_EQ(g.palette[5], MasterPalette[5]);
    EXPECT_EQ(g.foreground, 15);
    EXPECT_EQ(g.font, 8);
    EXPECT_EQ(g.cursor_row, 1);
    EXPECT_EQ(g.print_bottom, 1);  // two rows of 8: the window keeps at least one
    // The view spans the full width, 0 to width - 1 = 19.
    EXPECT_EQ(g.view_x2, 19);
    EXPECT_EQ(g.flags, image_owns_pixels | image_owns_palette);

    const int32_t text = image_create(3, 2, 0);
    ImageRecord& t = *image_record(text);
    // Text images hold 16-bit cells; cell 5 is overwritten so the reset can be seen to refill it.
    reinterpret_cast<uint16_t*>(t.pixels)[5] = 0x1E41;
    image_reset(text);
    // Every cell returns to the value 0x0720 after the reset.
    EXPECT_EQ(reinterpret_cast<uint16_t*>(t.pixels)[5], 0x0720);
    EXPECT_EQ(t.foreground, 7);
    EXPECT_EQ(t.cursor_start, 4);
}

}  // namespace
