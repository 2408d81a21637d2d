/*
 * Checks how the screen mode switch changes the destination record, the page table, emulated
 * memory and the pending error, each test starting from a freshly built screen. Most tests first
 * select mode 9 to leave the start-up text screen, because that screen's pages and memory are laid
 * out differently from a selected one. Tests call screen_set_mode, screen_set_text_size or the
 * page and image selectors, then read geometry, palettes, flags and error codes. The last two
 * tests add a second thread: one stands in for the frame producer and answers the pause word, the
 * other runs a mode switch while shutdown is requested.
 */
#include "runtime/core/display_words.h"
#include "runtime/core/flags.h"
#include "screen_fixture.h"

#include <atomic>
#include <thread>

namespace {

using ScreenMode = ScreenTest;

// One expected row per mode. The colour mask is derived from bits, and print_bottom from rows - 1.
struct ModeRow {
    int32_t mode;
    int width, height, columns, rows, font, bits;
    int32_t foreground;
    uint32_t background;
};

// Geometry, font, depth and colours of every selectable mode after selection.
TEST_F(ScreenMode, EveryModeHasItsGeometryFontAndColours) {
    // Mode 0 is the text screen: its width and height count cells, and its bits column is 16, so
    // the mask check expects (1 << 16) - 1 = 0xFFFF.
    const ModeRow rows[] = {
        {1, 320, 200, 40, 25, 8, 2, 3, 0},   {2, 640, 200, 80, 25, 8, 1, 1, 0},    {7, 320, 200, 40, 25, 8, 4, 15, 0},
        {8, 640, 200, 80, 25, 8, 4, 15, 0},  {9, 640, 350, 80, 25, 14, 4, 15, 0},  {10, 640, 350, 80, 25, 14, 2, 3, 0},
        {11, 640, 480, 80, 30, 16, 1, 1, 0}, {12, 640, 480, 80, 30, 16, 4, 15, 0}, {13, 320, 200, 40, 25, 8, 8, 15, 0},
        {0, 80, 25, 80, 25, 16, 16, 7, 0},
    };
    for (const ModeRow& row : rows) {
        // Every row rebuilds the screen and passes through mode 9 first, so the mode under test,
        // mode 0 included, is reached from an ordinary graphics screen rather than the start-up
        // one.
        screen_fresh();
        screen_set_mode(9, 0, 0, screen_mode_given);  // leave the start-up screen first
        screen_set_mode(row.mode, 0, 0, screen_mode_given);
        ASSERT_EQ(take_error(), 0u) << row.mode;
        const ImageRecord& r = dest();
        EXPECT_EQ(r.mode, row.mode);
        EXPECT_EQ(r.width, row.width) << row.mode;
        EXPECT_EQ(r.height, row.height) << row.mode;
        EXPECT_EQ(image_columns(r), row.columns) << row.mode;
        EXPECT_EQ(image_rows(r), row.rows) << row.mode;
        EXPECT_EQ(r.font, row.font) << row.mode;
        EXPECT_EQ(r.bits_per_pixel, row.bits) << row.mode;
        // The mask is one less than two to the depth; for example, mode 1 at 2 bits expects 3.
        EXPECT_EQ(r.colour_mask, (1u << row.bits) - 1) << row.mode;
        EXPECT_EQ(r.foreground, row.foreground) << row.mode;
        EXPECT_EQ(r.background, row.background) << row.mode;
        EXPECT_EQ(r.print_top, 1) << row.mode;
        EXPECT_EQ(r.print_bottom, row.rows - 1) << row.mode;
        EXPECT_TRUE(r.flags & image_is_page) << row.mode;
        EXPECT_EQ(image_display(), &r) << row.mode;
        EXPECT_EQ(image_source(), &r) << row.mode;
        // Only graphics modes set the graphics cursor, view and window from the pixel size; for
        // mode 1 the cursor x is 320 / 2 = 160 and the window's bottom is 199.
        if (row.mode != 0) {
            EXPECT_EQ(r.graphics_x, row.width / 2.0f);
            EXPECT_EQ(r.view_x2, row.width - 1);
            EXPECT_EQ(r.window_y2, float(row.height - 1));
            EXPECT_EQ(r.window_scale_x, 1.0f);
        }
    }
}

TEST_F(ScreenMode, PalettesAfterCreation) {
    // Rebuilds the screen in one mode and hands back that page's palette pointer, which the caller
    // reads before the next call rebuilds it again.
    auto palette_of = [](int32_t mode) {
        screen_fresh();
        screen_set_mode(mode, 0, 0, screen_mode_given);
        return dest().palette;
    };
    const uint32_t* p = palette_of(1);
    // Mode 1 fills entries 1 to 3 from master entries 3, 5 and 7.
    EXPECT_EQ(p[1], MasterPalette[3]);
    EXPECT_EQ(p[2], MasterPalette[5]);
    EXPECT_EQ(p[3], MasterPalette[7]);
    EXPECT_EQ(p[4], 0u);  // entries not named stay as they were
    // The two one-bit modes hold plain black and white with a zero top byte.
    for (int32_t mode : {2, 11}) {
        p = palette_of(mode);
        EXPECT_EQ(p[0], 0x00000000u) << mode;
        EXPECT_EQ(p[1], 0x00FFFFFFu) << mode;
    }
    // Mode 9's entries carry 0xFF in the top byte, and entry 16, past its 16 colours, stays zero.
    p = palette_of(9);
    EXPECT_EQ(p[6], 0xFFAA5500u);
    EXPECT_EQ(p[8], 0xFF555555u);
    EXPECT_EQ(p[16], 0u);
    // Mode 10's entries 4 to 7 hold the small values 0, 4, 6 and 8.
    p = palette_of(10);
    EXPECT_EQ(p[4], 0u);
    EXPECT_EQ(p[5], 4u);
    EXPECT_EQ(p[6], 6u);
    EXPECT_EQ(p[7], 8u);
    p = palette_of(13);
    EXPECT_EQ(memcmp(p, MasterPalette, sizeof MasterPalette), 0);
    // These modes copy only the first 16 master entries (16 x 4 bytes), leaving entry 16 at zero;
    // mode 13 copies the whole table.
    for (int32_t mode : {7, 8, 12, 0}) {
        p = palette_of(mode);
        EXPECT_EQ(memcmp(p, MasterPalette, 16 * 4), 0) << mode;
        EXPECT_EQ(p[16], 0u) << mode;
    }
}

TEST_F(ScreenMode, StartupScreenIsEightTextPagesInTextMemory) {
    const ImageRecord& r = dest();
    EXPECT_TRUE(r.is_text);
    EXPECT_EQ(r.width, 80);
    EXPECT_EQ(r.height, 25);
    EXPECT_EQ(r.font, 16);
    EXPECT_EQ(r.print_bottom, 24);
    // The start-up text cells sit at offset 0xB8000 of emulated memory, two bytes per cell.
    EXPECT_EQ(r.pixels, emulated_memory() + 0xB8000);
    EXPECT_TRUE(screen_first_screen());
    EXPECT_EQ(screen_page_count(), 8u);
    for (int p = 0; p < 8; ++p) {
        const ImageRecord* page = image_record(screen_page_number(p));
        ASSERT_NE(page, nullptr);
        // Pages follow each other 4096 bytes apart, so 80 x 25 cells of 2 bytes (4000 bytes) each
        // take a 4096-byte slot.
        EXPECT_EQ(page->pixels, emulated_memory() + 0xB8000 + p * 4096) << p;
        // Pages borrow their cells from emulated memory, so they do not own their pixels, but each
        // owns its palette.
        EXPECT_FALSE(page->flags & image_owns_pixels);
        EXPECT_TRUE(page->flags & image_owns_palette);
    }
    // Then the two 32-bit start-up images take the next numbers.
    const ImageRecord& small = *image_record(screen_page_number(7) + 1);
    const ImageRecord& large = *image_record(screen_page_number(7) + 2);
    EXPECT_EQ(small.mode, 32);
    EXPECT_EQ(small.width, 16);
    EXPECT_EQ(large.width, 32);
    EXPECT_EQ(large.height, 32);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(large.pixels)[0] >> 24, 0xFFu);
    // The loop covers 65536 bytes, twice the eight 4096-byte pages, checking that every even byte
    // holds 0x20 and every odd byte holds 0x07.
    for (int i = 0; i < 65536; i += 2) {
        ASSERT_EQ(emulated_memory()[0xB8000 + i], 0x20);
        ASSERT_EQ(emulated_memory()[0xB8000 + i + 1], 0x07);
    }
}

