// PNG encoding through libpng, into memory: the same bytes go to a file or
// to the clipboard.
#include "png_encode.h"

#include <png.h>

namespace {

// libpng's write callback: each chunk of encoded bytes is appended to the vector given as the io
// pointer, so the whole file builds up in memory in write order.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// There is nothing to flush, since the bytes are already in the vector.
void no_flush(png_structp) {}

}  // namespace

bool png_encode(const uint32_t* pixels, int32_t width, int32_t height, uint32_t pixel_aspect_x,
                uint32_t pixel_aspect_y, std::vector<uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // On any libpng error, control longjmps back here, where both structs are destroyed and out is
    // emptied, so a partial file is never returned.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixel_aspect_x && pixel_aspect_y) png_set_pHYs(png, info, pixel_aspect_x, pixel_aspect_y, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    // In memory each word is blue, green, red, then the unused byte.
    png_set_bgr(png);
    // When writing, the filler setting makes libpng drop the fourth byte of each 4-byte input
    // pixel, so each row is read as width words and written as 3-byte RGB.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + int64_t(y) * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
