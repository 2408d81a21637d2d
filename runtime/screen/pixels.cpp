// Every pixel of a graphics image is written here: masked colour numbers on
// indexed images, stored or alpha-blended ARGB words on 32-bit images.
#include "pixels.h"

#include "image.h"
#include "runtime/core/error.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

uint8_t* MixTable = nullptr;
uint8_t* AlphaTable = nullptr;
std::atomic<bool> blend_tables_ready{false};

uint32_t pixel_blend(uint32_t d, uint32_t colour, uint32_t a) {
    // The first blended pixel pays for the 16 MB; most programs never blend.
    if (!blend_tables_ready.load(std::memory_order_acquire)) [[unlikely]]
        blend_tables_build();
    const uint32_t da = d >> 24;
    if (a == 127 || a == 128) {
        // Half transparency: a cheap average, each channel's low bit dropped.
        const uint32_t rgb = ((d & 0xFEFEFEu) + (colour & 0xFEFEFEu)) >> 1;
        return uint32_t(AlphaTable[a * 256 + da]) << 24 | rgb;
    }
    const uint8_t* mix = MixTable + a * 65536;
    const uint32_t r = mix[(colour >> 16 & 0xFF) * 256 + (d >> 16 & 0xFF)];
    const uint32_t g = mix[(colour >> 8 & 0xFF) * 256 + (d >> 8 & 0xFF)];
    const uint32_t b = mix[(colour & 0xFF) * 256 + (d & 0xFF)];
    return uint32_t(AlphaTable[da * 256 + a]) << 24 | r << 16 | g << 8 | b;
}

namespace {

// Round to nearest, ties to even, for |v| < 2^22: a float near 1.5 x 2^23 has
// no fraction bits, so adding it rounds v in the default rounding mode and
// subtracting it again is exact. No library call; the compiler may not fold
// the pair away without fast-math, which this project never uses.
constexpr float round_magic = 12582912.0f;
inline float round_even(float v) { return (v + round_magic) - round_magic; }
inline uint8_t round_to_byte(float v) { return uint8_t(round_even(v)); }

void pixel_statement(float x, float y, int32_t colour, uint32_t given, bool reset) {
    if (error_pending()) return;
    ImageRecord* r = image_destination();
    if (!r || r->is_text) {
        error_raise(5);
        return;
    }
    if (given & pixel_relative_given) {
        r->graphics_x += x;
        r->graphics_y += y;
    } else {
        r->graphics_x = x;
        r->graphics_y = y;
    }
    const uint32_t c = (given & pixel_colour_given) ? uint32_t(colour)
                       : reset                      ? r->background
                                                    : uint32_t(r->foreground);
    r->draw_colour = c;
    int32_t dx, dy;
    if (point_map(*r, r->graphics_x, r->graphics_y, dx, dy)) pixel_write_on(*r, dx, dy, c);
}

}  // namespace

void blend_tables_fill(uint8_t* mix, uint8_t* alpha) {
    for (int a = 0; a < 256; ++a) {
        const float t = float(a) / 255.0f;
        const float u = 1.0f - t;
        for (int f = 0; f < 256; ++f) {
            const float tf = t * float(f);
            uint8_t* row = mix + a * 65536 + f * 256;
            for (int b = 0; b < 256; ++b) {
                const float v = tf + u * float(b);
                row[b] = round_to_byte(v);
            }
        }
    }
    for (int a1 = 0; a1 < 256; ++a1) {
        const float q1 = 1.0f - float(a1) / 255.0f;
        for (int a2 = 0; a2 < 256; ++a2) {
            const float q2 = 1.0f - float(a2) / 255.0f;
            const float v = (1.0f - q1 * q2) * 255.0f;
            alpha[a1 * 256 + a2] = round_to_byte(v);
        }
    }
}

void blend_tables_build() {
    // Blending runs on the program thread, but nothing breaks if another
    // thread ever blends first: the tables are built once either way.
    static std::once_flag once;
    std::call_once(once, [] {
        auto* mix = static_cast<uint8_t*>(malloc(size_t(256) * 65536));
        auto* alpha = static_cast<uint8_t*>(malloc(65536));
        if (!mix || !alpha) error_raise(502);  // critical: does not return
        blend_tables_fill(mix, alpha);
        AlphaTable = alpha;
        MixTable = mix;
        blend_tables_ready.store(true, std::memory_order_release);
    });
}