TEST_F(ScreenMode, TextPageSizesFollowTheGrid) {
    struct Case {
        int32_t columns, rows, font;
        uint32_t page_bytes;
    };
    // For 25-row grids the expected stride (2048, 4096) is a little above the cell bytes (2000,
    // 4000); other grids expect exactly columns x rows x 2, e.g. 80 x 43 x 2 = 6880.
    for (const Case& c :
         {Case{40, 25, 17, 2048}, Case{80, 50, 8, 8000}, Case{80, 43, 14, 6880}, Case{40, 50, 9, 4000}}) {
        screen_fresh();
        screen_set_text_size(0, c.columns, c.rows, text_size_columns_given | text_size_rows_given);
        ASSERT_EQ(take_error(), 0u);
        EXPECT_EQ(dest().font, c.font) << c.columns << "x" << c.rows;
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(image_record(screen_page_number(p))->pixels, emulated_memory() + 0xB8000 + p * c.page_bytes);
    }
}

TEST_F(ScreenMode, SelectingModeNineAgainChangesNothing) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    EXPECT_FALSE(screen_first_screen());
    ImageRecord* first = image_destination();
    first->pixels[5] = 9;
    first->cursor_row = 7;
    // Setting previous_frame_valid, a pixel and the cursor row lets the test detect a rebuild: a
    // repeated mode 9 must leave all three as set.
    previous_frame_valid.store(1);
    screen_set_mode(9, 0, 0, screen_mode_given);
    EXPECT_EQ(image_destination(), first);
    EXPECT_EQ(first->pixels[5], 9);
    EXPECT_EQ(first->cursor_row, 7);
    EXPECT_EQ(previous_frame_valid.load(), 1);
}

