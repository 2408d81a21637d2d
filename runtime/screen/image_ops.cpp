// The program's handle-level image operations: new, copy, free, page copy,
// text-grid size, fonts and palette entries.
#include "image_ops.h"

#include "fonts.h"
#include "image.h"
#include "runtime/core/error.h"
#include "screen_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Set only by screen_set_text_size with target 2 and a column count of 1 to 255, and read back by
// printer_line_width; until then it is 80.
int32_t printer_width = 80;
// Stays null until the display hands a maker to image_hardware_maker_set; while it is null,
// image_copy's mode 33 answers -1.
HardwareImageMaker hardware_image_maker = nullptr;

// These are the modes record_defaults knows. image_new checks the mode here, before image_create,
// so a wrong mode raises error 5 instead of coming back as -1, the out-of-storage answer.
bool mode_exists(int32_t mode) {
    return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13) || mode == 32 || mode == 256;
}

// The target of an operation with an optional handle; 0 after an error.
int32_t target_resolve(int32_t handle, bool given) {
    // A given handle goes through image_resolve: a bad negative handle raises 258, and a handle of
    // 0 or more can create that page. With no handle, the destination number is used unchecked.
    return given ? image_resolve(handle) : image_destination_number();
}

// screen_page_copy's resolution: a bad image handle is misuse there.
int32_t page_copy_resolve(int32_t handle) {
    // Pages resolve as in image_resolve, but a bad image handle raises 5 here instead of 258. The
    // negation is done in 64 bits so that INT32_MIN gives 2^31 and does not overflow, and n is
    // checked against the count before the look-up.
    if (handle >= 0) return screen_page_get(handle);
    const int64_t n = -int64_t(handle);
    const ImageRecord* r = n < int64_t(image_table_count()) ? image_record(int32_t(n)) : nullptr;
    if (!r || !r->in_use) {
        error_raise(5);
        return 0;
    }
    return int32_t(n);
}

// Numbers below 32 never count as loaded here. The upper bound is checked before loaded[] is
// indexed.
bool font_loaded(int32_t font) { return font > 31 && font < font_table_size && font_table.loaded[font]; }

// Resets an image to its mode's defaults but keeps its colours.
void image_reset_keeping_colours(int32_t number) {
    // image_reset puts foreground, background and draw colour back to the mode's defaults, so they
    // are saved first and restored afterwards; the palette, the contents and the rest still go
    // back to the defaults.
    ImageRecord& r = *image_record(number);
    const int32_t foreground = r.foreground;
    const uint32_t background = r.background, draw_colour = r.draw_colour;
    image_reset(number);
    r.foreground = foreground;
    r.background = background;
    r.draw_colour = draw_colour;
}

// The font whose cells divide a graphics image of mode 1 to 13 into the
// grid (whole cells, as 350 pixels make 43 rows of 8), or 0.
int32_t graphics_font_for(const ImageRecord& r, int32_t columns, int32_t rows, bool columns_given, bool rows_given) {
    // Columns fit only when width / 8 equals them. Example for rows given: 640x350 in mode 10 with
    // 25 rows gives 350 / 8 = 43, which fails, then 350 / 14 = 25, so the answer is 14. With no
    // rows given, the current font keeps its class (taller than 8 or not), and that gives 0 in
    // modes where tall is 0.
    int32_t tall = 0;  // the taller font the mode allows besides 8
    if (r.mode == 9 || r.mode == 10) tall = 14;
    if (r.mode == 11 || r.mode == 12) tall = 16;
    if (columns_given && r.width / 8 != columns) return 0;
    if (!rows_given) {
        // The clamp keeps the index inside font_table even when the record holds an odd font
        // number.
        const bool taller = font_table.height[std::clamp(r.font, 0, font_table_size - 1)] > 8;
        return taller ? tall : 8;
    }
    if (r.height / 8 == rows) return 8;
    if (tall && r.height / tall == rows) return tall;
    return 0;
}

// Leaves the wanted size where screen_set_mode can find it, then asks for mode 0 with only the
// mode given, so the active and visual pages are not passed.
void text_mode_request(int32_t columns, int32_t rows, int32_t font) {
    PendingTextSize& pending = screen_pending_text_size();
    pending.columns = columns;
    pending.rows = rows;
    pending.font = font;
    screen_set_mode(0, 0, 0, screen_mode_given);
}

}  // namespace

