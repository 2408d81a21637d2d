// Text output on the destination image, the way the old text console did it:
// a 1-based cursor, a print window that scrolls one row at a time, deferred
// line ends at the right edge, a few control characters. Text images get
// character cells, graphics images glyphs drawn pixel by pixel through
// pixel_write, so the same program prints alike in both.
#include "console.h"

#include "fonts.h"
#include "image.h"
#include "image_ops.h"
#include "pixels.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"
#include "screen_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Printing state shared by every image, separate from the per-image cursor kept in ImageRecord;
// console_init resets it to these defaults.
struct ConsoleState {
    bool keybar_on = false;
    // keybar_refresh compares keybar_on with this and draws only when they differ, unless a redraw
    // was requested.
    bool keybar_drawn = false;  // the state last drawn
    // Set after a clear or a screen change; makes the next keybar_refresh draw the bar even though
    // keybar_on matches keybar_drawn.
    bool keybar_redraw = false;
    // While true, text_print_bytes skips its control-character switch, so bytes 7 to 31 are drawn
    // as glyphs.
    bool raw_output = false;
};

ConsoleState console;

// Offset within emulated_memory of the text pages; text_locate copies from and back to here when
// the start-up screen grows.
constexpr uint32_t text_pages_offset = 0xB8000;
constexpr uint32_t bell_ms = 250;
constexpr uint32_t bell_step_ms = 10;

// The bell's pause, cut short by a stop request: a long string of bells would
// otherwise hold the shutdown for a quarter second each.
void bell_pause() {
    // 250 ms in 10 ms steps, so a stop request is seen within about 10 ms instead of after the
    // full bell.
    for (uint32_t slept = 0; slept < bell_ms && !program_stop_seen(); slept += bell_step_ms)
        platform_sleep_ms(bell_step_ms);
}

void string_release_temporary(RtString* s) {
    if (s && s->temporary) string_free(s);
}

// Text images hold 16-bit cells: attribute in the high byte, character code in the low byte (see
// text_draw_char).
uint16_t* cells(ImageRecord& r) { return reinterpret_cast<uint16_t*>(r.pixels); }

// Sets text rows first..last (1-based, clipped to the image) to a cell value.
void text_rows_fill(ImageRecord& r, int32_t first, int32_t last, uint16_t cell) {
    // Rows are 1-based: filling rows 2..3 of an 80-wide image sets cells 80 to 239. Out-of-range
    // ends are clipped; an empty range writes nothing.
    first = std::max(first, 1);
    last = std::min(last, int32_t(r.height));
    if (first > last) return;
    std::fill(cells(r) + size_t(first - 1) * r.width, cells(r) + size_t(last) * r.width, cell);
}

// Stores a colour in pixel rows first..last without blending.
void pixel_rows_fill(ImageRecord& r, int32_t first, int32_t last, uint32_t colour) {
    // Pixel rows are 0-based, unlike the text-row helpers.
    first = std::max(first, 0);
    last = std::min(last, int32_t(r.height) - 1);
    if (first > last) return;
    const size_t begin = size_t(first) * r.width, end = size_t(last + 1) * r.width;
    if (r.bytes_per_pixel == 1) {
        // One-byte images store the colour masked to colour_mask in each byte; other images store
        // the full 32-bit value.
        memset(r.pixels + begin, int(colour & r.colour_mask), end - begin);
    } else {
        std::fill(reinterpret_cast<uint32_t*>(r.pixels) + begin, reinterpret_cast<uint32_t*>(r.pixels) + end, colour);
    }
}

// Pixel rows of text rows first..last (1-based).
void graphics_text_rows_fill(ImageRecord& r, int32_t first, int32_t last, uint32_t colour) {
    // Text row n covers pixel rows (n-1)*ch to n*ch-1; with ch 16, row 2 is pixels 16..31. A zero
    // char height is taken as 1 so the range stays valid.
    const int32_t ch = std::max(image_char_height(r), 1);
    pixel_rows_fill(r, (first - 1) * ch, last * ch - 1, colour);
}