// Mode 9 is 350 pixels high; with font 8 it fits 43 rows (43 x 8 = 344), matching the 80 x 43 text
// screen, so print_bottom is 42.
TEST_F(ScreenMode, ModeNineAfterAFortyThreeRowTextScreenTakesFontEight) {
    screen_set_text_size(0, 80, 43, text_size_columns_given | text_size_rows_given);
    screen_set_mode(9, 0, 0, screen_mode_given);
    EXPECT_EQ(dest().font, 8);
    EXPECT_EQ(image_rows(dest()), 43);
    EXPECT_EQ(dest().print_bottom, 42);
    // ... and back to text keeps 80 x 43.
    screen_set_mode(0, 0, 0, screen_mode_given);
    EXPECT_EQ(dest().height, 43);
    EXPECT_EQ(dest().font, 8);
}

TEST_F(ScreenMode, ModesThatDoNotExistLeaveTheScreen) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord* before = image_destination();
    // Each of these numbers raises error 5 and leaves the mode 9 screen and its record in place.
    for (int32_t mode : {3, 4, 5, 6, 14, 31, 32, 256}) {
        screen_set_mode(mode, 0, 0, screen_mode_given);
        EXPECT_EQ(take_error(), 5u) << mode;
        EXPECT_EQ(image_destination(), before);
        EXPECT_EQ(before->mode, 9);
    }
    // A negative active page or visual page also raises 5, while mode -999 raises 258.
    screen_set_mode(9, -1, 0, screen_mode_given | screen_active_given);
    EXPECT_EQ(take_error(), 5u);
    screen_set_mode(0, 0, -2, screen_visual_given);
    EXPECT_EQ(take_error(), 5u);
    screen_set_mode(-999, 0, 0, screen_mode_given);
    EXPECT_EQ(take_error(), 258u);
    // A pending error makes the call do nothing at all.
    error_raise(7);
    screen_set_mode(13, 0, 0, screen_mode_given);
    EXPECT_EQ(image_destination(), before);
}

TEST_F(ScreenMode, CreatedPagesShareTheFirstPagesPalette) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    // Asking for page 3 creates it on demand. The count becomes 4, yet page 1 still has number 0,
    // so the pages between are not created.
    const int32_t page3 = screen_page_get(3);
    ASSERT_NE(page3, 0);
    const ImageRecord& p3 = *image_record(page3);
    EXPECT_EQ(screen_page_count(), 4u);
    EXPECT_EQ(screen_page_number(1), 0);
    EXPECT_EQ(p3.width, 640);
    EXPECT_EQ(p3.mode, 9);
    EXPECT_EQ(p3.font, 14);
    EXPECT_TRUE(p3.flags & image_is_page);
    EXPECT_FALSE(p3.flags & image_owns_palette);
    // Page 3 does not own its palette, so an entry set through the screen palette is seen through
    // p3.
    palette_set_entry(2, 0xFF123456, 0, true);
    EXPECT_EQ(p3.palette[2], 0xFF123456u);
    EXPECT_EQ(screen_page_get(3), page3);
}

