/*
 * Checks pixel drawing on the 640x350 one-byte-per-pixel destination of screen mode 9, and on
 * small 32-bit images. Drawing calls take float coordinates. These are passed through the viewport
 * or window transform and rounded half to even, then clipped to both the view and the image; the
 * graphics cursor moves whether or not anything was drawn. On 32-bit images each write blends by
 * the colour's alpha through MixTable and AlphaTable. Those tables are built lazily by the first
 * write that needs them, which a death test checks in a fresh process.
 */
#include "screen_fixture.h"

#include <unistd.h>

namespace {

class Pixels : public ScreenTest {
protected:
    // Every test starts from mode 9; the tests index its pixels as y * 640 + x.
    void SetUp() override {
        ScreenTest::SetUp();
        screen_set_mode(9, 0, 0, screen_mode_given);
    }
    // A 32-bit image made the destination and source.
    ImageRecord& image32(int w = 4, int h = 3) {
        // The image becomes both destination and source, so pixel_write and pixel_read act on it.
        const int32_t handle = image_new(w, h, 32, true);
        image_set_destination(handle);
        image_set_source(handle);
        return dest();
    }
};

TEST_F(Pixels, PixelSetStoresTheMaskedColourAndMovesTheCursor) {
    // Colour 19 is stored masked as 3, while draw_colour keeps the unmasked 19.
    pixel_set(10, 20, 19, pixel_colour_given);
    EXPECT_EQ(dest().pixels[10 + 20 * 640], 3);
    EXPECT_EQ(dest().graphics_x, 10.0f);
    EXPECT_EQ(dest().graphics_y, 20.0f);
    EXPECT_EQ(dest().draw_colour, 19u);
    EXPECT_EQ(pixel_read(10, 20), 3u);

    dest().foreground = 6;
    // The relative flag offsets from the graphics cursor left at (10, 20), giving (11, 21).
    pixel_set(1, 1, 0, pixel_relative_given);  // no colour: the foreground
    EXPECT_EQ(pixel(dest(), 11, 21), 6);
    dest().background = 5;
    // With no colour given, pixel_reset uses the background and records it as draw_colour.
    pixel_reset(2, 2, 0, 0);  // no colour: the background
    EXPECT_EQ(pixel(dest(), 2, 2), 5);
    EXPECT_EQ(dest().draw_colour, 5u);
}

TEST_F(Pixels, CoordinatesRoundHalfToEvenAndClipToTheImage) {
    struct Case {
        float x, y;
        int drawn_x;  // -1: nothing drawn
    };
    // Rounding is half to even: 2.5 gives 2, 3.5 gives 4, 638.5 gives 638, and 639.5 gives 640,
    // which is clipped. -0.4 rounds to 0 and is drawn; -0.6 rounds to -1 and is clipped. Values of
    // ±1e30 are clipped without wrapping into the image.
    const Case cases[] = {
        {639.5f, 0, -1}, {638.5f, 0, 638}, {-0.4f, 0, 0},  {-0.6f, 0, -1},  {2.5f, 0, 2},
        {3.5f, 0, 4},    {0, 349.5f, -1},  {1e30f, 0, -1}, {-1e30f, 0, -1}, {639.4f, 0, 639},
    };
    for (const Case& c : cases) {
        memset(dest().pixels, 0, 640 * 350);
        pixel_set(c.x, c.y, 1, pixel_colour_given);
        int found = -1, count = 0;
        for (int i = 0; i < 640 * 350; ++i)
            if (dest().pixels[i]) found = i, ++count;
        if (c.drawn_x < 0) {
            EXPECT_EQ(count, 0) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(count, 1) << c.x;
            EXPECT_EQ(found, c.drawn_x) << c.x;
        }
        EXPECT_EQ(dest().graphics_x, c.x);  // the cursor moves even when nothing is drawn
    }
    pixel_set(100, 100, 2, pixel_colour_given);
    // Relative to the cursor left at (100, 100), the pixel lands at (101, 101).
    pixel_set(1, 1, 4, pixel_colour_given | pixel_relative_given);
    EXPECT_EQ(pixel(dest(), 101, 101), 4);
}

TEST_F(Pixels, TextDestinationIsMisuse) {
    screen_set_mode(0, 0, 0, screen_mode_given);
    const float x = dest().graphics_x;
    // Each pixel call on a text destination raises error 5 and leaves the graphics cursor where it
    // was.
    pixel_set(3, 3, 1, pixel_colour_given);
    EXPECT_EQ(take_error(), 5u);
    pixel_reset(3, 3, 1, pixel_colour_given);
    EXPECT_EQ(take_error(), 5u);
    EXPECT_EQ(dest().graphics_x, x);
}

TEST_F(Pixels, ViewportAndWindowTransform) {
    ImageRecord& r = dest();
    // In mode 1 the view origin is added and the view rectangle clips: (0, 0) goes to (10, 10),
    // (10, 10) to (20, 20), and (11, 0) to x 21, which lies past view_x2 = 20.
    r.coordinate_mode = 1;
    r.view_x1 = 10, r.view_y1 = 10, r.view_x2 = 20, r.view_y2 = 20;
    r.view_origin_x = 10, r.view_origin_y = 10;
    pixel_set(0, 0, 1, pixel_colour_given);
    pixel_set(10, 10, 2, pixel_colour_given);
    pixel_set(11, 0, 3, pixel_colour_given);  // x 21: outside
    EXPECT_EQ(pixel(r, 10, 10), 1);
    EXPECT_EQ(pixel(r, 20, 20), 2);
    EXPECT_EQ(pixel(r, 21, 10), 0);

    r.coordinate_mode = 2;
    r.window_scale_x = 2, r.window_scale_y = 0.5f, r.window_offset_x = 1, r.window_offset_y = 0;
    // The view origin of 10 is then added, giving (17, 14).
    pixel_set(3, 9, 5, pixel_colour_given);  // (3*2+1, 4.5 -> 4) + origin
    EXPECT_EQ(pixel(r, 17, 14), 5);

    // A viewport reaching past the image (as a restored file may give) never
    // lets a write leave the storage.
    r.coordinate_mode = 1;
    r.view_x1 = -100, r.view_y1 = -100, r.view_x2 = 5000, r.view_y2 = 5000;
    r.view_origin_x = r.view_origin_y = 0;
    // Both pixels fall inside the view but outside the image, and are dropped; the fill is clipped
    // to the image, so it still reaches both corners.
    pixel_set(700, 10, 1, pixel_colour_given);
    pixel_set(-3, 10, 1, pixel_colour_given);
    rect_fill_view(-50, -50, 900, 900, 7);
    EXPECT_EQ(pixel(r, 0, 0), 7);
    EXPECT_EQ(pixel(r, 639, 349), 7);
}

TEST_F(Pixels, BlendTablesHoldTheirDefinedValues) {
    blend_tables_build();
    // MixTable is indexed as alpha, foreground, background and AlphaTable as the two alphas; in
    // these cases alpha 0 gives the background and alpha 255 the foreground.
    auto mix = [](int a, int f, int b) { return MixTable[a * 65536 + f * 256 + b]; };
    auto alpha = [](int a1, int a2) { return AlphaTable[a1 * 256 + a2]; };
    struct MixCase {
        int a, f, b, value;
    };
    for (const MixCase& c : {MixCase{0, 200, 50, 50}, MixCase{255, 200, 50, 200}, MixCase{127, 255, 0, 127},
                             MixCase{128, 255, 0, 128}, MixCase{128, 0, 255, 127}, MixCase{51, 200, 100, 120},
                             MixCase{64, 10, 250, 190}, MixCase{127, 0, 1, 1}, MixCase{254, 0, 255, 1}})
        EXPECT_EQ(mix(c.a, c.f, c.b), c.value) << c.a << " " << c.f << " " << c.b;
    struct AlphaCase {
        int a1, a2, value;
    };
    for (const AlphaCase& c :
         {AlphaCase{0, 0, 0}, AlphaCase{0, 77, 77}, AlphaCase{255, 3, 255}, AlphaCase{127, 127, 191},
          AlphaCase{128, 128, 192}, AlphaCase{100, 200, 222}, AlphaCase{128, 0, 128}})
        EXPECT_EQ(alpha(c.a1, c.a2), c.value) << c.a1 << " " << c.a2;
    // AlphaTable gives the same value for (a1, a2) and (a2, a1) over the whole table.
    for (int a1 = 0; a1 < 256; ++a1)
        for (int a2 = 0; a2 < a1; ++a2) ASSERT_EQ(alpha(a1, a2), alpha(a2, a1)) << a1 << " " << a2;
}

TEST_F(Pixels, ThirtyTwoBitDrawingBlendsByAlpha) {
    ImageRecord& r = image32();
    struct Case {
        uint32_t under, colour, result;
    };
    const Case cases[] = {
        {0xFF0000FF, 0x00FFFFFF, 0xFF0000FF},  // alpha 0: nothing
        {0xFF0000FF, 0xFF123456, 0xFF123456},  // alpha 255: stored
        {0xFF0000FF, 0x80FF0000, 0xFF7F007F},  // half: average, low bits dropped
        {0x00000000, 0x7F030507, 0x7F010203},  // half over transparent black
        {0x40102030, 0x33C86432, 0x66352E30},  // table blend, alpha 0x33 over 0x40
    };
    for (const Case& c : cases) {
        reinterpret_cast<uint32_t*>(r.pixels)[0] = c.under;
        pixel_write(0, 0, c.colour);
        EXPECT_EQ(pixel_read(0, 0), c.result) << std::hex << c.colour;
    }
    r.no_blend = 1;
    // With no_blend set, the colour is stored as given, even at alpha 0.
    pixel_write(1, 0, 0x00ABCDEF);
    EXPECT_EQ(pixel32(r, 1, 0), 0x00ABCDEFu);
}

// Start-up and 32-bit images that are only stored to leave the 16 MB alone;
// the first pixel that blends builds them. In a fresh process, since any
// earlier test may have built them already.
TEST(PixelsDeath, BlendTablesWaitForTheFirstBlendedPixel) {
    // The threadsafe style runs the death-test child by re-executing the binary, so the tables
    // start unbuilt.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Fills and writes at alpha 255 or 0 must leave the tables unbuilt, or the child exits with 1.
    // The first partial-alpha write must build them and blend to 0xFF2814D6 over opaque blue, or
    // it exits with 2.
    EXPECT_EXIT(
        {
            screen_fresh();  // start-up's own two 32-bit images among it
            const int32_t handle = image_new(4, 3, 32, true);
            image_set_destination(handle);
            image_set_source(handle);
            rect_fill(0, 0, 3, 2, 0xFF0000FF);
            pixel_write(1, 0, 0xFF123456);
            pixel_write(2, 0, 0x00ABCDEF);
            if (blend_tables_ready.load() || MixTable) _exit(1);
            pixel_write(0, 0, 0x33C86432);  // a table blend: alpha 0x33
            if (!blend_tables_ready.load() || pixel_read(0, 0) != 0xFF2814D6) _exit(2);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Pixels, RectangleFills) {
    // Both corners are inclusive, so (2, 3) to (4, 5) covers 3 × 3 = 9 pixels, each holding 0x1C
    // masked to 0xC.
    rect_fill(2, 3, 4, 5, 0x1C);
    int count = 0;
    for (int i = 0; i < 640 * 350; ++i) count += dest().pixels[i] != 0;
    EXPECT_EQ(count, 9);
    EXPECT_EQ(pixel(dest(), 2, 3), 0xC);
    EXPECT_EQ(pixel(dest(), 4, 5), 0xC);
    EXPECT_EQ(pixel(dest(), 5, 5), 0);

    // The corners are sorted and rounded half to even: 10.6 gives 11 and 18.5 gives 18, so the
    // fill covers x 8 to 11 and y 18 to 20.
    rect_fill_view(10.6f, 20, 8, 18.5f, 2);  // corners out of order, rounded
    EXPECT_EQ(pixel(dest(), 8, 18), 2);
    EXPECT_EQ(pixel(dest(), 11, 20), 2);
    EXPECT_EQ(pixel(dest(), 12, 20), 0);
    EXPECT_EQ(pixel(dest(), 8, 21), 0);

    ImageRecord& r = image32();
    rect_fill(0, 0, 3, 2, 0xFF0000FF);
    // Rectangle fills blend each pixel as pixel_write does: half red over opaque blue gives
    // 0xFF7F007F, and only the filled pixels change.
    rect_fill(1, 1, 2, 1, 0x80FF0000);
    EXPECT_EQ(pixel32(r, 1, 1), 0xFF7F007Fu);
    EXPECT_EQ(pixel32(r, 0, 1), 0xFF0000FFu);
    rect_fill(0, 0, 3, 2, 0x00FFFFFF);
    EXPECT_EQ(pixel32(r, 0, 0), 0xFF0000FFu);
    r.no_blend = 1;
    // An alpha-0 fill leaves the pixels alone unless no_blend is set, in which case the colour is
    // stored as given.
    rect_fill(0, 0, 0, 0, 0x00FFFFFF);
    EXPECT_EQ(pixel32(r, 0, 0), 0x00FFFFFFu);
}

}  // namespace