// True when the cursor column can no longer hold a whole character. Graphics example: width 640,
// cw 8: column 80 gives 632 < 632, false; column 81 gives 632 < 640, true.
bool past_last_column(const ImageRecord& r) {
    if (r.is_text) return r.cursor_column > r.width;
    const int32_t cw = std::max(image_char_width(r), 1);
    return int32_t(r.width) - cw < cw * (r.cursor_column - 1);
}

// Draws a built-in glyph at the cursor; a glyph that would not fit wholly inside the image is
// skipped, never clipped.
void draw_glyph(ImageRecord& r, uint32_t code) {
    if (!font_is_builtin(r.font)) return;  // loaded fonts are drawn elsewhere
    const int32_t ch = font_table.height[r.font];
    const int32_t cw = font_table.width[r.font];
    // Glyph rows are always 8 bytes; a 16-wide font reads source byte x/2, drawing each bitmap
    // pixel twice.
    const int32_t repeat = cw / 8;  // double-width fonts draw each pixel twice
    const int64_t x0 = int64_t(r.cursor_column - 1) * cw, y0 = int64_t(r.cursor_row - 1) * ch;
    if (x0 < 0 || y0 < 0 || x0 + cw > r.width || y0 + ch > r.height) return;
    const uint8_t* glyph = font_glyph(r.font, code);
    // Written through a copy of the record: the pixel stores then cannot
    // alias its fields, so they are not reloaded for every pixel.
    ImageRecord target = r;
    const uint32_t fg = uint32_t(r.foreground), bg = r.background;
    // print_mode 1 draws only set pixels (background left untouched); print_mode 2 draws only
    // unset pixels in the background colour; any other mode draws both.
    const uint8_t mode = r.print_mode;
    for (int32_t y = 0; y < ch; ++y) {
        const uint8_t* row = glyph + y * 8;
        for (int32_t x = 0; x < cw; ++x) {
            const bool set = row[repeat == 1 ? x : x / 2] != 0;
            const int32_t px = int32_t(x0) + x, py = int32_t(y0) + y;
            if (set) {
                if (mode != 2) pixel_write_on(target, px, py, fg);
            } else if (mode != 1) {
                pixel_write_on(target, px, py, bg);
            }
        }
    }
}

// One printed character at the cursor, the cursor moved on, and the line end
// worked out. Returns whether the cursor wrapped to a new line.
bool print_one(ImageRecord*& r, uint8_t c, bool last, bool line_end) {
    text_draw_char(c);
    // r is read again from image_destination after drawing, and the caller's pointer is updated
    // through the reference.
    r = image_destination();
    ++r->cursor_column;
    if (!past_last_column(*r)) return false;
    // A non-final character, or the final one of a line-ending print, wraps now; print_one then
    // reports the wrap so text_print_bytes adds no second line end.
    if (line_end || !last) {
        text_newline();
        return true;
    }
    // The final character without a line end holds the cursor on the last column and owes the
    // newline: with 80 columns, "AB" printed from column 79 leaves the cursor at 80 with
    // wrap_pending 1.
    r->cursor_column = int16_t(image_columns(*r));
    r->wrap_pending = 1;
    return false;
}

}  // namespace

void console_init() { console = ConsoleState{}; }
void keybar_request_redraw() { console.keybar_redraw = true; }
void keybar_set(bool on) { console.keybar_on = on; }
void raw_output_set(bool on) { console.raw_output = on; }
bool raw_output() { return console.raw_output; }

uint8_t text_attribute(int32_t foreground, uint32_t background) {
    // Bits 0-3 are the foreground, bits 4-6 the background, bit 7 foreground bit 4. Foreground 20
    // and background 1 give 4 | 16 | 128 = 148.
    return uint8_t((foreground & 15) | ((background & 7) << 4) | ((foreground & 16) << 3));
}

uint16_t text_blank_cell(int32_t foreground, uint32_t background) {
    return uint16_t(text_attribute(foreground, background) << 8 | 32);
}

