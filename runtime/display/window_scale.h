// The window's size from the person's settings: the frame shown 4:3 when
// asked, times a whole scale, or as many times as fits the monitor.
#pragma once

#include "runtime/platform/settings.h"

#include <cstdint>

struct PixelSize {
    int32_t width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Whether a frame of this size is one of the old screens whose monitors
// showed it 4:3 (640 x 350, 640 x 200, 320 x 200, 640 x 400 and their
// 9-dot-wide text cousins) without being 4:3 in pixels.
bool frame_is_old_4_3(int32_t width, int32_t height);
// The frame's shape on the screen at scale 1: 4:3 when the setting asks and
// the frame is an old screen, otherwise its own size.
PixelSize frame_view_size(int32_t width, int32_t height, bool aspect_4_3);
// The pHYs pixels per unit of a frame shown that way: x per unit across and
// y down, in lowest terms; 0 and 0 when its pixels stay square.
void frame_pixel_aspect(int32_t width, int32_t height, bool aspect_4_3, uint32_t& x, uint32_t& y);
// The largest whole multiple of view that fits within 80 % of the work
// area, at least 1.
int32_t scale_auto(PixelSize view, PixelSize work_area);
// The window size the settings give a frame on a monitor with this work area.
PixelSize window_size_for(int32_t frame_width, int32_t frame_height, const DisplaySettings& settings,
                          PixelSize work_area);
