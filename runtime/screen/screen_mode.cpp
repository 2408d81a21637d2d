// Screen-mode selection: replaces the screen with a new set of pages of the
// requested mode, or switches the active and visual pages, pausing the frame
// producer while the screen it shows is replaced.
#include "console.h"
#include "fonts.h"
#include "image.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "screen_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The mode 13 page is made over the emulated memory at this offset: 64000 bytes, one per pixel of
// 320 x 200. They are cleared whenever that screen is made.
constexpr uint32_t mode13_offset = 0xA0000;
// Text pages that fit are laid over text_pages_bytes of emulated memory from this offset.
constexpr uint32_t text_pages_offset = 0xB8000;
constexpr uint32_t text_pages_bytes = 65536;
// One text page of a screen at most: eight of them come to 128 MB.
constexpr uint64_t text_page_bytes_max = 16u << 20;

// Accepts modes 0, 1, 2 and 7 to 13. Any other non-negative mode, 3 to 6 and 32 included, gets
// error 5; negative modes never reach this check.
bool mode_selectable(int32_t mode) { return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13); }

struct TextSize {
    int32_t columns = 0, rows = 0;
};

// A text record's size is already in cells. A graphics record's pixels are divided by the
// character cell, each side clamped to 1 so it never divides by 0; an 8 x 14 cell makes 640 x 350
// into 80 x 25. No record gives 0 x 0, which matches no case of text_geometry.
TextSize text_size_of(const ImageRecord* r) {
    if (!r) return {};
    if (r->is_text) return {r->width, r->height};
    const int32_t cw = std::max(image_char_width(*r), 1);
    const int32_t ch = std::max(image_char_height(*r), 1);
    return {r->width / cw, r->height / ch};
}

// A handed-over image at page 0 only loses its page flag and survives; every other page is
// released. page_count drops to 1, but the table keeps its storage and stale numbers, which
// page_table_reserve zeroes when it grows the count again.
void screen_release(ScreenState& s) {
    for (uint32_t p = 1; p < s.page_count; ++p)
        if (s.page_table[p]) image_release(s.page_table[p]);
    if (s.page_table[0]) {
        if (s.screen_is_image)
            image_record(s.page_table[0])->flags &= ~image_is_page;
        else
            image_release(s.page_table[0]);
    }
    s.page_count = 1;
    s.page_table[0] = 0;
    s.screen_is_image = false;
}

// Grows only. New slots start at 0, and a failed realloc leaves both the table and page_count
// unchanged.
bool page_table_reserve(ScreenState& s, uint32_t length) {
    if (s.page_count >= length) return true;
    auto* grown = static_cast<int32_t*>(realloc(s.page_table, length * sizeof(int32_t)));
    if (!grown) return false;
    memset(grown + s.page_count, 0, (length - s.page_count) * sizeof(int32_t));
    s.page_table = grown;
    s.page_count = length;
    return true;
}

struct TextGeometry {
    int32_t columns, rows, font;
};

// When all three pending values are set, they are taken as they stand. Columns alone or rows alone
// take the other dimension and font from the previous grid's 43 or 50 rows, or 40 columns. With
// nothing pending, a known previous grid is kept, else 80 x 25 font 16. Example: columns 40 after
// an 80 x 43 screen gives rows 43, font 14, then 15. The request is cleared, so it serves one
// screen change.
TextGeometry text_geometry(const TextSize& previous, PendingTextSize& pending) {
    TextGeometry g{80, 25, 16};
    if (pending.columns != -1 && pending.rows != -1 && pending.font != -1) {
        g = {pending.columns, pending.rows, pending.font};
    } else if (pending.columns != -1) {
        g = {pending.columns, 25, 16};
        if (previous.rows == 43) g.rows = 43, g.font = 14;
        if (previous.rows == 50) g.rows = 50, g.font = 8;
        if (g.columns == 40) g.font += 1;
    } else if (pending.rows != -1) {
        g = {80, pending.rows, 16};
        if (g.rows == 43) g.font = 14;
        if (g.rows == 50) g.font = 8;
        if (previous.columns == 40) g.columns = 40, g.font += 1;
    } else if (previous.columns == 80 && previous.rows == 50) {
        g = {80, 50, 8};
    } else if (previous.columns == 40 && previous.rows == 50) {
        g = {40, 50, 9};
    } else if (previous.columns == 80 && previous.rows == 43) {
        g = {80, 43, 8};
    } else if (previous.columns == 40 && previous.rows == 43) {
        g = {40, 43, 9};
    } else if (previous.columns == 40 && previous.rows == 25) {
        g = {40, 25, 17};
    }
    pending = PendingTextSize{};
    return g;
}

