// The renderer's arithmetic and bookkeeping that need no window: viewports,
// texture coordinates, padding, hardware-image records and the command queue.
#include "display_fixture.h"

#include "runtime/core/handle_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct ViewCase {
    const char* what;
    int mode;
    bool smooth;
    int ww, wh, fw, fh;
    ViewportMapping want;
};

TEST(Viewport, ComputeForEveryWindowMode) {
    const ViewCase cases[] = {
        {"windowed at frame size", 0, false, 640, 350, 640, 350, {0, 0, 639, 349, 1, 1, 0, false}},
        {"full screen at frame size: identity, never smooth",
         1,
         true,
         640,
         350,
         640,
         350,
         {0, 0, 639, 349, 1, 1, 0, false}},
        {"windowed, larger window: one to one at the top left",
         0,
         false,
         640,
         400,
         640,
         350,
         {0, 0, 639, 349, 1, 1, 0, false}},
        {"stretched", 1, true, 1920, 1080, 640, 350, {0, 0, 1919, 1079, 3, 1080.0f / 350, 0, true}},
        {"aspect kept, bars top and bottom",
         2,
         false,
         1920,
         1080,
         640,
         350,
         {0, 16, 1919, 1064, 3, 1049.0f / 350, 2, false}},
        {"aspect kept, bars left and right", 2, true, 1920, 1080, 640, 400, {96, 0, 1823, 1079, 2.7f, 2.7f, 1, true}},
        {"aspect kept, equal aspects: whole window", 2, false, 1280, 700, 640, 350, {0, 0, 1279, 699, 2, 2, 0, false}},
    };
    for (const ViewCase& c : cases) {
        const ViewportMapping m = viewport_compute(c.mode, c.smooth, c.ww, c.wh, c.fw, c.fh);
        EXPECT_EQ(m.x0, c.want.x0) << c.what;
        EXPECT_EQ(m.y0, c.want.y0) << c.what;
        EXPECT_EQ(m.x1, c.want.x1) << c.what;
        EXPECT_EQ(m.y1, c.want.y1) << c.what;
        EXPECT_FLOAT_EQ(m.sx, c.want.sx) << c.what;
        EXPECT_FLOAT_EQ(m.sy, c.want.sy) << c.what;
        EXPECT_EQ(m.bars, c.want.bars) << c.what;
        EXPECT_EQ(m.smooth, c.want.smooth) << c.what;
    }
}

TEST(Viewport, MapRectRoundsToEvenAndCoversWholePixels) {
    const ViewportMapping keep = viewport_compute(2, false, 1920, 1080, 640, 350);
    ViewportMapping half{};
    half.x0 = 10;
    half.sx = half.sy = 1.5f;
    struct Case {
        const char* what;
        const ViewportMapping& m;
        int x0, y0, x1, y1;
        ViewportRect want;
    };
    const Case cases[] = {
        {"whole frame, aspect kept", keep, 0, 0, 639, 349, {0, 16, 1919, 1064}},
        {"one pixel, aspect kept", keep, 10, 20, 10, 20, {30, 76, 32, 78}},
        {"1.5 rounds to 2", half, 1, 1, 1, 1, {12, 2, 13, 3}},
        {"4.5 rounds to 4", half, 3, 3, 4, 4, {14, 4, 16, 6}},
    };
    for (const Case& c : cases) {
        const ViewportRect r = viewport_map_rect(c.m, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r.x0, c.want.x0) << c.what;
        EXPECT_EQ(r.y0, c.want.y0) << c.what;
        EXPECT_EQ(r.x1, c.want.x1) << c.what;
        EXPECT_EQ(r.y1, c.want.y1) << c.what;
    }
}

