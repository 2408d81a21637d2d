// Frames as PNG files, for screenshots and the clipboard.
#pragma once

#include <cstdint>
#include <vector>

// Encodes width x height frame pixels (0xAARRGGBB words) as an 8-bit RGB PNG
// into out. With pixel_aspect_x and pixel_aspect_y non-zero, a pHYs chunk
// gives the pixels per unit on each axis (a pixel x:y as wide as high as
// y:x), so viewers show the picture at that aspect. False when libpng fails.
bool png_encode(const uint32_t* pixels, int32_t width, int32_t height, uint32_t pixel_aspect_x,
                uint32_t pixel_aspect_y, std::vector<uint8_t>& out);