// The bytes of one text page; 80 x 25 and 40 x 25 keep their classic page
// spacing, with fonts forced to match.
uint64_t text_page_bytes(TextGeometry& g) {
    // The forced font reaches the pages because text_screen_make passes its own copy of g here.
    // Other grids take 2 bytes a cell: 80 x 50 gives 8000.
    if (g.columns == 40 && g.rows == 25) {
        g.font = 17;
        return 2048;
    }
    if (g.columns == 80 && g.rows == 25) {
        g.font = 16;
        return 4096;
    }
    return uint64_t(g.columns) * uint64_t(g.rows) * 2;
}

// Whether the eight pages of a text screen of this grid can be had: each page
// is a record of its own whose width and height fit in 16 bits, and all eight
// together stay within a sane amount of memory.
bool text_geometry_storable(TextGeometry g) {
    // The 64-bit product in text_page_bytes keeps 65535 x 65535 from overflowing; the 16 MB cap
    // then rejects it.
    if (g.columns < 1 || g.rows < 1 || g.columns > 0xFFFF || g.rows > 0xFFFF) return false;
    return text_page_bytes(g) <= text_page_bytes_max;
}

// Pages 0 to 7 of a text screen; the first ones over the text memory.
void text_screen_make(ScreenState& s, TextGeometry g) {
    const uint64_t page_size = text_page_bytes(g);
    // Pages that fit whole in the text memory go there, at most 8. 4096-byte pages give 16, so all
    // 8 fit; 132 x 60 pages of 15840 bytes give 4, so pages 4 to 7 get storage of their own.
    const uint64_t fitting = std::min<uint64_t>(text_pages_bytes / page_size, 8);
    if (!page_table_reserve(s, 8)) error_raise(502);
    uint8_t* text_memory = emulated_memory() + text_pages_offset;
    for (uint32_t i = 0; i < 8; ++i) {
        const int32_t number = i < fitting ? image_create_over(text_memory + i * page_size,
                                                               text_pages_bytes - i * page_size, g.columns, g.rows, 0)
                                           : image_create(g.columns, g.rows, 0);
        if (!number) error_raise(502);
        ImageRecord& r = *image_record(number);
        image_apply_font(g.font, r);
        r.flags |= image_is_page;
        s.page_table[i] = number;
    }
    // Every two-byte cell of the whole text memory gets the same pair, including the bytes past
    // the last page that fits. Pages with storage of their own are untouched.
    for (uint32_t i = 0; i < text_pages_bytes; i += 2) {
        text_memory[i] = 0x20;
        text_memory[i + 1] = 0x07;
    }
}

// Only mode 13 lies over emulated memory; the other modes own their storage. Modes 9 and 10 take
// font 8 after an 80 x 43 grid, and modes 11 and 12 after 80 x 60. The default branch only ever
// sees 1 and 7.
void graphics_screen_make(ScreenState& s, int32_t mode, const TextSize& previous) {
    int32_t number = 0;
    switch (mode) {
        case 13:
            number = image_create_over(emulated_memory() + mode13_offset, 64000, 320, 200, 13);
            memset(emulated_memory() + mode13_offset, 0, 64000);
            break;
        case 11:
        case 12:
            number = image_create(640, 480, mode);
            if (number && previous.columns == 80 && previous.rows == 60) image_apply_font(8, *image_record(number));
            break;
        case 9:
        case 10:
            number = image_create(640, 350, mode);
            if (number && previous.columns == 80 && previous.rows == 43) image_apply_font(8, *image_record(number));
            break;
        case 8:
        case 2:
            number = image_create(640, 200, mode);
            break;
        default:  // 1 and 7
            number = image_create(320, 200, mode);
            break;
    }
    if (!number) error_raise(502);
    s.page_table[0] = number;
}