TEST_F(ScreenMode, ActivePageResetsColoursAndWindowAndTakesOverGraphicsState) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& p0 = dest();
    p0.graphics_x = 12.5f;
    p0.view_x1 = 3;
    p0.draw_scale = 2;
    // Without screen_mode_given the mode argument is ignored; only the active and visual pages
    // change.
    screen_set_mode(0, 2, 0, screen_active_given | screen_visual_given);
    ASSERT_EQ(take_error(), 0u);
    ImageRecord& p2 = dest();
    EXPECT_NE(&p2, &p0);
    EXPECT_EQ(image_source(), &p2);
    EXPECT_EQ(image_display(), &p0);  // visual page 0 given explicitly
    // The new active page takes over the graphics cursor, view and draw scale of the page it
    // replaces.
    EXPECT_EQ(p2.graphics_x, 12.5f);
    EXPECT_EQ(p2.view_x1, 3);
    EXPECT_EQ(p2.draw_scale, 2.0);
    EXPECT_EQ(screen_last_active_page(), 2);

    p2.foreground = 4;
    p2.background = 2;
    p2.print_top = 5;
    p2.print_bottom = 6;
    p2.cursor_row = 20;
    // Making page 2 visible resets its colours and print window to the defaults for 25 rows
    // (foreground 15, rows 1 to 24). The cursor row 20 lies inside that window, so it stays.
    screen_set_mode(0, 0, 2, screen_visual_given);  // only the visual page changes
    EXPECT_EQ(image_display(), &p2);
    EXPECT_EQ(p2.foreground, 15);
    EXPECT_EQ(p2.background, 0u);
    EXPECT_EQ(p2.print_top, 1);
    EXPECT_EQ(p2.print_bottom, 24);
    EXPECT_EQ(p2.cursor_row, 20);  // inside the full window, kept
}

TEST_F(ScreenMode, AnImageHandedOverBecomesTheScreenAndLaterAnOrdinaryImage) {
    // image_new returns a negative handle below -1; its record number is -handle.
    const int32_t handle = image_new(100, 50, 13, true);
    ASSERT_LT(handle, -1);
    screen_set_mode(handle, 0, 0, screen_mode_given);
    ASSERT_EQ(take_error(), 0u);
    EXPECT_TRUE(screen_is_image());
    EXPECT_EQ(image_destination_number(), -handle);
    EXPECT_TRUE(image_record(-handle)->flags & image_is_page);
    // Leaving the handed-over screen returns the image as an ordinary one: still in use and no
    // longer a page, so freeing it raises no error.
    screen_set_mode(9, 0, 0, screen_mode_given);
    EXPECT_FALSE(screen_is_image());
    const ImageRecord& image = *image_record(-handle);
    EXPECT_TRUE(image.in_use);
    EXPECT_FALSE(image.flags & image_is_page);
    image_free(handle, true);
    EXPECT_EQ(take_error(), 0u);
}

// A later page of the screen is released with the old screen, so it cannot
// be handed over as the new one.
TEST_F(ScreenMode, APageOfTheScreenCannotBeHandedOver) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    const int32_t page1 = screen_page_get(1);
    // A negative mode is taken as an image handle; a page of the current screen is refused with
    // error 5 and stays in use.
    screen_set_mode(-page1, 0, 0, screen_mode_given);
    EXPECT_EQ(take_error(), 5u);
    EXPECT_TRUE(image_record(page1)->in_use);
    EXPECT_EQ(dest().mode, 9);
}

TEST_F(ScreenMode, ModeThirteenLivesInEmulatedMemory) {
    // Filling 64000 bytes (320 x 200) at 0xA0000 with a non-zero byte shows that selecting mode 13
    // clears its memory down to the last byte, 63999.
    memset(emulated_memory() + 0xA0000, 0x5A, 64000);
    screen_set_mode(13, 0, 0, screen_mode_given);
    EXPECT_EQ(dest().pixels, emulated_memory() + 0xA0000);
    EXPECT_EQ(emulated_memory()[0xA0000 + 63999], 0);
    EXPECT_FALSE(dest().flags & image_owns_pixels);
}

