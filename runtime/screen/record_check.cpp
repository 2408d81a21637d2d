// What a page record read from a file may hold. A chain file hands over the
// records of the screen pages byte for byte, and the program goes on to draw,
// clear, print and show frames with whatever the record says, so nothing of
// it is kept unchecked:
// - from the page itself, never from the file: where the storage is and who
//   owns it (the pixel and palette pointers, the ownership and page flags),
//   the entry's use and lock, whether it stands for the console; on a text
//   page also the graphics state, which text pages do not use;
// - from the file, but only when they equal the page's: width, height, bytes
//   and bits per pixel, colour mask, mode and text flag. These describe the
//   storage the pixels were read into and are fixed by the page's mode;
// - from the file, checked against what the page allows: the font, the
//   colours, the print window, the text cursor and its shape, the print and
//   blending modes and the graphics state (viewport, origin, coordinate
//   mode, graphics cursor, window, drawing angle and scale). These are the
//   handed-over program's own state, which the started program continues
//   with;
// - from the file as it is: the colour last drawn with. A pixel statement
//   stores any colour number there (the mask applies as the pixel is
//   stored), and nothing draws with it.
#include "fonts.h"
#include "image.h"
#include "screen_state.h"

#include <algorithm>
#include <cmath>

namespace {

bool same_shape(const ImageRecord& r, const ImageRecord& page) {
    return r.width == page.width && r.height == page.height && r.bytes_per_pixel == page.bytes_per_pixel &&
           r.bits_per_pixel == page.bits_per_pixel && r.colour_mask == page.colour_mask && r.mode == page.mode &&
           r.is_text == page.is_text;
}

// A font this runtime has glyphs for. The pages of a text screen all have the
// screen's font (a font change on one changes them all); a graphics page may
// have one of its own.
bool font_fits(const ImageRecord& r, const ImageRecord& page) {
    return font_is_builtin(r.font) && (!page.is_text || r.font == page.font);
}

// Colours the page can show. A text cell keeps 16 foreground colours and
// blinking, and 16 background colours; an indexed image the colour numbers
// within its mask; a 32-bit image any word.
bool colours_fit(const ImageRecord& r, const ImageRecord& page) {
    if (page.bytes_per_pixel == 4) return true;
    const int64_t foreground_max = page.is_text ? 31 : page.colour_mask;
    const int64_t background_max = page.is_text ? 15 : page.colour_mask;
    return r.foreground >= 0 && r.foreground <= foreground_max && r.background <= background_max &&
           r.transparent_colour >= -1 && r.transparent_colour <= background_max;
}

// The print window and the cursor inside the text grid that the record's
// font makes of the page; the cursor shape, the flags and modes in their
// ranges. An image smaller than one cell still has the one row image
// creation gives it; where it has no whole column, a line end owed leaves
// the cursor in column 0.
bool text_state_fits(const ImageRecord& r) {
    const int32_t rows = std::max(image_rows(r), 1), columns = image_columns(r);
    return r.print_top >= 1 && r.print_top <= r.print_bottom && r.print_bottom <= rows && r.cursor_row >= 1 &&
           r.cursor_row <= rows && r.cursor_column >= std::min(columns, 1) && r.cursor_column <= std::max(columns, 1) &&
           r.cursor_visible <= 1 && r.cursor_start <= 31 && r.cursor_stop <= 31 && r.wrap_pending <= 2 &&
           r.print_mode >= 1 && r.print_mode <= 3 && r.no_blend <= 1;
}

// The viewport and its origin inside the page, a coordinate mode that
// exists, and finite numbers for the graphics cursor, the window transform
// and the drawing language, the window's scales not 0.
bool graphics_state_fits(const ImageRecord& r, const ImageRecord& page) {
    const auto finite = [](auto... values) { return (std::isfinite(values) && ...); };
    return r.view_x1 >= 0 && r.view_x1 <= r.view_x2 && r.view_x2 < page.width && r.view_y1 >= 0 &&
           r.view_y1 <= r.view_y2 && r.view_y2 < page.height && r.view_origin_x >= 0 && r.view_origin_x < page.width &&
           r.view_origin_y >= 0 && r.view_origin_y < page.height && r.coordinate_mode <= 2 &&
           finite(r.graphics_x, r.graphics_y, r.window_scale_x, r.window_scale_y, r.window_offset_x, r.window_offset_y,
                  r.window_x1, r.window_y1, r.window_x2, r.window_y2, r.draw_angle, r.draw_scale) &&
           r.window_scale_x != 0 && r.window_scale_y != 0;
}

}  // namespace

bool image_record_for_page(const uint8_t in[image_record_bytes], const ImageRecord& page, ImageRecord& out) {
    ImageRecord r = page;
    image_record_from_bytes(in, r);
    r.lock = page.lock;
    r.lock_id = page.lock_id;
    r.in_use = page.in_use;
    r.is_console = page.is_console;
    r.pixels = page.pixels;
    r.palette = page.palette;
    r.flags = page.flags;
    // A loaded font (above 31) exists only in the process that loaded it.
    if (r.font > 31) r.font = page.font;
    if (page.is_text) graphics_state_copy(page, r);
    if (!same_shape(r, page) || !font_fits(r, page) || !colours_fit(r, page) || !text_state_fits(r) ||
        (!page.is_text && !graphics_state_fits(r, page)))
        return false;
    out = r;
    return true;
}