// The colour and print-window reset that follows a page switch.
void destination_window_reset() {
    image_reset_colours();
    ImageRecord& d = *image_destination();
    const int32_t rows = image_rows(d);
    // print_bottom is first the full grid only to test the cursor: a cursor below the last row
    // moves to row 1. The window then ends one row above the last, never above row 1. With 25
    // rows, a cursor on row 25 stays there while print_bottom becomes 24.
    d.print_top = 1;
    d.print_bottom = int16_t(rows);
    if (d.print_bottom < d.cursor_row) d.cursor_row = 1;
    d.print_bottom = int16_t(std::max(rows - 1, 1));
}

}  // namespace

// Viewport, graphics cursor, coordinate mode, window transform, draw angle
// and scale: what a graphics page takes over from the page active before it.
void graphics_state_copy(const ImageRecord& from, ImageRecord& to) {
    // screen_set_mode calls this on an active-page change. image_record_for_page calls it so that
    // a text page keeps its own values instead of the file's.
    to.view_x1 = from.view_x1;
    to.view_y1 = from.view_y1;
    to.view_x2 = from.view_x2;
    to.view_y2 = from.view_y2;
    to.view_origin_x = from.view_origin_x;
    to.view_origin_y = from.view_origin_y;
    to.graphics_x = from.graphics_x;
    to.graphics_y = from.graphics_y;
    to.coordinate_mode = from.coordinate_mode;
    to.window_scale_x = from.window_scale_x;
    to.window_scale_y = from.window_scale_y;
    to.window_offset_x = from.window_offset_x;
    to.window_offset_y = from.window_offset_y;
    to.window_x1 = from.window_x1;
    to.window_y1 = from.window_y1;
    to.window_x2 = from.window_x2;
    to.window_y2 = from.window_y2;
    to.draw_angle = from.draw_angle;
    to.draw_scale = from.draw_scale;
}