TEST_F(ScreenMode, DestinationAndSourceSelection) {
    const int32_t handle = image_new(8, 8, 13, true);
    image_set_destination(handle);
    image_set_source(handle);
    EXPECT_EQ(image_get_destination(), handle);
    EXPECT_EQ(image_get_source(), handle);
    // Selecting page 5 as destination creates it and leaves the source where it was.
    image_set_destination(5);  // a page, made on first use
    EXPECT_EQ(image_destination_number(), screen_page_number(5));
    EXPECT_EQ(image_get_source(), handle);
    // Handle - 1 is not an allocated image, so it raises 258 and the source keeps the old handle.
    image_set_source(handle - 1);
    EXPECT_EQ(take_error(), 258u);
    EXPECT_EQ(image_get_source(), handle);
}

}  // namespace

namespace {

// A stand-in for the frame producer on its own thread: it answers a pause
// request and counts the pauses it saw, checking that the screen is only
// replaced while it holds still.
class PauseHandshake : public ScreenTest {
protected:
    // Turning on auto_display and threads_started makes a screen replacement request a pause;
    // auto_display is saved so TearDown can restore it.
    void SetUp() override {
        ScreenTest::SetUp();
        saved_auto_display = auto_display.load();
        auto_display.store(1);
        runtime_flags.threads_started.store(1);
        producer = std::thread([this] {
            while (!stop.load()) {
                // Pause word protocol as this loop answers it: 1 means requested, 2 means the
                // producer holds still; each answer counts one pause.
                if (producer_pause.load() == 1) {
                    producer_pause.store(2);
                    pauses.fetch_add(1);
                    // While paused the display record may be replaced; the
                    // producer touches nothing until the word leaves 2. A
                    // quick second request may turn it straight to 1, which
                    // the loop answers again.
                    while (producer_pause.load() == 2) std::this_thread::yield();
                }
                std::this_thread::yield();
            }
        });
    }
    // The producer is stopped and joined before the flags are cleared, so it never sees a
    // half-restored state.
    void TearDown() override {
        stop.store(true);
        producer.join();
        runtime_flags.threads_started.store(0);
        auto_display.store(saved_auto_display);
        ScreenTest::TearDown();
    }
    std::thread producer;
    std::atomic<bool> stop{false};
    std::atomic<int> pauses{0};
    int32_t saved_auto_display = 0;
};

TEST_F(PauseHandshake, ANewScreenPausesTheProducerAndPageChangesDoNot) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    // Leaving the start-up screen is one new screen, hence one pause, and the word is back at 0
    // afterwards.
    EXPECT_EQ(pauses.load(), 1);
    EXPECT_EQ(producer_pause.load(), 0);
    screen_set_mode(9, 0, 0, screen_mode_given);  // nothing changes
    // A repeated mode 9 and a change of active and visual pages reuse the screen, so the count
    // stays at 1.
    screen_set_mode(0, 1, 1, screen_active_given | screen_visual_given);
    EXPECT_EQ(pauses.load(), 1);
    EXPECT_EQ(image_display_number(), screen_page_number(1));
    screen_set_mode(0, 0, 0, screen_mode_given);
    EXPECT_EQ(pauses.load(), 2);
    // Changing a text screen's font replaces the screen and counts a third pause.
    font_set(8, 0, false);  // a text screen's font
    EXPECT_EQ(pauses.load(), 3);
}

}  // namespace

namespace {

// With the main loop shut down nobody answers a pause request; the program
// thread must park rather than wait for ever, or the shutdown waits on it.
TEST_F(ScreenTest, APauseRequestDuringShutdownParksTheProgramThread) {
    const int32_t saved_auto_display = auto_display.load();
    auto_display.store(1);
    runtime_flags.threads_started.store(1);
    // With stop requested nothing answers the pause, so the switch must park rather than wait.
    runtime_flags.stop_requested.store(1);
    std::thread program([] { screen_set_mode(9, 0, 0, screen_mode_given); });
    // The thread is detached because a parked thread may never return for a join.
    program.detach();
    // Polls bit 0 of threads_ended for up to 1000 x 2 ms = 2 seconds.
    for (int i = 0; i < 1000 && (runtime_flags.threads_ended.load() & 1) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(runtime_flags.threads_ended.load() & 1, 1u);
    EXPECT_EQ(producer_pause.load(), 0);
    // All shared flags are put back so later tests see no thread or shutdown state.
    runtime_flags.stop_requested.store(0);
    runtime_flags.threads_ended.store(0);
    runtime_flags.threads_started.store(0);
    auto_display.store(saved_auto_display);
}

}  // namespace
