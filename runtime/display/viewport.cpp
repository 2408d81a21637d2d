// The viewport arithmetic. The aspects are 32-bit floats while the divisions
// that use them run in double, so a 640 x 350 frame on a 1920 x 1080 screen
// gets 1049 rows, not 1050: the float aspect is a hair above 640 / 350.
#include "viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

ViewportMapping viewport_compute(int32_t fullscreen_mode, bool fullscreen_smooth, int32_t ww, int32_t wh, int32_t fw,
                                 int32_t fh, int32_t vw, int32_t vh, bool windowed_scaled) {
    ViewportMapping m;
    bool scaled = windowed_scaled, keep_aspect = windowed_scaled;
    if (fullscreen_mode != 0) {
        scaled = true;
        keep_aspect = fullscreen_mode == 2;
        m.smooth = fullscreen_smooth;
    }
    if (vw <= 0 || vh <= 0) vw = fw, vh = fh;
    const bool exact = windowed_scaled || vw != fw || vh != fh;
    if (ww == fw && wh == fh) {
        m.x1 = fw - 1;
        m.y1 = fh - 1;
        m.smooth = false;
        return m;
    }
    if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) return m;
    const float window_aspect = float(ww) / float(wh);
    const float frame_aspect = float(vw) / float(vh);
    if (!scaled) {
        m.x1 = fw - 1;
        m.y1 = fh - 1;
    } else if (!keep_aspect || window_aspect == frame_aspect || int64_t(ww) * vh == int64_t(wh) * vw) {
        m.x1 = ww - 1;
        m.y1 = wh - 1;
    } else if (window_aspect > frame_aspect) {
        // A view of the person's settings is sized in whole pixels, so that a
        // window of twice the view shows each pixel as a whole block; the
        // default views keep their float arithmetic, which the full-screen
        // steps have always drawn with.
        const int32_t w = exact ? int32_t(int64_t(wh) * vw / vh) : int32_t(double(wh) * double(frame_aspect));
        m.x0 = ww / 2 - w / 2;
        m.x1 = m.x0 + w - 1;
        m.y1 = wh - 1;
        m.bars = 1;
    } else {
        const int32_t h = exact ? int32_t(int64_t(ww) * vh / vw) : int32_t(double(ww) / double(frame_aspect));
        m.y0 = wh / 2 - h / 2;
        m.y1 = m.y0 + h - 1;
        m.x1 = ww - 1;
        m.bars = 2;
    }
    m.sx = float(double(m.x1 - m.x0 + 1) / fw);
    m.sy = float(double(m.y1 - m.y0 + 1) / fh);
    return m;
}

namespace {

// Window pixels far beyond any screen, yet with room for the corner arithmetic
// that follows in 32 bits.
constexpr double coordinate_limit = double(1 << 30);

int32_t coordinate_clamp(double v) { return int32_t(std::clamp(v, -coordinate_limit, coordinate_limit)); }

}  // namespace

ViewportRect viewport_map_rect(const ViewportMapping& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Program coordinates may be anything a 32-bit integer holds: the
    // arithmetic runs wide and the corners are clamped.
    ViewportRect r;
    r.x0 = coordinate_clamp(std::nearbyint(double(x0) * m.sx) + m.x0);
    r.y0 = coordinate_clamp(std::nearbyint(double(y0) * m.sy) + m.y0);
    const double width = std::trunc((std::fabs(double(x1) - double(x0)) + 1) * m.sx + 0.99);
    const double height = std::trunc((std::fabs(double(y1) - double(y0)) + 1) * m.sy + 0.99);
    r.x1 = coordinate_clamp(double(r.x0) + width - 1);
    r.y1 = coordinate_clamp(double(r.y0) + height - 1);
    return r;
}

bool quad_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, int32_t height, Quad& q) {
    // Corners are inclusive: the quad covers x0 to x1 + 1, computed wide.
    double left = x0, right = double(x1) + 1, top = y0, bottom = double(y1) + 1;
    double u0 = q.u0, u1 = q.u1, v0 = q.v0, v1 = q.v1;
    if (right <= 0 || bottom <= 0 || left >= width || top >= height) return false;
    // Cut what lies outside the target, moving the texture edge in step so
    // the part left shows the same texels as before.
    auto cut = [](double& lo, double& hi, double& t_lo, double& t_hi, double limit) {
        const double span = hi - lo, t_span = t_hi - t_lo;
        if (lo < 0) {
            t_lo += t_span * (0 - lo) / span;
            lo = 0;
        }
        if (hi > limit) {
            t_hi -= t_span * (hi - limit) / span;
            hi = limit;
        }
    };
    cut(left, right, u0, u1, width);
    cut(top, bottom, v0, v1, height);
    q = {float(left), float(top), float(right), float(bottom), float(u0), float(v0), float(u1), float(v1)};
    return true;
}