void text_print(RtString* s, bool line_end) {
    // A temporary string is freed even when an error skips the printing.
    if (error_pending()) {
        string_release_temporary(s);
        return;
    }
    if (s)
        text_print_bytes(s->data, uint32_t(std::max(s->length, 0)), line_end);
    else
        text_print_bytes(nullptr, 0, line_end);
    string_release_temporary(s);
}

void text_print_bytes(const char* bytes, uint32_t length, bool line_end) {
    if (error_pending()) return;
    ImageRecord* r = image_destination();
    // Console images write to stdout instead of the image: only bytes before the first zero byte
    // are written, and a line end also flushes.
    if (r->is_console) {
        const void* zero = length ? memchr(bytes, 0, length) : nullptr;
        const size_t n = zero ? size_t(static_cast<const char*>(zero) - bytes) : length;
        if (n) fwrite(bytes, 1, n, stdout);
        if (line_end) {
            fputc('\n', stdout);
            fflush(stdout);
        }
        return;
    }
    // The newline owed by a deferred wrap: more text takes it first; an empty print with a line
    // end merges it with its own, so only the final text_newline below runs.
    if (r->wrap_pending) {
        if (length) {
            r->wrap_pending = 0;
            text_newline();
        } else if (line_end) {
            r->wrap_pending = 0;  // the line end below is the owed one
        }
    }
    bool just_wrapped = false;
    for (uint32_t i = 0; i < length; ++i) {
        r = image_destination();
        const uint8_t c = uint8_t(bytes[i]);
        const bool last = i + 1 == length;
        // With raw output on, every byte falls through to print_one and is drawn as a glyph.
        if (!console.raw_output) {
            const int32_t columns = image_columns(*r);
            bool handled = true;
            switch (c) {
                case 28:  // cursor right; stops at the window's bottom-right corner
                    // Cursor right moves to column 1 of the next row past the last column, except
                    // on the print window's last row at its last column.
                    if (r->cursor_row < r->print_bottom || r->cursor_column < columns) {
                        if (++r->cursor_column > columns) {
                            ++r->cursor_row;
                            r->cursor_column = 1;
                        }
                    }
                    break;
                case 29:  // cursor left
                    // Cursor left goes to the previous row's last column from column 1, except at
                    // column 1 of the window's top row or below the window.
                    if ((r->cursor_row != r->print_top && r->cursor_row <= r->print_bottom) || r->cursor_column != 1) {
                        if (--r->cursor_column == 0) {
                            --r->cursor_row;
                            r->cursor_column = int16_t(columns);
                        }
                    }
                    break;
                case 30:  // cursor up
                    if (r->print_top < r->cursor_row && r->cursor_row <= r->print_bottom) --r->cursor_row;
                    break;
                case 31:  // cursor down
                    if (r->print_top <= r->cursor_row && r->cursor_row < r->print_bottom) ++r->cursor_row;
                    break;
                // Same as a clear with nothing given: print window and last row, cursor home.
                case 12:
                    text_clear(0, 0, 0);
                    break;
                case 11:
                    r->cursor_column = 1;
                    r->cursor_row = r->print_top;
                    break;
                case 7:
                    bell_pause();
                    break;
                case 10:
                case 13:
                    text_newline();
                    break;
                // From column 3, spaces go at 3 through 8 and the cursor ends at 9; from column 8,
                // a single space. A deferred wrap also stops it.
                case 9: {
                    // Spaces up to and including the next column that is a
                    // multiple of 8; at least one.
                    for (;;) {
                        const int32_t before = r->cursor_column;
                        just_wrapped = print_one(r, ' ', last, line_end);
                        if (before % 8 == 0 || r->wrap_pending) break;
                    }
                    // continue skips the reset below, so just_wrapped keeps what the last space's
                    // print_one returned.
                    continue;
                }
                default:
                    handled = false;
                    break;
            }
            if (handled) {
                just_wrapped = false;
                continue;
            }
        }
        just_wrapped = print_one(r, c, last, line_end);
    }
    // When the last character already wrapped for the line end, a second newline would leave a
    // blank row.
    if (line_end && !just_wrapped) text_newline();
}