// Queued draws may name any 32-bit corners: the mapping runs wide, clamps,
// and the quad is cut to the target with its texture edges moved in step.
TEST(Viewport, ExtremeCornersMapAndClipWithoutOverflow) {
    const ViewportMapping one = viewport_compute(0, false, 640, 350, 640, 350);
    const ViewportMapping keep = viewport_compute(2, false, 1920, 1080, 640, 350);
    for (const ViewportMapping* m : {&one, &keep}) {
        const ViewportRect r = viewport_map_rect(*m, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
        EXPECT_LT(r.x0, 0);
        EXPECT_GT(r.x1, 1920);
        EXPECT_LT(r.y0, 0);
        EXPECT_GT(r.y1, 1080);
        const ViewportRect back = viewport_map_rect(*m, INT32_MAX, 0, INT32_MIN, 0);
        EXPECT_GT(back.x0, 1920);
    }
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1;
        bool inside;
        Quad want;
    };
    const Case cases[] = {
        {"inside: unchanged", 10, 20, 29, 39, true, {10, 20, 30, 40, 0, 0, 1, 1}},
        {"half off the left and top", -10, -5, 9, 14, true, {0, 0, 10, 15, 0.5f, 0.25f, 1, 1}},
        {"half off the right and bottom", 90, 40, 109, 59, true, {90, 40, 100, 50, 0, 0, 0.5f, 0.5f}},
        {"the extreme corners",
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         true,
         {0, 0, 100, 50, 0.5f, 0.5f, 0.5f, 0.5f}},
        {"wholly left", -20, 0, -1, 10, false, {}},
        {"wholly below", 0, 50, 10, INT32_MAX, false, {}},
    };
    for (const Case& c : cases) {
        Quad q;  // texture 0 to 1 on both axes
        ASSERT_EQ(quad_clip(c.x0, c.y0, c.x1, c.y1, 100, 50, q), c.inside) << c.what;
        if (!c.inside) continue;
        EXPECT_FLOAT_EQ(q.left, c.want.left) << c.what;
        EXPECT_FLOAT_EQ(q.top, c.want.top) << c.what;
        EXPECT_FLOAT_EQ(q.right, c.want.right) << c.what;
        EXPECT_FLOAT_EQ(q.bottom, c.want.bottom) << c.what;
        EXPECT_NEAR(q.u0, c.want.u0, 1e-6) << c.what;
        EXPECT_NEAR(q.v0, c.want.v0, 1e-6) << c.what;
        EXPECT_NEAR(q.u1, c.want.u1, 1e-6) << c.what;
        EXPECT_NEAR(q.v1, c.want.v1, 1e-6) << c.what;
    }
}

TEST(HardwareImageMath, TextureSpansAndPadding) {
    float from = 0, to = 0;
    texture_span(0, 639, 640, from, to);
    EXPECT_FLOAT_EQ(from, 0.01f / 640);
    EXPECT_FLOAT_EQ(to, 639.99f / 640);
    texture_span(639, 0, 1024, from, to);  // reversed source: mirrored
    EXPECT_FLOAT_EQ(from, 639.99f / 1024);
    EXPECT_FLOAT_EQ(to, 0.01f / 1024);
    // A texture of 640 texels scaled up 3 times: the same span as the 640.
    texture_span(0, 1919, 1920, from, to, 3);
    EXPECT_FLOAT_EQ(from, 0.01f / 640);
    EXPECT_FLOAT_EQ(to, 639.99f / 640);

    const int32_t powers[][2] = {{1, 1}, {2, 2}, {3, 4}, {640, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& p : powers) EXPECT_EQ(power_of_two_above(p[0]), p[1]) << p[0];

    // 3 x 2 into 4 x 4: the last column and row repeat once, the corner too;
    // the rest of the padding is left as it was.
    const uint32_t image[6] = {1, 2, 3, 4, 5, 6};
    uint32_t out[16];
    for (uint32_t& v : out) v = 0xEE;
    hardware_pad(image, 3, 2, out, 4, 4);
    const uint32_t want[16] = {1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(0, memcmp(out, want, sizeof want));
    // 4 x 3 into 4 x 4: no padding column.
    const uint32_t wide[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (uint32_t& v : out) v = 0xEE;
    hardware_pad(wide, 4, 3, out, 4, 4);
    EXPECT_EQ(0, memcmp(out, wide, sizeof wide));
    EXPECT_EQ(0, memcmp(out + 12, wide + 8, 16));
}

using HardwareRecords = DisplayTest;

TEST_F(HardwareRecords, DeferredImagesKeepACopyOrTakeTheBuffer) {
    uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80808080};
    const int32_t copied = new_hardware_img(2, 2, pixels, hardware_defer_upload | hardware_keep_copy);
    ASSERT_GT(copied, 0);
    HardwareImage* a = hardware_image(copied);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->pending_pixels, pixels);
    EXPECT_EQ(0, memcmp(a->pending_pixels, pixels, sizeof pixels));
    EXPECT_EQ(a->texture, 0u);
    EXPECT_EQ(a->valid, 1);
    EXPECT_EQ(a->mag_filter, -1);

    uint32_t* owned = static_cast<uint32_t*>(malloc(16));
    const int32_t taken = new_hardware_img(2, 2, owned, hardware_defer_upload);
    EXPECT_EQ(hardware_image(taken)->pending_pixels, owned);

    free_hardware_img(taken);  // frees the buffer it took over
    EXPECT_EQ(hardware_image(taken), nullptr);
    EXPECT_TRUE(alerts.empty());
    free_hardware_img(taken);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Alert: free_hardware_img: image does not exist");
    EXPECT_EQ(new_hardware_img(1, 1, pixels, hardware_defer_upload | hardware_keep_copy), taken)
        << "the freed handle is reused";
}

TEST_F(HardwareRecords, CopyToModeThirtyThreeMakesADeferredHardwareImage) {
    const int32_t handle = image_new(3, 2, 32, true);
    ASSERT_LT(handle, 0);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image_record(-handle)->pixels);
    for (int i = 0; i < 6; ++i) pixels[i] = 0xFF000000u | uint32_t(i * 0x111111);
    const int32_t hardware = image_copy(handle, 33, true);
    ASSERT_GT(hardware, 0);
    EXPECT_EQ(PendingError.load(), 0u);
    const HardwareImage* made = hardware_image(hardware);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->width, 3);
    EXPECT_EQ(made->height, 2);
    ASSERT_NE(made->pending_pixels, nullptr);
    EXPECT_EQ(0, memcmp(made->pending_pixels, pixels, 24));
    pixels[0] = 0;  // the hardware image has its own copy
    EXPECT_NE(made->pending_pixels[0], 0u);
}