int32_t image_new(int32_t width, int32_t height, int32_t mode, bool mode_given) {
    if (error_pending()) return 0;
    // Sizes the record cannot hold are refused like sizes below 1.
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || (mode_given && !mode_exists(mode))) {
        error_raise(5);
        return 0;
    }
    const ImageRecord* d = image_destination();
    // With no mode given, the new image takes the destination's mode and, below, its colours and
    // font.
    if (!mode_given) mode = d->mode;
    const int32_t number = image_create(width, height, mode);
    // -1 cannot be mistaken for an image handle because entry 1 is never handed out.
    if (!number) return -1;
    if (!mode_given) {
        d = image_destination();
        ImageRecord& r = *image_record(number);
        // The mode is the destination's, so both records have a palette or neither does (mode 32).
        if (d->palette && r.palette) memcpy(r.palette, d->palette, 256 * sizeof(uint32_t));
        // Applied rather than copied, so the print window fits the new font.
        image_apply_font(d->font, r);
        // The draw colour is not copied and keeps the default of the new image's mode.
        r.foreground = d->foreground;
        r.background = d->background;
        r.transparent_colour = d->transparent_colour;
        r.no_blend = d->no_blend;
        r.print_mode = d->print_mode;
    }
    return -number;
}

void image_hardware_maker_set(HardwareImageMaker maker) { hardware_image_maker = maker; }

int32_t image_copy(int32_t handle, int32_t mode, bool mode_given) {
    // Unlike image_new, every failure here answers -1, an error included.
    if (error_pending()) return -1;
    const int32_t number = image_resolve(handle);
    if (!number) return -1;
    // A given mode that equals the image's own is a plain copy. The one change allowed is 32 to
    // 33, which hands the pixels to the hardware maker; any other change is error 5.
    if (mode_given && mode != image_record(number)->mode) {
        if (mode == 33 && image_record(number)->mode == 32)
            return hardware_image_maker ? hardware_image_maker(*image_record(number)) : -1;
        error_raise(5);
        return -1;
    }
    const int32_t copy = image_slot_new();
    const ImageRecord& from = *image_record(number);
    ImageRecord& to = *image_record(copy);
    to = from;
    // The copy takes every field, then drops page status and both ownership bits and clears the
    // pointers. Releasing a half-made copy therefore never frees the original's storage or
    // palette.
    to.flags &= ~(image_is_page | image_owns_pixels | image_owns_palette);
    to.pixels = nullptr;
    to.palette = nullptr;
    const size_t bytes = size_t(from.width) * from.height * from.bytes_per_pixel;
    to.pixels = static_cast<uint8_t*>(malloc(bytes));
    if (to.pixels) {
        memcpy(to.pixels, from.pixels, bytes);
        to.flags |= image_owns_pixels;
    }
    // A page's palette is page 0's shared one; the copy always gets a palette of its own.
    if (from.palette) {
        to.palette = static_cast<uint32_t*>(malloc(256 * sizeof(uint32_t)));
        if (to.palette) {
            memcpy(to.palette, from.palette, 256 * sizeof(uint32_t));
            to.flags |= image_owns_palette;
        }
    }
    // image_release frees only what the flags say the copy owns, so a failure partway through
    // leaves nothing behind.
    if (!to.pixels || (from.palette && !to.palette)) {
        image_release(copy);
        return -1;
    }
    return -copy;
}

void image_free(int32_t handle, bool handle_given) {
    if (error_pending()) return;
    // Handles of 0 or more name pages and are refused before resolving, so freeing a page number
    // never creates that page first.
    if (handle_given && handle >= 0) {
        error_raise(5);
        return;
    }
    const int32_t number = target_resolve(handle, handle_given);
    if (!number) return;
    // Without a handle the destination is freed, and it may be a page; the flag catches that case.
    if (image_record(number)->flags & image_is_page) {
        error_raise(5);
        return;
    }
    // Selections that point at the freed image move to the display image, so they never point at a
    // released entry.
    if (image_destination_number() == number) select_destination(image_display_number());
    if (image_source_number() == number) select_source(image_display_number());
    image_release(number);
}

