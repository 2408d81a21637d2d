// Whole scales drawn by the processor: the frame scaled up with nearest on the
// CPU and copied into the window pixel for pixel, a strip of rows at a time. A
// driver that renders on the processor does a scaled framebuffer blit with a
// shader it compiles at first use (the first picture in a 2560 x 1400 window
// came 60-80 ms after the window was ready) and then samples every pixel; an
// unscaled copy it does as rows of memory.
#pragma once

#include <cstdint>

struct SoftwareFrame;

// Whether whole scales go through the processor: set once the GL context is
// made, from the kind of renderer behind it (off, the scaled blit, until then).
void renderer_set_whole_scale_on_cpu(bool on);
bool renderer_whole_scale_on_cpu();

// Rows first_row to first_row + rows - 1 of an image width pixels wide, each
// pixel made a kx x ky block: out holds rows * ky rows of width * kx pixels.
void whole_scale_rows(const uint32_t* pixels, int32_t width, int32_t first_row, int32_t rows, int32_t kx, int32_t ky,
                      uint32_t* out);

// Window thread: draws the frame into the window with its top-left corner at
// (x, y), each pixel a kx x ky block, through strip, the hardware image that
// carries the scaled rows (made or remade here at the size it needs; 0 none
// yet). False when the driver cannot copy an image into the window; nothing
// is drawn then.
bool whole_scale_draw(int32_t& strip, const SoftwareFrame& frame, int32_t kx, int32_t ky, int32_t x, int32_t y);
