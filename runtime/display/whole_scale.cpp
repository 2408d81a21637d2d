// A frame scaled up by whole factors on the processor and copied into the
// window a strip at a time. A strip is small enough to stay in the processor's
// cache from the scaling through the upload to the copy, and the image that
// carries it is small too: a new texture of the whole picture (14 MB at
// 2560 x 1400) cost a first frame more than the copying, as the driver clears
// its memory first.
#include "whole_scale.h"

#include "frames.h"
#include "hardware.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool on_cpu = false;

// The scaled rows of one strip, only grown.
uint32_t* scaled = nullptr;
size_t scaled_pixels = 0;

// About 512 KiB of scaled pixels a strip.
constexpr size_t strip_target_pixels = 128 * 1024;

template <int32_t K>
void widen_row(const uint32_t* from, int32_t width, uint32_t* out) {
    for (int32_t x = 0; x < width; ++x)
        for (int32_t i = 0; i < K; ++i) out[size_t(x) * K + i] = from[x];
}

void widen_row(const uint32_t* from, int32_t width, int32_t kx, uint32_t* out) {
    switch (kx) {
        case 1:
            memcpy(out, from, size_t(width) * 4);
            return;
        case 2:
            widen_row<2>(from, width, out);
            return;
        case 3:
            widen_row<3>(from, width, out);
            return;
        case 4:
            widen_row<4>(from, width, out);
            return;
        default:
            for (int32_t x = 0; x < width; ++x) std::fill_n(out + size_t(x) * kx, kx, from[x]);
    }
}

}  // namespace

void renderer_set_whole_scale_on_cpu(bool on) { on_cpu = on; }
bool renderer_whole_scale_on_cpu() { return on_cpu; }

void whole_scale_rows(const uint32_t* pixels, int32_t width, int32_t first_row, int32_t rows, int32_t kx, int32_t ky,
                      uint32_t* out) {
    const size_t row = size_t(width) * kx;
    for (int32_t y = 0; y < rows; ++y) {
        uint32_t* block = out + size_t(y) * ky * row;
        widen_row(pixels + size_t(first_row + y) * width, width, kx, block);
        for (int32_t i = 1; i < ky; ++i) memcpy(block + i * row, block, row * 4);
    }
}

bool whole_scale_draw(int32_t& strip, const SoftwareFrame& frame, int32_t kx, int32_t ky, int32_t x, int32_t y) {
    const int32_t width = frame.width * kx;
    const int32_t rows =
        int32_t(std::clamp<size_t>(strip_target_pixels / (size_t(width) * ky), 1, size_t(frame.height)));
    const int32_t height = rows * ky;
    HardwareImage* image = hardware_image(strip);
    if (!image || image->width != width || image->height != height) {
        if (image) free_hardware_img(strip);
        strip = new_hardware_img(width, height, nullptr, 0);
        image = hardware_image(strip);
    }
    // Mipmaps are no longer pixel for pixel: the copy would refuse them.
    if (!image || image->storage == 2) return false;
    const size_t need = size_t(width) * height;
    if (need > scaled_pixels) {
        uint32_t* grown = static_cast<uint32_t*>(realloc(scaled, need * 4));
        if (!grown) return false;
        scaled = grown;
        scaled_pixels = need;
    }
    // Every strip is whole, so each copy is of the image as it is: the last
    // one starts early enough to end at the frame's last row, drawing a few
    // rows twice.
    for (int32_t row = 0; row < frame.height; row += rows) {
        const int32_t first = std::min(row, frame.height - rows);
        whole_scale_rows(frame.pixels, frame.width, first, rows, kx, ky, scaled);
        render_bind_texture(strip);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, scaled);
        if (!blit_hardware_img(strip, 0, x, y + first * ky, width, height)) return false;
    }
    return true;
}