// Frees queued for a frame run once, in the first hardware pass of the render
// that shows that frame or a later one; commands for later frames wait.
TEST_F(HardwareRecords, QueuedFreesRunOnceInTheFirstPass) {
    uint32_t px = 0;
    const int32_t a = new_hardware_img(1, 1, &px, hardware_defer_upload | hardware_keep_copy);
    const int32_t b = new_hardware_img(1, 1, &px, hardware_defer_upload | hardware_keep_copy);
    const uint64_t n = next_frame_number.load();
    EXPECT_FALSE(hardware_commands_waiting());
    ASSERT_GT(hardware_queue_free(a), 0);
    EXPECT_TRUE(hardware_commands_waiting());
    next_frame_number.store(n + 2);
    ASSERT_GT(hardware_queue_free(b), 0);

    hardware_commands_replay(n, 0, false);
    EXPECT_NE(hardware_image(a), nullptr) << "not in a later pass";
    hardware_commands_replay(n, 0, true);
    EXPECT_EQ(hardware_image(a), nullptr);
    EXPECT_NE(hardware_image(b), nullptr) << "queued for a later frame";
    // The same frame drawn again (after a reshape) must not free again: the
    // handle may already belong to a new image.
    const int32_t reused = new_hardware_img(1, 1, &px, hardware_defer_upload | hardware_keep_copy);
    ASSERT_EQ(reused, a);
    hardware_commands_replay(n, 0, true);
    EXPECT_NE(hardware_image(reused), nullptr);
    hardware_commands_replay(n + 1, 0, true);
    hardware_commands_replay(n + 1, -1, false);
    EXPECT_NE(hardware_image(b), nullptr);
    hardware_commands_replay(n + 5, 0, true);  // its frame was never shown
    EXPECT_EQ(hardware_image(b), nullptr);
    hardware_commands_replay(n + 6, 0, true);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    EXPECT_FALSE(hardware_commands_waiting());
}

// A program that queues draws every frame must not grow the queue without
// end: commands of frames the renderer has passed are released and their
// handles reused.
TEST_F(HardwareRecords, ReplayedCommandsAreReleased) {
    uint32_t px = 0;
    const int32_t image = new_hardware_img(1, 1, &px, hardware_defer_upload | hardware_keep_copy);
    for (int frame = 0; frame < 1000; ++frame) {
        const uint64_t n = next_frame_number.load();
        for (int i = 0; i < 3; ++i) ASSERT_GT(hardware_queue_draw(image, 0, i, 0, i, 0, 0, 0, 0, 0, false, false), 0);
        next_frame_number.store(n + 1);
        // The frame of those draws was skipped; the render of the next one
        // passes them for good.
        hardware_commands_replay(n + 1, 0, true);
        hardware_commands_replay(n + 1, -1, false);
    }
    EXPECT_LT(hardware_command_list()->highest.load(), 10);
    EXPECT_FALSE(hardware_commands_waiting());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    // The chain still leads on: a free queued now runs at the next render.
    const uint64_t n = next_frame_number.load();
    ASSERT_GT(hardware_queue_free(image), 0);
    hardware_commands_replay(n, 0, true);
    EXPECT_EQ(hardware_image(image), nullptr);
}

// An unchanged frame is drawn again only while queued commands wait.
TEST_F(HardwareRecords, WaitingCommandsMakeTheSameFrameDrawAgain) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    frame_produce();
    int32_t displayed = -1;
    const int32_t chosen = frame_render_select(displayed);
    ASSERT_GE(chosen, 0);
    frame_produce();  // unchanged: a new number, no frame
    EXPECT_EQ(frame_render_select(displayed), chosen);
    EXPECT_FALSE(frame_render_due(chosen, displayed)) << "same frame, nothing queued";
    uint32_t px = 0;
    hardware_queue_free(new_hardware_img(1, 1, &px, hardware_defer_upload | hardware_keep_copy));
    EXPECT_TRUE(frame_render_due(chosen, displayed));
    hardware_commands_replay(next_frame_number.load() + 1, 0, true);
    EXPECT_FALSE(hardware_commands_waiting());
    EXPECT_FALSE(frame_render_due(chosen, displayed));
}

}  // namespace
