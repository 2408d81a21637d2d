// Where a frame lands in the window: one-to-one, stretched, or stretched with
// its aspect kept and black bars beside it.
#pragma once

#include <cstdint>

struct ViewportMapping {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window pixels, inclusive
    float sx = 1, sy = 1;
    int32_t bars = 0;  // 0 none, 1 left and right, 2 top and bottom
    bool smooth = false;
};

struct ViewportRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The mapping of a frame into a window for a full-screen mode (0 windowed,
// 1 stretched, 2 aspect kept) and its smoothing wish. The aspect kept is
// view_width : view_height (the frame's own when 0); with windowed_scaled a
// window of another size than the frame shows it scaled with that aspect kept,
// rather than one-to-one at the top left.
ViewportMapping viewport_compute(int32_t fullscreen_mode, bool fullscreen_smooth, int32_t window_width,
                                 int32_t window_height, int32_t frame_width, int32_t frame_height,
                                 int32_t view_width = 0, int32_t view_height = 0, bool windowed_scaled = false);
// Frame pixels (inclusive corners) to window pixels through a mapping.
ViewportRect viewport_map_rect(const ViewportMapping& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One textured rectangle as drawn: positions in target pixels, texture
// coordinates at its edges.
struct Quad {
    float left = 0, top = 0, right = 0, bottom = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};
// The quad of inclusive corners (x0, y0)-(x1, y1), whose texture coordinates
// q holds on entry, clipped to a target of width x height pixels; false when
// nothing of it is inside.
bool quad_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height, Quad& q);
