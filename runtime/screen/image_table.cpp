// The screen subsystem: every drawing surface is an ImageRecord in one table;
// screens are lists of pages over those records. This file holds the table,
// image creation and defaults, pages and the current selections. Screen-mode
// selection is in screen_mode.cpp, pixels in pixels.cpp, text output in
// text_output.cpp, the handle-level operations in image_ops.cpp, the fonts and
// colour tables in fonts.cpp. The display pipeline reads the display image
// and its palette from the main-loop thread.
#include "fonts.h"
#include "pixels.h"
#include "runtime/core/display_words.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/program.h"
#include "runtime/platform/platform.h"
#include "screen_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Both counters start at 0 and are reset by image_table_init.
std::atomic<int32_t> producer_pause{0};
std::atomic<int32_t> previous_frame_valid{0};

namespace {

// The one ScreenState behind every function here: the record chunks, the free stack, the page
// table and the selections.
ScreenState state;

bool chunk_add() {
    // The chunk index follows from the capacity; for example, a capacity of 8192 fills chunk 2.
    // The call fails at image_table_max_chunks or when calloc fails.
    const uint32_t chunk = state.capacity / image_table_chunk;
    if (chunk >= image_table_max_chunks) return false;
    auto* records = static_cast<ImageRecord*>(calloc(image_table_chunk, sizeof(ImageRecord)));
    if (!records) return false;
    // Placement new gives each zeroed record its member defaults.
    for (uint32_t i = 0; i < image_table_chunk; ++i) new (&records[i]) ImageRecord();
    state.chunks[chunk] = records;
    state.capacity += image_table_chunk;
    return true;
}

// Fields of image_create_over steps 2 to 8 that depend only on the mode;
// false for a mode that does not exist.
bool record_defaults(ImageRecord& r, int32_t mode) {
    // These are the values most modes share; each case overrides only what differs. For an unknown
    // mode the record is left partly written, which is why callers fill a scratch record.
    r.bytes_per_pixel = 1;
    r.font = 16;
    r.foreground = 15;
    r.background = 0;
    r.print_mode = 3;
    r.draw_angle = 0;
    r.draw_scale = 1;
    switch (mode) {
        case 0:
            r.bits_per_pixel = 16;
            r.bytes_per_pixel = 2;
            r.foreground = 7;
            r.is_text = 1;
            r.cursor_visible = 0;
            r.cursor_start = 4;
            r.cursor_stop = 4;
            break;
        case 1:
            r.bits_per_pixel = 2, r.font = 8, r.foreground = 3;
            break;
        case 2:
            r.bits_per_pixel = 1, r.font = 8, r.foreground = 1;
            break;
        case 7:
        case 8:
            r.bits_per_pixel = 4, r.font = 8;
            break;
        case 9:
            r.bits_per_pixel = 4, r.font = 14;
            break;
        case 10:
            r.bits_per_pixel = 2, r.font = 14, r.foreground = 3;
            break;
        case 11:
            r.bits_per_pixel = 1, r.foreground = 1;
            break;
        case 12:
            r.bits_per_pixel = 4;
            break;
        case 13:
        case 256:
            r.bits_per_pixel = 8;
            if (mode == 13) r.font = 8;
            break;
        case 32:
            r.bits_per_pixel = 32;
            r.bytes_per_pixel = 4;
            // 32-bit images default to opaque white drawn on opaque black.
            r.foreground = int32_t(0xFFFFFFFFu);
            r.background = 0xFF000000u;
            break;
        default:
            return false;
    }
    r.draw_colour = uint32_t(r.foreground);
    // 4 bits give 15, 8 give 255, 16 (text cells) give 65535, and 32 give all ones; shifting 1u by
    // 32 would be undefined, hence the guard.
    r.colour_mask = r.bits_per_pixel >= 32 ? 0xFFFFFFFFu : (1u << r.bits_per_pixel) - 1;
    return true;
}

// Steps 6 to 8 of image creation: cursor, print window and graphics state.
void record_geometry_defaults(ImageRecord& r) {
    r.cursor_column = 1;
    r.cursor_row = 1;
    r.print_top = 1;
    // The print window ends one row above the last: 25 rows give 24. It is never below 1.
    r.print_bottom = int16_t(std::max(image_rows(r) - 1, 1));
    // Text images stop here. Graphics images put the pen at the centre and make the viewport and
    // window cover the whole image.
    if (r.mode == 0) return;
    r.graphics_x = float(r.width) / 2;
    r.graphics_y = float(r.height) / 2;
    r.view_x2 = r.width - 1;
    r.view_y2 = r.height - 1;
    r.window_scale_x = r.window_scale_y = 1;
    r.window_x2 = float(r.width - 1);
    r.window_y2 = float(r.height - 1);
}

void storage_clear(ImageRecord& r) {
    // A record made over null storage has nothing to clear.
    if (!r.pixels) return;
    const uint64_t cells = uint64_t(r.width) * r.height;
    if (r.mode == 0) {
        for (uint64_t i = 0; i < cells; ++i) {
            // Each text cell becomes a space with attribute 0x07; graphics storage is zeroed.
            r.pixels[2 * i] = 0x20;
            r.pixels[2 * i + 1] = 0x07;
        }
    } else {
        memset(r.pixels, 0, size_t(cells * r.bytes_per_pixel));
    }
}

}  // namespace