void text_newline() {
    ImageRecord& r = *image_destination();
    r.cursor_column = 1;
    ++r.cursor_row;
    // Still inside the print window, so no scrolling is needed.
    if (r.cursor_row <= r.print_bottom) return;
    // The window is clipped to the image so that a window restored from a
    // file can never move memory outside the storage.
    const int32_t top = std::max<int32_t>(r.print_top, 1);
    const int32_t bottom = std::min<int32_t>(r.print_bottom, image_rows(r));
    if (r.is_text) {
        if (top < bottom) {
            uint16_t* base = cells(r);
            // Rows top+1..bottom move up one row and the bottom row is blanked in the current
            // colours; a one-row window is only blanked.
            memmove(base + size_t(top - 1) * r.width, base + size_t(top) * r.width,
                    size_t(bottom - top) * r.width * sizeof(uint16_t));
        }
        text_rows_fill(r, bottom, bottom, text_blank_cell(r.foreground, r.background));
    } else {
        const int32_t ch = std::max(image_char_height(r), 1);
        if (top < bottom) {
            // One text row in bytes: ch pixel rows of width pixels; with ch 16, width 640 and 4
            // bytes per pixel, 40960 bytes.
            const size_t row_bytes = size_t(ch) * r.width * r.bytes_per_pixel;
            memmove(r.pixels + (top - 1) * row_bytes, r.pixels + top * row_bytes, (bottom - top) * row_bytes);
        }
        graphics_text_rows_fill(r, bottom, bottom, r.background);
    }
    // After scrolling the cursor stays on the window's last row.
    r.cursor_row = r.print_bottom;
}

void text_wrap_check_length(uint32_t length) {
    ImageRecord& r = *image_destination();
    // Nothing when a wrap is already owed or the cursor is at column 1, where a newline would only
    // leave an empty line.
    if (r.wrap_pending || r.cursor_column == 1) return;
    if (r.is_text) {
        // Width 80, column 75, length 7: 75 + 7 - 1 = 81 > 80, so a newline comes first.
        if (int64_t(r.cursor_column) + length - 1 > r.width) text_newline();
        return;
    }
    const int64_t cw = std::max(image_char_width(r), 1);
    // Graphics images compare pixel positions: the cursor's x plus the text's width in pixels
    // against the image width.
    if ((r.cursor_column - 1) * cw + text_width_length(length, r) > r.width) text_newline();
}

void text_wrap_check(RtString* s) {
    if (error_pending()) return;
    text_wrap_check_length(s ? uint32_t(std::max(s->length, 0)) : 0);
}

int32_t text_width_length(uint32_t length, const ImageRecord& r) {
    if (r.is_text) return int32_t(length);
    if (length == 0) return 0;
    const int32_t cw = image_char_width(r);
    // Characters times char width, clamped to INT32_MAX so a long string cannot overflow.
    return int32_t(std::min<int64_t>(int64_t(cw) * length, INT32_MAX));
}

int32_t text_width(RtString* s, int32_t handle, bool handle_given) {
    const uint32_t length = s ? uint32_t(std::max(s->length, 0)) : 0;
    // s is released before the error check so a temporary is freed on every path.
    string_release_temporary(s);
    if (error_pending()) return 0;
    const int32_t number = handle_given ? image_resolve(handle) : image_destination_number();
    if (!number) return 0;
    return text_width_length(length, *image_record(number));
}

void text_draw_char(uint32_t code) {
    ImageRecord& r = *image_destination();
    if (r.is_text) {
        // A cursor outside the image draws nothing.
        if (r.cursor_row < 1 || r.cursor_row > r.height || r.cursor_column < 1 || r.cursor_column > r.width) return;
        cells(r)[size_t(r.cursor_row - 1) * r.width + (r.cursor_column - 1)] =
            uint16_t(text_attribute(r.foreground, r.background) << 8 | (code & 0xFF));
        return;
    }
    draw_glyph(r, code);
}

