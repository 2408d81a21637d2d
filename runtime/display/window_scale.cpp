/*
 * Sizes the window from the display settings: an old non-square-pixel frame may be viewed as 4:3,
 * that stretch becomes a reduced pixel ratio, and the view is multiplied by the set scale or, when
 * that is 0 or less, by the largest one fitting 80 % of the work area.
 */
#include "window_scale.h"

#include <algorithm>
#include <numeric>

bool frame_is_old_4_3(int32_t width, int32_t height) {
    const bool old_width = width == 320 || width == 360 || width == 640 || width == 720;
    const bool old_height = height == 200 || height == 350 || height == 400;
    return old_width && old_height;
}

PixelSize frame_view_size(int32_t width, int32_t height, bool aspect_4_3) {
    if (!aspect_4_3 || !frame_is_old_4_3(width, height)) return {width, height};
    // Rounds width × 3/4 to nearest: 640 gives (1920 + 2) / 4 = 480.
    return {width, (width * 3 + 2) / 4};
}

void frame_pixel_aspect(int32_t width, int32_t height, bool aspect_4_3, uint32_t& x, uint32_t& y) {
    x = y = 0;
    const PixelSize view = frame_view_size(width, height, aspect_4_3);
    if (view.height == height) return;
    // Each pixel is view.height / height as high as wide; pixels per unit
    // go the other way.
    const uint32_t g = std::gcd(uint32_t(view.height), uint32_t(height));
    // For 640 x 350 shown 640 x 480, g is 10, so x is 48 and y 35.
    x = uint32_t(view.height) / g;
    y = uint32_t(height) / g;
}

int32_t scale_auto(PixelSize view, PixelSize work_area) {
    if (view.width <= 0 || view.height <= 0) return 1;
    // Floors: a 1920-wide area leaves 1536, fitting a 640-wide view twice.
    const int32_t across = int32_t(int64_t(work_area.width) * 4 / 5 / view.width);
    const int32_t down = int32_t(int64_t(work_area.height) * 4 / 5 / view.height);
    return std::clamp(std::min(across, down), 1, settings_scale_limit);
}

PixelSize window_size_for(int32_t frame_width, int32_t frame_height, const DisplaySettings& settings,
                          PixelSize work_area) {
    const PixelSize view = frame_view_size(frame_width, frame_height, settings.aspect_4_3);
    const int32_t scale = settings.scale > 0 ? settings.scale : scale_auto(view, work_area);
    return {view.width * scale, view.height * scale};
}
