// Sharp-bilinear in one pass: a fragment program that samples as if the
// texture had first been scaled up by a whole factor with nearest and then
// filtered bilinear, so pixels stay crisp and only their edges blend.
#pragma once

#include <cstdint>

// Window thread, with the texture to draw bound: the program in use for the
// draws that follow, for a texture of width x height texels scaled up by
// scale_x x scale_y before the bilinear step. False (and nothing in use) when
// the driver has no fragment programs or this one would not build.
bool sharp_bilinear_begin(int32_t width, int32_t height, int32_t scale_x, int32_t scale_y);
// Back to the fixed pipeline; after the draws have been flushed.
void sharp_bilinear_end();

// Window thread: whether the one-pass program may be used at all. Without it
// sharp_bilinear_begin fails as on a driver without fragment programs, and
// the renderer draws sharp-bilinear in its two passes. Tests and benchmarks
// check that fallback on drivers that do have the program; a program started
// with RUNTIME_SHARP_BILINEAR_TWO_PASS=1 in its environment starts without
// the one-pass program and says so on standard error. Not a setting of the
// person's: both ways give the same picture, the fallback only costs more.
void sharp_bilinear_allow_one_pass(bool allowed);