void text_clear(int32_t method, uint32_t colour, uint32_t given) {
    if (error_pending()) return;
    ImageRecord& r = *image_destination();
    const bool method_given = given & clear_method_given;
    const bool colour_given = given & clear_colour_given;
    // The colour is range-checked only for images other than 4 bytes per pixel; a method outside
    // 0..2 also raises error 5.
    if ((colour_given && r.bytes_per_pixel != 4 && colour > r.colour_mask) ||
        (method_given && (method < 0 || method > 2))) {
        error_raise(5);
        return;
    }
    const uint32_t fill = colour_given ? colour : r.background;
    // The cursor goes home and the drawing angle and scale are reset before any method-specific
    // early return, method 1 included.
    r.cursor_row = r.print_top;
    r.cursor_column = 1;
    r.draw_angle = 0;
    r.draw_scale = 1;
    if (r.is_text) {
        // On text images only the low three bits of the fill colour become the background.
        const uint16_t blank = text_blank_cell(r.foreground, fill & 7);
        // Method 1 on a text image clears nothing; only the resets above take effect.
        if (method_given && method == 1) return;
        if (method_given && method == 2) {
            text_rows_fill(r, r.print_top, r.print_bottom, blank);
            return;
        }
        if (method_given) {
            text_rows_fill(r, 1, r.height, blank);
        } else {
            text_rows_fill(r, r.print_top, r.print_bottom, blank);
            text_rows_fill(r, r.height, r.height, blank);
        }
        keybar_request_redraw();
        keybar_refresh();
        return;
    }
    if (method_given && method == 2) {
        graphics_text_rows_fill(r, r.print_top, r.print_bottom, fill);
        return;
    }
    // With no method or method 1, and a coordinate mode other than 0, only the view window's
    // rectangle is filled; otherwise the whole image is.
    if ((!method_given || method == 1) && r.coordinate_mode != 0) {
        // Fills store the colour without blending.
        const uint8_t no_blend = r.no_blend;
        r.no_blend = 1;
        rect_fill_view(r.window_x1, r.window_y1, r.window_x2, r.window_y2, fill);
        image_destination()->no_blend = no_blend;
    } else {
        pixel_rows_fill(r, 0, r.height - 1, fill);
    }
    // The graphics position moves to the view's centre: a view 0..639 wide gives half_width 320.
    const float half_width = float(int64_t(r.view_x2) - r.view_x1 + 1) / 2;
    const float half_height = float(int64_t(r.view_y2) - r.view_y1 + 1) / 2;
    if (r.coordinate_mode == 2) {
        // In coordinate mode 2 the centre is converted into window coordinates with the window's
        // scale and offset.
        r.graphics_x = half_width / r.window_scale_x + r.window_offset_x;
        r.graphics_y = half_height / r.window_scale_y + r.window_offset_y;
    } else {
        r.graphics_x = half_width;
        r.graphics_y = half_height;
    }
    keybar_request_redraw();
    keybar_refresh();
}

void colour_set(int32_t f, int32_t b, uint32_t given) {
    if (error_pending()) return;
    ImageRecord& r = *image_destination();
    const bool fg = given & colour_foreground_given, bg = given & colour_background_given;
    // A border colour is accepted only in mode 0.
    if ((given & colour_border_given) && r.mode != 0) {
        error_raise(5);
        return;
    }
    struct Range {
        int64_t f_low, f_high, b_low, b_high;
    };
    // any_low..any_high spans every int32 value, so a field with that range is never rejected.
    constexpr int64_t any_low = INT32_MIN, any_high = UINT32_MAX;
    Range range;
    switch (r.mode) {
        case 0:
            // Per mode, the allowed foreground range then the allowed background range; modes not
            // listed accept any value.
            range = {0, 31, 0, 15};
            break;
        case 1:
            range = {0, 15, any_low, any_high};
            break;
        case 2:
            range = {0, 1, 0, 15};
            break;
        case 7:
        case 8:
        case 12:
            range = {0, 15, 0, 15};
            break;
        case 9:
            range = {0, 15, 0, 63};
            break;
        case 10:
            range = {0, 3, 0, 8};
            break;
        case 11:
            range = {0, 1, 0, 1};
            break;
        case 13:
        case 256:
            range = {0, 255, 0, 255};
            break;
        default:
            range = {any_low, any_high, any_low, any_high};
            break;
    }
    if ((fg && (f < range.f_low || f > range.f_high)) || (bg && (b < range.b_low || b > range.b_high))) {
        error_raise(5);
        return;
    }
    if (fg) {
        // In mode 1 the foreground picks palette entry 0 from the master palette instead of
        // setting foreground.
        if (r.mode == 1) {
            r.palette[0] = MasterPalette[f];
        } else {
            r.foreground = f;
        }
    }
    if (!bg) return;
    switch (r.mode) {
        case 0:
            // Mode 0 accepts backgrounds 0..15 but keeps only the low three bits.
            r.background = uint32_t(b & 7);
            break;
        case 1:
            // Mode 1's background chooses between two fixed three-colour sets by its lowest bit.
            if (b & 1) {
                r.palette[1] = MasterPalette[3], r.palette[2] = MasterPalette[5], r.palette[3] = MasterPalette[7];
            } else {
                r.palette[1] = MasterPalette[2], r.palette[2] = MasterPalette[4], r.palette[3] = MasterPalette[6];
            }
            break;
        case 2:
        case 7:
        case 8:
            r.palette[0] = MasterPalette[b];
            break;
        case 9:
            r.palette[0] = EgaColourTable[b];
            break;
        case 10:
            // Mode 10 stores the raw background number in palette entry 4.
            r.palette[4] = uint32_t(b);
            break;
        default:
            r.background = uint32_t(b);
            break;
    }
}