ScreenState& screen_state() { return state; }

void image_table_init() {
    // A table built again (tests rebuild the subsystem between cases) first
    // releases every image it still holds.
    for (uint32_t n = 0; n < state.count; ++n) image_release(int32_t(n));
    // Chunks are filled in order, so the first null one ends the list. image_release above skips
    // entries not in use.
    for (uint32_t c = 0; c < image_table_max_chunks && state.chunks[c]; ++c) {
        free(state.chunks[c]);
        state.chunks[c] = nullptr;
    }
    free(state.free_stack);
    free(state.page_table);
    state.count = state.capacity = 0;
    state.free_top = -1;
    state.free_capacity = image_table_chunk;
    state.free_stack = static_cast<int32_t*>(malloc(state.free_capacity * sizeof(int32_t)));
    state.page_count = 1;
    // Page 0 starts as a gap; the start-up mode puts an image there.
    state.page_table = static_cast<int32_t*>(calloc(1, sizeof(int32_t)));
    if (!chunk_add() || !state.free_stack || !state.page_table) error_raise(502);
    state.destination = state.source = 0;
    state.display.store(0);
    state.destination_record = state.source_record = nullptr;
    state.display_record.store(nullptr);
    state.last_active_page = 0;
    state.first_screen = false;
    state.screen_is_image = false;
    state.pending_text_size = PendingTextSize{};
    producer_pause.store(0);
    previous_frame_valid.store(0);
    // Entries 0 and 1 are never handed out: 0 means "no image" and -1 is
    // image_new's out-of-storage answer.
    image_slot_new();
    image_slot_new();
    image_record(0)->in_use = 0;
    image_record(1)->in_use = 0;
}

uint32_t image_table_count() { return state.count; }
uint32_t image_table_capacity() { return state.capacity; }

ImageRecord* image_record(int32_t number) {
    // The bound is the capacity, not the count, so entries never handed out still give a record.
    // Example: 5000 is chunk 1, entry 904.
    if (number < 0 || uint32_t(number) >= state.capacity) return nullptr;
    return &state.chunks[uint32_t(number) / image_table_chunk][uint32_t(number) % image_table_chunk];
}

int32_t image_slot_new() {
    int32_t number;
    if (state.free_top >= 0) {
        // Freed numbers come back first, the most recently freed one first.
        number = state.free_stack[state.free_top--];
    } else {
        // Records grow by whole chunks and never move, so the frame producer's
        // pointer to the display record stays valid.
        if (state.count >= state.capacity && !chunk_add()) error_raise(502);
        number = int32_t(state.count++);
    }
    // Entries arrive zeroed either from chunk_add or from image_slot_free's reset, so only in_use
    // has to be set.
    image_record(number)->in_use = 1;
    return number;
}

