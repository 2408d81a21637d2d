// Pixel writing and graphics coordinates: the one primitive every drawn
// pixel goes through, the program's pixel statements, rectangle fills and the
// blend tables of 32-bit drawing.
#pragma once

#include "image.h"

#include <atomic>
#include <cstdint>

// Blend tables, built once by the first blended pixel (pixel_blend) and kept
// for the process; valid while blend_tables_ready holds.
// MixTable[a * 65536 + f * 256 + b]: channel f drawn with alpha a over b.
// AlphaTable[a1 * 256 + a2]: the alpha of a1 drawn over a2 (symmetric).
extern uint8_t* MixTable;
extern uint8_t* AlphaTable;
extern std::atomic<bool> blend_tables_ready;
void blend_tables_build();  // no-op once built; any thread
// Fills both tables into the given storage (16 MB and 64 KB).
void blend_tables_fill(uint8_t* mix, uint8_t* alpha);

// Bits of pixel_set's given word.
constexpr uint32_t pixel_relative_given = 1;
constexpr uint32_t pixel_colour_given = 2;

// An ARGB colour with alpha a (1 to 254) blended over the stored word d.
uint32_t pixel_blend(uint32_t d, uint32_t colour, uint32_t a);

// Stores or blends one colour at (x, y) of a record; no bounds check. Inline:
// glyph drawing calls it for every pixel.
inline void pixel_write_on(ImageRecord& r, int32_t x, int32_t y, uint32_t colour) {
    const size_t index = size_t(x) + size_t(y) * r.width;
    if (r.bytes_per_pixel == 1) {
        r.pixels[index] = uint8_t(colour & r.colour_mask);
        return;
    }
    uint32_t* p = reinterpret_cast<uint32_t*>(r.pixels) + index;
    const uint32_t a = colour >> 24;
    if (r.no_blend || a == 255) {
        *p = colour;
    } else if (a != 0) {
        *p = pixel_blend(*p, colour, a);
    }
}
// The same on the destination.
void pixel_write(int32_t x, int32_t y, uint32_t colour);
// The pixel statement: moves the graphics cursor, draws the point when inside.
void pixel_set(float x, float y, int32_t colour, uint32_t given);
// As pixel_set with the background as the default colour.
void pixel_reset(float x, float y, int32_t colour, uint32_t given);
// The colour at (x, y) of the source; no bounds check.
uint32_t pixel_read(int32_t x, int32_t y);
// Fills inclusive device pixels of the destination (x1 <= x2, y1 <= y2).
void rect_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void rect_fill_on(ImageRecord& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// Fills a rectangle given in program coordinates, clipped to the viewport.
void rect_fill_view(float x1, float y1, float x2, float y2, uint32_t colour);

// Rounds a program coordinate to the nearest integer, ties to even; false
// when it does not fit a 32-bit integer.
bool coordinate_round(float value, int32_t& out);
// Maps a point in program coordinates to a device pixel of r by its
// coordinate mode; false when it falls outside the drawable area.
bool point_map(const ImageRecord& r, float x, float y, int32_t& dx, int32_t& dy);