void screen_page_copy(int32_t from, int32_t to) {
    if (error_pending()) return;
    const int32_t a = page_copy_resolve(from);
    if (!a) return;
    const int32_t b = page_copy_resolve(to);
    // Copying a page or image onto itself does nothing.
    if (!b || a == b) return;
    const ImageRecord& src = *image_record(a);
    ImageRecord& dst = *image_record(b);
    // For 1-byte images the target's colour mask must cover the source's. Mode 13 (mask 255) onto
    // mode 12 (mask 15) is refused; the other way round is allowed.
    if (src.bytes_per_pixel != dst.bytes_per_pixel || src.width != dst.width || src.height != dst.height ||
        (src.bytes_per_pixel == 1 && dst.colour_mask < src.colour_mask)) {
        error_raise(5);
        return;
    }
    memcpy(dst.pixels, src.pixels, size_t(src.width) * src.height * src.bytes_per_pixel);
}

void screen_set_text_size(int32_t target, int32_t columns, int32_t rows, uint32_t given) {
    if (error_pending()) return;
    const bool columns_given = given & text_size_columns_given;
    const bool rows_given = given & text_size_rows_given;
    // Any other target-2 form, rows given included, falls through to error 5 below.
    if (target == 2 && columns_given && !rows_given && columns >= 1 && columns <= 255) {
        printer_width = columns;
        return;
    }
    if (target != 0) {
        error_raise(5);
        return;
    }
    // This is cleared before the arguments are checked, so a call that is then refused still marks
    // the screen as no longer the untouched start-up one.
    screen_first_screen_set(false);
    if ((!columns_given && !rows_given) || (columns_given && (columns < 1 || columns > 0xFFFF)) ||
        (rows_given && (rows < 1 || rows > 0xFFFF))) {
        error_raise(5);
        return;
    }
    ImageRecord& d = *image_destination();
    // The font comes from the rows: 50 or more give 8, 43 to 49 give 14, others give 16, and 40
    // columns or fewer add 1. Example: 40x25 gives 16 + 1 = 17. If font and size already match,
    // nothing happens.
    if (d.mode == 0) {
        if (!columns_given) columns = d.width;
        if (!rows_given) rows = d.height;
        int32_t font = rows >= 50 ? 8 : rows >= 43 ? 14 : 16;
        if (columns <= 40) font += 1;
        if (font == d.font && columns == d.width && rows == d.height) return;
        text_mode_request(columns, rows, font);
        return;
    }
    if (d.mode >= 1 && d.mode <= 13) {
        const int32_t font = graphics_font_for(d, columns, rows, columns_given, rows_given);
        if (font) {
            const int32_t first = screen_page_number(0);
            // The fit is worked out on the destination, but the font goes onto page 0. When page 0
            // already has that font, nothing changes.
            if (font != image_record(first)->font) {
                // The display may show one of the pages released here.
                const bool paused = screen_has_pages_above_zero() && producer_pause_begin();
                // Page 0 is reset, its contents cleared and its colours kept, before the new font
                // sets its cursor and print window.
                screen_pages_release_above_zero();
                image_reset_keeping_colours(first);
                image_apply_font(font, *image_record(first));
                previous_frame_valid.store(0);
                if (paused) producer_resume();
            }
            return;
        }
        // When no font fits, only standard text sizes switch the screen to text mode. Example:
        // mode 13 at 320 wide with 80 columns fails the fit (320 / 8 = 40), then passes here and
        // becomes a text-mode request.
        const bool columns_fit = !columns_given || columns == 40 || columns == 80;
        const bool rows_fit = !rows_given || rows == 25 || rows == 43 || rows == 50;
        if (!columns_fit || !rows_fit) {
            error_raise(5);
            return;
        }
        PendingTextSize& pending = screen_pending_text_size();
        // -1 marks each part that was not asked for; the font is always left for the mode
        // selection.
        pending.columns = columns_given ? columns : -1;
        pending.rows = rows_given ? rows : -1;
        pending.font = -1;
        screen_set_mode(0, 0, 0, screen_mode_given);
        return;
    }
    // Modes 32 and 256: the image itself is resized to the grid.
    const int32_t cw = std::max(image_char_width(d), 1), ch = std::max(image_char_height(d), 1);
    // The product is taken in 64 bits, so a large column count times the cell width cannot wrap
    // before the 0xFFFF check.
    const int64_t width = columns_given ? int64_t(columns) * cw : d.width;
    const int64_t height = rows_given ? int64_t(rows) * ch : d.height;
    if (width > 0xFFFF || height > 0xFFFF) {
        error_raise(5);
        return;
    }
    if (width == d.width && height == d.height) return;
    // The storage is taken before anything changes, so a failure leaves the image as it was.
    auto* storage = static_cast<uint8_t*>(calloc(size_t(width) * size_t(height), d.bytes_per_pixel));
    if (!storage) {
        error_raise(5);
        return;
    }
    // The display may show a released page or the image whose storage is
    // replaced; one pause covers both.
    const bool paused = (screen_has_pages_above_zero() || (d.flags & image_is_page)) && producer_pause_begin();
    // A destination among the released pages falls back to page 0, which is
    // then the image resized.
    screen_pages_release_above_zero();
    // The number is read again after the release, because the destination may have moved to page
    // 0.
    const int32_t number = image_destination_number();
    ImageRecord& r = *image_record(number);
    // Storage the image does not own may be smaller than the new size, so it
    // always gets a block of its own.
    if (r.flags & image_owns_pixels) free(r.pixels);
    r.pixels = storage;
    r.flags |= image_owns_pixels;
    r.width = uint16_t(width);
    r.height = uint16_t(height);
    // Saved because image_reset puts back the mode's default font.
    const int32_t font = r.font;
    image_reset_keeping_colours(number);
    image_apply_font(font, r);
    previous_frame_valid.store(0);
    if (paused) producer_resume();
}