int32_t image_slot_free(int32_t number) {
    ImageRecord* r = image_record(number);
    if (!r || !r->in_use) return 0;
    // free_top is -1 when the stack is empty; a full stack grows by one chunk's worth of entries.
    if (uint32_t(state.free_top + 1) >= state.free_capacity) {
        const uint32_t capacity = state.free_capacity + image_table_chunk;
        auto* grown = static_cast<int32_t*>(realloc(state.free_stack, capacity * sizeof(int32_t)));
        if (!grown) error_raise(503);
        state.free_stack = grown;
        state.free_capacity = capacity;
    }
    // No memory-block facility here, so there is never a lock to release.
    *r = ImageRecord();
    state.free_stack[++state.free_top] = number;
    return 1;
}

int32_t image_resolve(int32_t handle) {
    if (handle >= 0) return screen_page_get(handle);
    const int64_t n = -int64_t(handle);
    // Handle 0 takes the page path, so n is at least 1 here; entry 1 is never in use and raises
    // 258.
    if (n >= int64_t(state.count) || !image_record(int32_t(n))->in_use) {
        error_raise(258);
        return 0;
    }
    return int32_t(n);
}

int32_t image_create_over(uint8_t* storage, uint64_t storage_bytes, int32_t width, int32_t height, int32_t mode) {
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return 0;
    // A scratch record takes the defaults, so an unknown mode or storage that is too small fails
    // before any entry is taken. Example: 100x100 in mode 32 needs 40000 bytes.
    ImageRecord defaults;
    defaults.in_use = 1;
    if (!record_defaults(defaults, mode)) return 0;
    // Every later clear and frame reads the whole grid from this storage.
    if (storage && image_storage_bytes(width, height, defaults.bytes_per_pixel) > storage_bytes) return 0;
    const int32_t number = image_slot_new();
    ImageRecord& r = *image_record(number);
    r = defaults;
    r.pixels = storage;
    r.width = uint16_t(width);
    r.height = uint16_t(height);
    r.mode = uint16_t(mode);
    // Every mode but 32 gets a palette of its own, and with it a transparent colour of -1; 32-bit
    // images keep 0.
    if (mode != 32) {
        r.palette = static_cast<uint32_t*>(calloc(256, sizeof(uint32_t)));
        if (!r.palette) {
            image_slot_free(number);
            return 0;
        }
        r.flags |= image_owns_palette;
        palette_reset(r);
        r.transparent_colour = -1;
    }
    // This runs after width, height and mode are set, because the rows depend on the height and
    // the font.
    record_geometry_defaults(r);
    return number;
}

int32_t image_create(int32_t width, int32_t height, int32_t mode) {
    // With null storage the size check is skipped; the exact grid is then allocated here and
    // cleared.
    const int32_t number = image_create_over(nullptr, 0, width, height, mode);
    if (!number) return 0;
    ImageRecord& r = *image_record(number);
    r.pixels = static_cast<uint8_t*>(malloc(image_storage_bytes(width, height, r.bytes_per_pixel)));
    if (!r.pixels) {
        image_release(number);
        return 0;
    }
    r.flags |= image_owns_pixels;
    storage_clear(r);
    return number;
}

void image_release(int32_t number) {
    ImageRecord* r = image_record(number);
    if (!r || !r->in_use) return;
    // Only storage and palettes the flags mark as owned are freed, so pages and images over
    // outside storage leave those alone.
    if (r->flags & image_owns_pixels) free(r->pixels);
    if (r->flags & image_owns_palette) free(r->palette);
    image_slot_free(number);
}

void image_reset(int32_t number) {
    ImageRecord& r = *image_record(number);
    ImageRecord defaults;
    // A scratch record takes the mode's defaults; identity, storage, palette pointer and ownership
    // are copied in before it replaces the record.
    record_defaults(defaults, r.mode);
    // Everything but identity, storage and ownership goes back to the defaults.
    defaults.in_use = r.in_use;
    defaults.is_console = r.is_console;
    defaults.lock = r.lock;
    defaults.lock_id = r.lock_id;
    defaults.width = r.width;
    defaults.height = r.height;
    defaults.mode = r.mode;
    defaults.pixels = r.pixels;
    defaults.palette = r.palette;
    defaults.flags = r.flags;
    // The same rule as in image_create_over: -1 with a palette, 0 without.
    defaults.transparent_colour = r.palette ? -1 : 0;
    r = defaults;
    if (r.palette) palette_reset(r);
    record_geometry_defaults(r);
    storage_clear(r);
}

