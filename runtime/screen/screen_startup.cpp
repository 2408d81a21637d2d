// What start-up asks of the screen subsystem once the tables exist: the
// first text screen and the two small 32-bit images.
#include "image.h"
#include "image_ops.h"

namespace {

// Built-in pixel data of the two images: an opaque colour ramp, so every
// pixel differs from its neighbours.
void ramp_fill(int32_t handle, uint32_t size) {
    ImageRecord* r = image_record(-handle);
    if (handle >= -1 || !r) return;
    auto* p = reinterpret_cast<uint32_t*>(r->pixels);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            p[y * size + x] = 0xFF000000u | (x * 255 / (size - 1)) << 16 | (y * 255 / (size - 1)) << 8 | 0x80;
}

}  // namespace

void screen_startup_mode() {
    screen_set_mode(0, 0, 0, screen_mode_given);
    screen_first_screen_set(true);
}

void startup_images_create() {
    ramp_fill(image_new(16, 16, 32, true), 16);
    ramp_fill(image_new(32, 32, 32, true), 32);
}
