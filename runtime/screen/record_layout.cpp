// The 176-byte little-endian form of an image record, as the chain file keeps
// screen pages. Pointer fields take 4 bytes in that form.
#include "image.h"

#include <bit>
#include <cstring>

namespace {

// Copies sizeof(T) bytes at the offset, so each ImageRecord field's declared type sets its width
// in the form. Widening a field without moving the offsets after it would overwrite its neighbour.
// Nothing checks that offset plus size stays within image_record_bytes.
template <typename T>
void put(uint8_t* out, uint32_t offset, T value) {
    // The host is little-endian like the file; memcpy keeps the bit patterns
    // of floats and doubles exact.
    memcpy(out + offset, &value, sizeof(T));
}

// The mirror of put: it reads sizeof(T) bytes into value and keeps whatever bit pattern the file
// held. Ranges and finite floats are checked afterwards by image_record_for_page, not here.
template <typename T>
void get(const uint8_t* in, uint32_t offset, T& value) {
    memcpy(&value, in + offset, sizeof(T));
}

// A big-endian host fails to compile instead of writing and reading records in another byte order.
static_assert(std::endian::native == std::endian::little, "the record form is little-endian");

}  // namespace

// Clearing all image_record_bytes first makes every byte that no field covers 0, so two records
// with equal fields give equal bytes. These offsets must match image_record_from_bytes one for
// one.
void image_record_to_bytes(const ImageRecord& r, uint8_t out[image_record_bytes]) {
    memset(out, 0, image_record_bytes);
    // Offsets 0 (lock), 64 (pixels) and 72 (palette) hold pointers, which mean
    // nothing in another process: they stay 0.
    put(out, 8, r.lock_id);
    put(out, 16, r.in_use);
    put(out, 17, r.is_text);
    put(out, 18, r.is_console);
    put(out, 20, r.width);
    put(out, 22, r.height);
    put(out, 24, r.bytes_per_pixel);
    put(out, 25, r.bits_per_pixel);
    put(out, 28, r.colour_mask);
    put(out, 32, r.mode);
    put(out, 36, r.foreground);
    put(out, 40, r.background);
    put(out, 44, r.draw_colour);
    put(out, 48, r.font);
    put(out, 52, r.print_top);
    put(out, 54, r.print_bottom);
    put(out, 56, r.cursor_column);
    put(out, 58, r.cursor_row);
    put(out, 60, r.cursor_visible);
    put(out, 61, r.cursor_start);
    put(out, 62, r.cursor_stop);
    put(out, 68, r.flags);
    put(out, 76, r.transparent_colour);
    put(out, 80, r.no_blend);
    put(out, 81, r.wrap_pending);
    put(out, 82, r.print_mode);
    put(out, 84, r.view_x1);
    put(out, 88, r.view_y1);
    put(out, 92, r.view_x2);
    put(out, 96, r.view_y2);
    put(out, 100, r.view_origin_x);
    put(out, 104, r.view_origin_y);
    put(out, 108, r.graphics_x);
    put(out, 112, r.graphics_y);
    put(out, 116, r.coordinate_mode);
    put(out, 120, r.window_scale_x);
    put(out, 124, r.window_scale_y);
    put(out, 128, r.window_offset_x);
    put(out, 132, r.window_offset_y);
    put(out, 136, r.window_x1);
    put(out, 140, r.window_y1);
    put(out, 144, r.window_x2);
    put(out, 148, r.window_y2);
    put(out, 152, r.draw_angle);
    put(out, 160, r.draw_scale);
}

// Overwrites only the listed fields. The pixel, palette and lock pointers keep the values r
// already held, which is why image_record_for_page starts from a copy of the page before calling
// this.
void image_record_from_bytes(const uint8_t in[image_record_bytes], ImageRecord& r) {
    get(in, 8, r.lock_id);
    get(in, 16, r.in_use);
    get(in, 17, r.is_text);
    get(in, 18, r.is_console);
    get(in, 20, r.width);
    get(in, 22, r.height);
    get(in, 24, r.bytes_per_pixel);
    get(in, 25, r.bits_per_pixel);
    get(in, 28, r.colour_mask);
    get(in, 32, r.mode);
    get(in, 36, r.foreground);
    get(in, 40, r.background);
    get(in, 44, r.draw_colour);
    get(in, 48, r.font);
    get(in, 52, r.print_top);
    get(in, 54, r.print_bottom);
    get(in, 56, r.cursor_column);
    get(in, 58, r.cursor_row);
    get(in, 60, r.cursor_visible);
    get(in, 61, r.cursor_start);
    get(in, 62, r.cursor_stop);
    get(in, 68, r.flags);
    get(in, 76, r.transparent_colour);
    get(in, 80, r.no_blend);
    get(in, 81, r.wrap_pending);
    get(in, 82, r.print_mode);
    get(in, 84, r.view_x1);
    get(in, 88, r.view_y1);
    get(in, 92, r.view_x2);
    get(in, 96, r.view_y2);
    get(in, 100, r.view_origin_x);
    get(in, 104, r.view_origin_y);
    get(in, 108, r.graphics_x);
    get(in, 112, r.graphics_y);
    get(in, 116, r.coordinate_mode);
    get(in, 120, r.window_scale_x);
    get(in, 124, r.window_scale_y);
    get(in, 128, r.window_offset_x);
    get(in, 132, r.window_offset_y);
    get(in, 136, r.window_x1);
    get(in, 140, r.window_y1);
    get(in, 144, r.window_x2);
    get(in, 148, r.window_y2);
    get(in, 152, r.draw_angle);
    get(in, 160, r.draw_scale);
}
