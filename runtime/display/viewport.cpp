// The viewport arithmetic. The aspects are 32-bit floats while the divisions
// that use them run in double, so a 640 x 350 frame on a 1920 x 1080 screen
// gets 1049 rows, not 1050: the float aspect is a hair above 640 / 350.
#include "viewport.h"

#include <cmath>
#include <cstdlib>

ViewportMapping viewport_compute(int32_t fullscreen_mode, bool fullscreen_smooth, int32_t ww, int32_t wh, int32_t fw,
                                 int32_t fh) {
    ViewportMapping m;
    bool scaled = false, keep_aspect = false;
    if (fullscreen_mode != 0) {
        scaled = true;
        keep_aspect = fullscreen_mode == 2;
        m.smooth = fullscreen_smooth;
    }
    if (ww == fw && wh == fh) {
        m.x1 = fw - 1;
        m.y1 = fh - 1;
        m.smooth = false;
        return m;
    }
    if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) return m;
    const float window_aspect = float(ww) / float(wh);
    const float frame_aspect = float(fw) / float(fh);
    if (!scaled) {
        m.x1 = fw - 1;
        m.y1 = fh - 1;
    } else if (!keep_aspect || window_aspect == frame_aspect) {
        m.x1 = ww - 1;
        m.y1 = wh - 1;
    } else if (window_aspect > frame_aspect) {
        const int32_t w = int32_t(double(wh) * double(frame_aspect));
        m.x0 = ww / 2 - w / 2;
        m.x1 = m.x0 + w - 1;
        m.y1 = wh - 1;
        m.bars = 1;
    } else {
        const int32_t h = int32_t(double(ww) / double(frame_aspect));
        m.y0 = wh / 2 - h / 2;
        m.y1 = m.y0 + h - 1;
        m.x1 = ww - 1;
        m.bars = 2;
    }
    m.sx = float(double(m.x1 - m.x0 + 1) / fw);
    m.sy = float(double(m.y1 - m.y0 + 1) / fh);
    return m;
}

ViewportRect viewport_map_rect(const ViewportMapping& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ViewportRect r;
    r.x0 = int32_t(std::nearbyint(double(x0) * m.sx)) + m.x0;
    r.y0 = int32_t(std::nearbyint(double(y0) * m.sy)) + m.y0;
    const int32_t width = int32_t(double(std::abs(x1 - x0) + 1) * m.sx + 0.99);
    const int32_t height = int32_t(double(std::abs(y1 - y0) + 1) * m.sy + 0.99);
    r.x1 = r.x0 + width - 1;
    r.y1 = r.y0 + height - 1;
    return r;
}