void screen_set_mode(int32_t mode, int32_t active, int32_t visual, uint32_t given) {
    if (error_pending()) return;
    ScreenState& s = screen_state();
    const bool mode_given = given & screen_mode_given;
    const bool active_given = given & screen_active_given;
    bool visual_given = given & screen_visual_given;
    // Any call other than a bare mode 0 ends first_screen; nothing here sets it again.
    if (s.first_screen && !(mode_given && mode == 0 && !active_given && !visual_given)) s.first_screen = false;

    bool new_screen = false, page_change = false;
    int32_t handed_over = 0;
    if (mode_given) {
        if (mode < 0) {
            // Mode -5 hands image 5 over as the screen. The 64-bit negation keeps the lowest
            // int32_t from overflowing. A number at or above s.count, or an image not in use,
            // gives error 258.
            const int64_t n = -int64_t(mode);
            const ImageRecord* r = n < int64_t(s.count) ? image_record(int32_t(n)) : nullptr;
            if (!r || !r->in_use) {
                error_raise(258);
                return;
            }
            if (int32_t(n) != s.page_table[0] && (r->flags & image_is_page)) {
                // Another page of this screen is released with the screen it
                // belongs to; it cannot become the new screen.
                error_raise(5);
                return;
            }
            handed_over = int32_t(n);
            new_screen = handed_over != s.page_table[0];
        } else {
            if (!mode_selectable(mode)) {
                error_raise(5);
                return;
            }
            const ImageRecord* first = image_record(s.page_table[0]);
            const PendingTextSize& p = s.pending_text_size;
            // Any pending text size rebuilds even a screen already in this mode.
            new_screen = !s.page_table[0] || first->mode != mode || p.columns != -1 || p.rows != -1 || p.font != -1;
        }
    }
    if (active_given) {
        if (active < 0 || active > screen_page_max) {
            error_raise(5);
            return;
        }
        if (!visual_given) visual = active, visual_given = true;
        // Pages of a screen still to be made are looked up only after it exists. Here, a 0 from
        // screen_page_get ends the call with nothing changed.
        if (!new_screen) {
            const int32_t page = screen_page_get(active);
            if (!page) return;
            page_change |= page != s.destination || page != s.source;
        }
    }
    if (visual_given) {
        if (visual < 0 || visual > screen_page_max) {
            error_raise(5);
            return;
        }
        if (!new_screen) {
            const int32_t page = screen_page_get(visual);
            if (!page) return;
            page_change |= page != image_display_number();
        }
    }
    if (!new_screen && !page_change) return;

    // A text grid whose pages cannot be stored leaves the screen as it was.
    TextGeometry text{};
    // The grid is worked out and checked before anything is released, so error 5 leaves the old
    // screen and its pages in place.
    if (new_screen && mode_given && mode == 0) {
        text = text_geometry(text_size_of(image_record(s.page_table[0])), s.pending_text_size);
        if (!text_geometry_storable(text)) {
            error_raise(5);
            return;
        }
    }

    // Only a new screen pauses the frame producer, and producer_resume runs only when
    // producer_pause_begin reported a pause.
    const bool paused = new_screen && producer_pause_begin();
    previous_frame_valid.store(0);

    if (new_screen) {
        // Measured before screen_release, which frees the page it is read from.
        const TextSize previous = text_size_of(image_record(s.page_table[0]));
        screen_release(s);
        if (handed_over) {
            s.page_table[0] = handed_over;
            s.screen_is_image = true;
        } else if (mode == 0) {
            text_screen_make(s, text);
        } else {
            graphics_screen_make(s, mode, previous);
        }
        // The new page 0 becomes display, destination and source, and last_active_page becomes 0.
        // An active page given in the same call therefore switches from page 0 and takes its
        // graphics state.
        const int32_t first = s.page_table[0];
        image_record(first)->flags |= image_is_page;
        select_display(first);
        select_destination(first);
        select_source(first);
        image_destination()->draw_angle = 0;
        image_destination()->draw_scale = 1;
        s.last_active_page = 0;
        keybar_request_redraw();
        keybar_refresh();
    }

    if (active_given) {
        const int32_t page = screen_page_get(active);
        if (page && (page != s.destination || page != s.source)) {
            select_destination(page);
            select_source(page);
            destination_window_reset();
            // A graphics page takes the graphics state of the page last active, so drawing goes on
            // with that viewport and window. last_active_page moves even when the new page is
            // text.
            if (active != s.last_active_page) {
                const ImageRecord* before = image_record(screen_page_number(s.last_active_page));
                ImageRecord& d = *image_destination();
                if (!d.is_text && before && before->in_use) graphics_state_copy(*before, d);
                s.last_active_page = active;
            }
        }
    }
    if (visual_given) {
        const int32_t page = screen_page_get(visual);
        if (page && page != image_display_number()) {
            select_display(page);
            // The reset acts on the destination, not on the page now shown.
            destination_window_reset();
        }
    }
    if (paused) producer_resume();
}

// Without a destination, nothing changes. Otherwise the foreground is 15 on background 0, except
// mode 0 takes 7, modes 1 and 10 take 3, and modes 2 and 11 take 1. Mode 32 takes an all-ones ARGB
// foreground over full alpha with zero channels. draw_colour follows the foreground.
void image_reset_colours() {
    ImageRecord* d = image_destination();
    if (!d) return;
    d->foreground = 15;
    d->background = 0;
    switch (d->mode) {
        case 0:
            d->foreground = 7;
            break;
        case 1:
        case 10:
            d->foreground = 3;
            break;
        case 2:
        case 11:
            d->foreground = 1;
            break;
        case 32:
            d->foreground = int32_t(0xFFFFFFFFu);
            d->background = 0xFF000000u;
            break;
        default:
            break;
    }
    d->draw_colour = uint32_t(d->foreground);
}