void text_set_window(int32_t top, int32_t bottom, bool given) {
    if (error_pending()) return;
    ImageRecord& r = *image_destination();
    const int32_t rows = image_rows(r);
    // With no bounds the window is reset to every row of the image; given bounds must satisfy 1 <=
    // top <= bottom <= rows.
    if (given) {
        if (top < 1 || top > bottom || bottom > rows) {
            error_raise(5);
            return;
        }
    } else {
        top = 1;
        bottom = rows;
    }
    r.print_top = int16_t(top);
    r.print_bottom = int16_t(bottom);
    // Setting the window also moves the cursor to its top-left and cancels an owed wrap.
    r.cursor_row = int16_t(top);
    r.cursor_column = 1;
    r.wrap_pending = 0;
}

void text_locate(int32_t row, int32_t column, int32_t visible, int32_t start, int32_t stop, uint32_t given) {
    if (error_pending()) return;
    const bool row_given = given & locate_row_given, column_given = given & locate_column_given;
    ImageRecord* r = image_destination();
    if (row_given) {
        if (row < r->print_top) {
            error_raise(5);
            return;
        }
        // The image's last row is always allowed; other rows below the window are allowed only
        // once, on the untouched start-up screen.
        if (row != image_rows(*r) && row > r->print_bottom) {
            if (!screen_first_screen()) {
                error_raise(5);
                return;
            }
            // Cleared before the checks below, so this growth can be tried only once, even if the
            // checks fail.
            screen_first_screen_set(false);
            if (row > 50 || (column_given && (column < 1 || column > image_columns(*r)))) {
                error_raise(5);
                return;
            }
            // The untouched start-up screen grows to 80 x 50 and keeps what
            // it showed in its top half.
            uint8_t saved[4000];
            // 4000 bytes are 80 x 25 two-byte cells, the top half of the 80 x 50 screen; they and
            // the colours are put back after the resize.
            uint8_t* text_memory = emulated_memory() + text_pages_offset;
            memcpy(saved, text_memory, sizeof saved);
            const int32_t foreground = r->foreground;
            const uint32_t background = r->background;
            screen_set_text_size(0, 80, 50, text_size_columns_given | text_size_rows_given);
            if (error_pending()) return;
            memcpy(text_memory, saved, sizeof saved);
            // r is fetched again after the resize.
            r = image_destination();
            r->foreground = foreground;
            r->background = background;
        }
    }
    if ((column_given && (column < 1 || column > image_columns(*r))) ||
        ((given & locate_visible_given) && visible != 0 && visible != 1) ||
        ((given & locate_start_given) && (start < 0 || start > 31)) ||
        ((given & locate_stop_given) && (stop < 0 || stop > 31))) {
        error_raise(5);
        return;
    }
    if (row_given) r->cursor_row = int16_t(row), r->wrap_pending = 0;
    if (column_given) r->cursor_column = int16_t(column), r->wrap_pending = 0;
    // With neither row nor column given, a pending wrap is set to 2; a given row or column cancels
    // it instead.
    if (!row_given && !column_given && r->wrap_pending) r->wrap_pending = 2;

    // On a screen page, cursor visibility and shape are applied to every screen page; on other
    // images only to r.
    const bool on_page = r->flags & image_is_page;
    auto each_page = [&](auto&& change) {
        if (!on_page) {
            change(*r);
            return;
        }
        for (uint32_t p = 0; p < screen_page_count(); ++p)
            if (ImageRecord* page = image_record(screen_page_number(p)); page && screen_page_number(p)) change(*page);
    };
    if (given & locate_visible_given) each_page([&](ImageRecord& page) { page.cursor_visible = visible ? 1 : 0; });
    if (given & locate_start_given) r->cursor_start = uint8_t(start);
    if (given & locate_stop_given) r->cursor_stop = uint8_t(stop);
    if (given & (locate_start_given | locate_stop_given)) {
        // Start and stop are read back from r, so giving only one copies r's other value to every
        // page as well.
        const uint8_t first = r->cursor_start, last = r->cursor_stop;
        each_page([&](ImageRecord& page) {
            page.cursor_start = first;
            page.cursor_stop = last;
        });
    }
}