void pixel_write(int32_t x, int32_t y, uint32_t colour) { pixel_write_on(*image_destination(), x, y, colour); }

void pixel_set(float x, float y, int32_t colour, uint32_t given) { pixel_statement(x, y, colour, given, false); }
void pixel_reset(float x, float y, int32_t colour, uint32_t given) { pixel_statement(x, y, colour, given, true); }

uint32_t pixel_read(int32_t x, int32_t y) {
    const ImageRecord& r = *image_source();
    const size_t index = size_t(x) + size_t(y) * r.width;
    if (r.bytes_per_pixel == 1) return r.pixels[index] & r.colour_mask;
    return reinterpret_cast<const uint32_t*>(r.pixels)[index];
}

bool coordinate_round(float value, int32_t& out) {
    float rounded;
    if (value > -4194304.0f && value < 4194304.0f) {
        rounded = round_even(value);  // every coordinate near the screen
    } else {
        rounded = std::nearbyint(value);
    }
    // Also rejects NaN; a point that far away is never drawn.
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f)) return false;
    out = int32_t(rounded);
    return true;
}

bool point_map(const ImageRecord& r, float x, float y, int32_t& dx, int32_t& dy) {
    if (r.coordinate_mode == 2) {
        x = x * r.window_scale_x + r.window_offset_x;
        y = y * r.window_scale_y + r.window_offset_y;
    }
    int32_t ix, iy;
    if (!coordinate_round(x, ix) || !coordinate_round(y, iy)) return false;
    int64_t px = ix, py = iy;
    if (r.coordinate_mode != 0) {
        px += r.view_origin_x;
        py += r.view_origin_y;
        if (px < r.view_x1 || px > r.view_x2 || py < r.view_y1 || py > r.view_y2) return false;
    }
    // The image bounds hold in every mode: viewport fields can come from a
    // restored file and must never let a write leave the storage.
    if (px < 0 || px >= r.width || py < 0 || py >= r.height) return false;
    dx = int32_t(px);
    dy = int32_t(py);
    return true;
}

void rect_fill_on(ImageRecord& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (r.bytes_per_pixel == 1) {
        const uint8_t value = uint8_t(colour & r.colour_mask);
        const size_t span = size_t(x2 - x1 + 1);
        for (int32_t y = y1; y <= y2; ++y) memset(r.pixels + size_t(y) * r.width + x1, value, span);
        return;
    }
    const uint32_t a = colour >> 24;
    if (!r.no_blend && a == 0) return;
    for (int32_t y = y1; y <= y2; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(r.pixels) + size_t(y) * r.width;
        if (r.no_blend || a == 255) {
            std::fill(row + x1, row + x2 + 1, colour);
        } else {
            for (int32_t x = x1; x <= x2; ++x) row[x] = pixel_blend(row[x], colour, a);
        }
    }
}

void rect_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    rect_fill_on(*image_destination(), x1, y1, x2, y2, colour);
}

void rect_fill_view(float x1, float y1, float x2, float y2, uint32_t colour) {
    ImageRecord& r = *image_destination();
    auto map = [&](float x, float y, int64_t& dx, int64_t& dy) {
        if (r.coordinate_mode == 2) {
            x = x * r.window_scale_x + r.window_offset_x;
            y = y * r.window_scale_y + r.window_offset_y;
        }
        int32_t ix, iy;
        if (!coordinate_round(x, ix) || !coordinate_round(y, iy)) return false;
        dx = ix;
        dy = iy;
        if (r.coordinate_mode != 0) dx += r.view_origin_x, dy += r.view_origin_y;
        return true;
    };
    int64_t ax, ay, bx, by;
    if (!map(x1, y1, ax, ay) || !map(x2, y2, bx, by)) return;
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    // Clipped to the viewport and, whatever the viewport says, to the image.
    const int64_t left = std::max<int64_t>(r.view_x1, 0), top = std::max<int64_t>(r.view_y1, 0);
    const int64_t right = std::min<int64_t>(r.view_x2, r.width - 1);
    const int64_t bottom = std::min<int64_t>(r.view_y2, r.height - 1);
    if (bx < left || ax > right || by < top || ay > bottom) return;
    rect_fill_on(r, int32_t(std::max(ax, left)), int32_t(std::max(ay, top)), int32_t(std::min(bx, right)),
                 int32_t(std::min(by, bottom)), colour);
}
