// The window sizes the settings give, the pixel aspect a 4:3 screenshot
// carries, and the text a copied text screen becomes.
#include <gtest/gtest.h>

#include "runtime/display/screen_capture.h"
#include "runtime/display/window_scale.h"

namespace {

struct WindowSizeCase {
    int32_t frame_w, frame_h;
    int32_t scale;  // 0 auto
    bool aspect_4_3;
    int32_t work_w, work_h;
    int32_t want_w, want_h;
};

const WindowSizeCase window_size_cases[] = {
    {640, 350, 1, false, 1920, 1080, 640, 350},
    {640, 350, 0, false, 1920, 1080, 1280, 700},   // 80 %: 1536 x 864
    {640, 350, 0, false, 3840, 2160, 2560, 1400},
    {640, 350, 2, true, 1920, 1080, 1280, 960},
    {640, 350, 0, true, 1920, 1080, 640, 480},     // 864 / 480: only once
    {320, 200, 2, true, 1920, 1080, 640, 480},
    {640, 200, 1, true, 1920, 1080, 640, 480},
    {640, 480, 2, true, 1920, 1080, 1280, 960},    // already 4:3
    {320, 240, 3, true, 1920, 1080, 960, 720},
    {800, 600, 0, false, 640, 480, 800, 600},      // larger than the monitor: still 1
    {100, 100, 2, true, 1920, 1080, 200, 200},     // not an old screen: square pixels
};

TEST(WindowScale, SizesFromTheSettings) {
    for (const WindowSizeCase& c : window_size_cases) {
        DisplaySettings s;
        s.scale = c.scale;
        s.aspect_4_3 = c.aspect_4_3;
        const PixelSize got = window_size_for(c.frame_w, c.frame_h, s, {c.work_w, c.work_h});
        const PixelSize want{c.want_w, c.want_h};
        EXPECT_EQ(got, want) << c.frame_w << "x" << c.frame_h << " scale " << c.scale << " 4:3 " << c.aspect_4_3
                             << " on " << c.work_w << "x" << c.work_h << ": " << got.width << "x" << got.height;
    }
}

TEST(WindowScale, PixelAspectOfA43Screenshot) {
    uint32_t x = 0, y = 0;
    frame_pixel_aspect(640, 350, true, x, y);
    EXPECT_EQ(x * 35, y * 48);
    EXPECT_EQ(x, 48u);
    frame_pixel_aspect(320, 200, true, x, y);
    EXPECT_EQ(x, 6u);  // 240 : 200
    EXPECT_EQ(y, 5u);
    frame_pixel_aspect(640, 350, false, x, y);
    EXPECT_EQ(x + y, 0u);
    frame_pixel_aspect(640, 480, true, x, y);
    EXPECT_EQ(x + y, 0u);
}

TEST(ScreenCapture, TextScreenBecomesUtf8Rows) {
    // Three columns, three rows: box corners, an accented letter with a
    // trailing space and an empty cell, and an empty row.
    const uint16_t cells[] = {0x07C9, 0x07CD, 0x07BB, 0x0782, 0x0720, 0x0700, 0x0720, 0x0720, 0x0720};
    EXPECT_EQ(screen_text_utf8(cells, 3, 3), "╔═╗\né\n\n");
    const uint16_t pictures[] = {0x0701, 0x0703, 0x077F, 0x07FB};
    EXPECT_EQ(screen_text_utf8(pictures, 4, 1), "☺♥⌂√\n");
}

TEST(ScreenCapture, FileNamesCountOnWithinTheSecond) {
    const int64_t at = 1700049600123;
    const std::string first = screenshot_file_name("v3900", at, 0);
    const std::string second = screenshot_file_name("v3900", at, 1);
    ASSERT_EQ(first.size(), std::string("v3900-20231115-120000-123.png").size()) << first;
    EXPECT_EQ(first.rfind("v3900-20231115-", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 8), "-123.png");
    EXPECT_EQ(second.substr(0, second.size() - 8), first.substr(0, first.size() - 8));
    EXPECT_EQ(second.substr(second.size() - 8), "-124.png");
}

}  // namespace