void palette_reset(ImageRecord& r) {
    // Records without a palette and 32-bit records are left unchanged.
    if (!r.palette || r.bits_per_pixel >= 32) return;
    uint32_t* p = r.palette;
    switch (r.mode) {
        case 1:
            p[0] = MasterPalette[0], p[1] = MasterPalette[3], p[2] = MasterPalette[5], p[3] = MasterPalette[7];
            break;
        case 2:
        case 11:
            // These two carry no alpha, unlike the master colours.
            p[0] = 0x00000000u;
            p[1] = 0x00FFFFFFu;
            break;
        case 9:
            // Each of the 16 entries is looked up in EgaColourTable through ega_default_entries.
            for (int i = 0; i < 16; ++i) p[i] = EgaColourTable[ega_default_entries[i]];
            break;
        case 10:
            // Only entries 4 to 7 are written; the others keep what they held, zeros on a palette
            // fresh from calloc.
            p[4] = 0, p[5] = 4, p[6] = 6, p[7] = 8;
            break;
        case 13:
        case 256:
            memcpy(p, MasterPalette, sizeof MasterPalette);
            break;
        default:
            // Modes 0, 7, 8 and 12 take the first 16 master colours.
            memcpy(p, MasterPalette, 16 * sizeof(uint32_t));
            break;
    }
}

int32_t image_char_width(const ImageRecord& r) {
    // Text images count a cell as 1x1, so their columns and rows are their width and height. A
    // font outside the table gives 0, which image_columns and image_rows treat as 1-pixel cells.
    if (r.is_text) return 1;
    return r.font >= 0 && r.font < font_table_size ? font_table.width[r.font] : 0;
}

int32_t image_char_height(const ImageRecord& r) {
    if (r.is_text) return 1;
    return r.font >= 0 && r.font < font_table_size ? font_table.height[r.font] : 0;
}

int32_t image_columns(const ImageRecord& r) {
    if (r.is_text) return r.width;
    const int32_t cw = image_char_width(r);
    return cw ? r.width / cw : r.width;
}

// Example: 350 pixels high with a 14-high font give 25 rows.
int32_t image_rows(const ImageRecord& r) {
    if (r.is_text) return r.height;
    const int32_t ch = image_char_height(r);
    return ch ? r.height / ch : r.height;
}

// The font is not checked. The cursor and print window are set as record_geometry_defaults sets
// them; the graphics state is left alone.
void image_apply_font(int32_t font, ImageRecord& r) {
    r.font = font;
    r.cursor_column = 1;
    r.cursor_row = 1;
    r.print_top = 1;
    r.print_bottom = int16_t(std::max(image_rows(r) - 1, 1));
}

int32_t screen_page_number(int32_t page) {
    // The answer is 0 for a negative page, for a page past the table and for a gap.
    if (page < 0 || uint32_t(page) >= state.page_count) return 0;
    return state.page_table[page];
}

uint32_t screen_page_count() { return state.page_count; }

int32_t screen_page_get(int32_t page) {
    if (page < 0) return 0;
    if (page > screen_page_max) {
        // Each page is a whole screen of its own: a number this large is a
        // mistake, not a wish for gigabytes of pages.
        error_raise(5);
        return 0;
    }
    // The table grows to page + 1 entries and the new ones are zeroed: page 3 with a length of 1
    // gives length 4, with entries 1 to 3 empty.
    if (uint32_t(page) >= state.page_count) {
        const uint32_t length = uint32_t(page) + 1;
        auto* grown = static_cast<int32_t*>(realloc(state.page_table, size_t(length) * sizeof(int32_t)));
        if (!grown) {
            error_raise(5);
            return 0;
        }
        memset(grown + state.page_count, 0, size_t(length - state.page_count) * sizeof(int32_t));
        state.page_table = grown;
        state.page_count = length;
    }
    if (state.page_table[page]) return state.page_table[page];
    const ImageRecord* first = image_record(state.page_table[0]);
    if (!first) {
        error_raise(5);
        return 0;
    }
    // A new page copies page 0's size and mode.
    const int32_t number = image_create(first->width, first->height, first->mode);
    if (!number) {
        error_raise(5);
        return 0;
    }
    ImageRecord& r = *image_record(number);
    first = image_record(state.page_table[0]);
    // The palette image_create just made is freed and page 0's is used instead. Clearing the
    // ownership bit keeps image_release from freeing page 0's palette.
    if (r.palette) {
        // Pages share page 0's colours: a palette change shows on all of them.
        free(r.palette);
        r.palette = first->palette;
        r.flags &= ~image_owns_palette;
    }
    // The page flag is what makes image_free refuse this image.
    r.flags |= image_is_page;
    image_apply_font(first->font, r);
    state.page_table[page] = number;
    return number;
}