int32_t printer_line_width() { return printer_width; }

void font_set(int32_t font, int32_t handle, bool handle_given) {
    if (error_pending()) return;
    const int32_t number = target_resolve(handle, handle_given);
    if (!number) return;
    if (!font_is_builtin(font) && !font_loaded(font)) {
        error_raise(258);
        return;
    }
    ImageRecord& r = *image_record(number);
    // Text images take only monospace fonts.
    if (r.is_text && !(font_table.flags[font] & font_flag_monospace)) {
        error_raise(5);
        return;
    }
    // On a text page the font goes onto every page. image_record(0) is never null, so the second
    // test is what skips page-table gaps.
    if (r.is_text && (r.flags & image_is_page)) {
        const bool paused = producer_pause_begin();
        for (uint32_t p = 0; p < screen_page_count(); ++p)
            if (ImageRecord* page = image_record(screen_page_number(p)); page && screen_page_number(p))
                image_apply_font(font, *page);
        previous_frame_valid.store(0);
        if (paused) producer_resume();
        return;
    }
    image_apply_font(font, r);
}

// A given font must be 8, 14, 16 or loaded, otherwise error 258. With no font given, the
// destination's font is used, and a number outside the table answers 0 without an error.
static int32_t font_metric(int32_t font, bool font_given, const int32_t* table) {
    if (error_pending()) return 0;
    if (font_given) {
        if (font != 8 && font != 14 && font != 16 && !font_loaded(font)) {
            error_raise(258);
            return 0;
        }
    } else {
        font = image_destination()->font;
        if (font < 0 || font >= font_table_size) return 0;
    }
    return table[font];
}

int32_t font_width(int32_t font, bool font_given) { return font_metric(font, font_given, font_table.width); }
int32_t font_height(int32_t font, bool font_given) { return font_metric(font, font_given, font_table.height); }

void palette_set_entries(int32_t first, const uint32_t* colours, int32_t count, int32_t handle, bool handle_given) {
    if (error_pending()) return;
    const int32_t number = target_resolve(handle, handle_given);
    if (!number) return;
    ImageRecord& r = *image_record(number);
    // Writing first > 256 - count cannot overflow as first + count could. Example: first 250 with
    // count 6 fits; count 7 is refused. A count of 0 copies nothing. Images without a palette
    // (32-bit) raise 5, and a page's palette is shared, so all pages see the change.
    if (!r.palette || first < 0 || count < 0 || first > 256 - count) {
        error_raise(5);
        return;
    }
    memcpy(r.palette + first, colours, size_t(count) * sizeof(uint32_t));
}

void palette_set_entry(int32_t entry, uint32_t colour, int32_t handle, bool handle_given) {
    // One entry is the range form with a count of 1, so it gets the same checks.
    palette_set_entries(entry, &colour, 1, handle, handle_given);
}