void keybar_refresh() {
    // A requested redraw draws only while the bar is on; otherwise drawing happens only when the
    // on state differs from what was last drawn.
    if (console.keybar_redraw) {
        console.keybar_redraw = false;
        if (!console.keybar_on) return;
    } else {
        if (console.keybar_on == console.keybar_drawn) return;
    }
    console.keybar_drawn = console.keybar_on;

    const int32_t first = screen_page_number(0);
    ImageRecord* page = image_record(first);
    if (!first || !page) return;
    // The bar is drawn on screen page 0 through the normal drawing path, so the destination,
    // cursor, owed wrap and colours are saved here and restored at the end.
    const int32_t saved_destination = image_destination_number();
    select_destination(first);
    const int16_t column = page->cursor_column, row = page->cursor_row;
    const uint8_t wrap = page->wrap_pending;
    const int32_t foreground = page->foreground;
    const uint32_t background = page->background;
    const bool raw = console.raw_output;

    const int32_t rows = image_rows(*page), columns = image_columns(*page);
    page->cursor_row = int16_t(rows);
    if (page->is_text) {
        for (int32_t c = 1; c <= columns; ++c) {
            page->cursor_column = int16_t(c);
            text_draw_char(' ');
        }
    } else {
        // The last row is filled with the background and its top byte, the alpha of 0xAARRGGBB
        // colours, set to full.
        graphics_text_rows_fill(*page, rows, rows, page->background | 0xFF000000u);
    }
    if (console.keybar_on) {
        // Twelve equal slots: the key number in the normal colours, the rest
        // of the slot in reverse, where the key's text would be shown.
        console.raw_output = true;
        // With 80 columns each slot is 6 wide; key 10 shows "10" in the first two cells of columns
        // 55..60 and four reverse-coloured cells after them.
        const int32_t slot = std::max(columns / 12, 1);
        for (int32_t key = 1; key <= 12 && (key - 1) * slot < columns; ++key) {
            char number[4];
            const int n = snprintf(number, sizeof number, "%d", key);
            for (int32_t i = 0; i < slot && (key - 1) * slot + i < columns; ++i) {
                page->cursor_column = int16_t((key - 1) * slot + i + 1);
                const bool label = i < n;
                page->foreground = label ? foreground : int32_t(background);
                page->background = label ? background : uint32_t(foreground);
                text_draw_char(label ? uint8_t(number[i]) : ' ');
            }
        }
    }
    console.raw_output = raw;
    page->cursor_column = column;
    page->cursor_row = row;
    page->wrap_pending = wrap;
    page->foreground = foreground;
    page->background = background;
    select_destination(saved_destination);
}