// Each record pointer is cached beside its number, so image_destination needs no look-up. Records
// never move, so the pointer stays valid until the entry is released.
void select_destination(int32_t number) {
    state.destination = number;
    state.destination_record = image_record(number);
}

void select_source(int32_t number) {
    state.source = number;
    state.source_record = image_record(number);
}

void select_display(int32_t number) {
    // The pointer is stored before the number, both with release, so a thread that acquires the
    // new number also sees the new pointer.
    state.display_record.store(image_record(number), std::memory_order_release);
    state.display.store(number, std::memory_order_release);
}

void image_set_destination(int32_t handle) {
    if (error_pending()) return;
    const int32_t number = image_resolve(handle);
    if (number) select_destination(number);
}

void image_set_source(int32_t handle) {
    if (error_pending()) return;
    const int32_t number = image_resolve(handle);
    if (number) select_source(number);
}

// Handles are negated numbers, so a page selection reads back as its image handle, not as the page
// number.
int32_t image_get_destination() { return -state.destination; }
int32_t image_get_source() { return -state.source; }
ImageRecord* image_destination() { return state.destination_record; }
ImageRecord* image_source() { return state.source_record; }
int32_t image_destination_number() { return state.destination; }
int32_t image_source_number() { return state.source; }
int32_t image_display_number() { return state.display.load(std::memory_order_acquire); }
ImageRecord* image_display() { return state.display_record.load(std::memory_order_acquire); }

bool screen_first_screen() { return state.first_screen; }
void screen_first_screen_set(bool value) { state.first_screen = value; }
bool screen_is_image() { return state.screen_is_image; }
int32_t screen_last_active_page() { return state.last_active_page; }
PendingTextSize& screen_pending_text_size() { return state.pending_text_size; }

bool screen_has_pages_above_zero() {
    // The table can hold gaps, so every entry is tested.
    for (uint32_t p = 1; p < state.page_count; ++p)
        if (state.page_table[p]) return true;
    return false;
}

void screen_pages_release_above_zero() {
    const int32_t first = state.page_table[0];
    for (uint32_t p = 1; p < state.page_count; ++p) {
        const int32_t number = state.page_table[p];
        if (!number) continue;
        // Each selection is moved to page 0 before its page is released. The table keeps its
        // length; its entries become gaps that screen_page_get fills again on next use.
        if (state.destination == number) select_destination(first);
        if (state.source == number) select_source(first);
        if (image_display_number() == number) select_display(first);
        image_release(number);
        state.page_table[p] = 0;
    }
}

bool producer_pause_begin() {
    // Without auto display or running threads, there is no producer to pause.
    if (auto_display.load() == 0 || runtime_flags.threads_started.load() == 0) return false;
    int32_t expected = 0;
    // The compare-exchange sets 1 only from 0, so an earlier 1 or 2 is left as it is.
    producer_pause.compare_exchange_strong(expected, 1);
    while (producer_pause.load(std::memory_order_acquire) != 2) {
        // The main loop stops calling the producer once it shuts down, and
        // once a single requested frame has been served; waiting on would
        // hang the program thread, and the shutdown with it.
        if (runtime_flags.stop_requested.load()) {
            producer_pause.store(0);
            program_park();
        }
        expected = 1;
        // If auto display goes off while waiting, the request is withdrawn and false is returned,
        // so no resume is owed. If the producer has already answered 2, the exchange fails and the
        // loop ends with true.
        if (auto_display.load() == 0 && producer_pause.compare_exchange_strong(expected, 0)) return false;
        // A sleep of 0 gives the processor up while waiting for the producer's answer.
        platform_sleep_ms(0);
    }
    return true;
}

// The release store makes the program thread's record changes visible to the producer before it
// sees 0.
void producer_resume() { producer_pause.store(0, std::memory_order_release); }
