// Images and screens: the image record, the image table and its handles, the
// screen pages, the screen modes, and the destination, source and display
// images. The frame producer reads the display image from another thread;
// records never move once made, so its pointer stays valid while the table
// grows.
#pragma once

#include <atomic>
#include <cstdint>

// One drawing surface: a text image of character cells (low byte character,
// high byte attribute) or a graphics image of 1-byte colour numbers or 32-bit
// 0xAARRGGBB words, stored row by row without padding. In memory a normal
// struct; image_record_to_bytes / image_record_from_bytes give its 176-byte
// file form.
struct ImageRecord {
    void* lock = nullptr;  // memory-block lock; the runtime keeps none
    uint64_t lock_id = 0;
    uint8_t in_use = 0;
    uint8_t is_text = 0;
    uint8_t is_console = 0;  // printing goes to standard output
    uint16_t width = 0;      // pixels, or columns of a text image
    uint16_t height = 0;     // pixels, or rows of a text image
    uint8_t bytes_per_pixel = 0;
    uint8_t bits_per_pixel = 0;
    uint32_t colour_mask = 0;
    uint16_t mode = 0;  // 0, 1, 2, 7 to 13, 32 or 256
    int32_t foreground = 0;
    uint32_t background = 0;
    uint32_t draw_colour = 0;
    int32_t font = 0;
    int16_t print_top = 0;  // print window rows, 1-based
    int16_t print_bottom = 0;
    int16_t cursor_column = 0;  // text cursor, 1-based
    int16_t cursor_row = 0;
    uint8_t cursor_visible = 0;
    uint8_t cursor_start = 0;
    uint8_t cursor_stop = 0;
    uint8_t* pixels = nullptr;
    uint32_t flags = 0;           // image_owns_palette | image_is_page | image_owns_pixels
    uint32_t* palette = nullptr;  // 256 colours, null on 32-bit images
    int32_t transparent_colour = 0;
    uint8_t no_blend = 0;
    uint8_t wrap_pending = 0;  // 0, 1 line end owed, 2 owed after a bare locate
    uint8_t print_mode = 0;    // 1 foreground only, 2 background only, 3 both
    int32_t view_x1 = 0;
    int32_t view_y1 = 0;
    int32_t view_x2 = 0;
    int32_t view_y2 = 0;
    int32_t view_origin_x = 0;
    int32_t view_origin_y = 0;
    float graphics_x = 0;
    float graphics_y = 0;
    uint8_t coordinate_mode = 0;  // 0 pixels, 1 viewport, 2 window transform
    float window_scale_x = 0;
    float window_scale_y = 0;
    float window_offset_x = 0;
    float window_offset_y = 0;
    float window_x1 = 0;
    float window_y1 = 0;
    float window_x2 = 0;
    float window_y2 = 0;
    double draw_angle = 0;
    double draw_scale = 0;
};

constexpr uint32_t image_owns_palette = 1;
constexpr uint32_t image_is_page = 2;
constexpr uint32_t image_owns_pixels = 4;

constexpr uint32_t image_table_chunk = 4096;  // entries per growth step
constexpr uint32_t image_record_bytes = 176;

// ---- the 176-byte file form ----------------------------------------------------
// Writes every field at its offset, little-endian; pointers take 4 bytes and
// are written as 0 (the file's reader keeps its own storage).
void image_record_to_bytes(const ImageRecord& record, uint8_t out[image_record_bytes]);
// Reads every field except lock, pixels and palette, which keep their values.
void image_record_from_bytes(const uint8_t in[image_record_bytes], ImageRecord& record);
// The record a page takes from a file form (a chain file's page record):
// every field checked against what the page allows or taken from the page
// (record_check.cpp says which). False, and out untouched, when the file
// form does not fit the page.
bool image_record_for_page(const uint8_t in[image_record_bytes], const ImageRecord& page, ImageRecord& out);

// ---- the image table -------------------------------------------------------------
// Builds an empty table (4096 entries, free stack, one-entry page table) and
// takes entries 0 and 1 out of use; also resets the screen selections.
void image_table_init();
// Start-up, once the tables, fonts and palettes exist: text mode 0 as the
// first screen, then the two small 32-bit images.
void screen_startup_mode();
void startup_images_create();
uint32_t image_table_count();     // numbers handed out so far
uint32_t image_table_capacity();  // entries allocated
// The record of an image number below the capacity (in use or not); null otherwise.
ImageRecord* image_record(int32_t number);
int32_t image_slot_new();                 // a zeroed entry marked in use
int32_t image_slot_free(int32_t number);  // 1, or 0 when out of range or not in use
// Resolves a handle: -n is entry n, p >= 0 page p of the screen. 0 and error
// 258 for a bad image handle.
int32_t image_resolve(int32_t handle);

// Bytes of a width x height grid; 64-bit, so no size the record can hold wraps.
inline uint64_t image_storage_bytes(int32_t width, int32_t height, int32_t bytes_per_pixel) {
    return uint64_t(width) * uint64_t(height) * uint64_t(bytes_per_pixel);
}
// A record over existing storage (may be null) of storage_bytes bytes,
// defaults of the mode; 0 on failure, also when the grid needs more than the
// storage holds.
int32_t image_create_over(uint8_t* storage, uint64_t storage_bytes, int32_t width, int32_t height, int32_t mode);
// A record with storage of its own, cleared; 0 on failure.
int32_t image_create(int32_t width, int32_t height, int32_t mode);
void image_reset(int32_t number);  // defaults of its mode, contents cleared
void palette_reset(ImageRecord& record);
void image_apply_font(int32_t font, ImageRecord& record);  // also homes cursor and window
// Frees owned pixels and palette and releases the entry.
void image_release(int32_t number);

// Text geometry of an image: columns and rows (cells on text images, font
// cells on graphics images), the font cell size.
int32_t image_columns(const ImageRecord& record);
int32_t image_rows(const ImageRecord& record);
int32_t image_char_width(const ImageRecord& record);
int32_t image_char_height(const ImageRecord& record);

// ---- screens and selections ------------------------------------------------------
// The highest page number a screen can have.
constexpr int32_t screen_page_max = 65535;
// The image number of page p (>= 0), created on first use; 0 on failure
// (error 5 above screen_page_max or when storage runs out).
int32_t screen_page_get(int32_t page);
// The image number of page p if it exists, else 0; creates nothing.
int32_t screen_page_number(int32_t page);
uint32_t screen_page_count();  // length of the page table
// Bits of screen_set_mode's given word.
constexpr uint32_t screen_mode_given = 1;
constexpr uint32_t screen_active_given = 4;
constexpr uint32_t screen_visual_given = 8;
void screen_set_mode(int32_t mode, int32_t active, int32_t visual, uint32_t given);
void image_set_destination(int32_t handle);
void image_set_source(int32_t handle);
int32_t image_get_destination();  // handle (negated image number)
int32_t image_get_source();
void image_reset_colours();  // the destination's mode defaults

// Program-thread views of the current selections.
ImageRecord* image_destination();
ImageRecord* image_source();
int32_t image_destination_number();
int32_t image_source_number();
int32_t image_display_number();
// The display image's record; any thread (the frame producer reads it).
ImageRecord* image_display();

// Whether page 0 is still the untouched start-up text screen.
bool screen_first_screen();
void screen_first_screen_set(bool value);
bool screen_is_image();  // page 0 is an image the program handed over
int32_t screen_last_active_page();
// Columns, rows and font wanted for the next text-mode selection; -1 = none.
struct PendingTextSize {
    int32_t columns = -1, rows = -1, font = -1;
};
PendingTextSize& screen_pending_text_size();
// Whether the screen has made any page besides page 0.
bool screen_has_pages_above_zero();
// Releases pages 1 and up of the screen; display, source and destination
// fall back to page 0 when they were among them. The frame producer may be
// reading one of them: the caller pauses it around this.
void screen_pages_release_above_zero();

// ---- the frame producer handshake ---------------------------------------------
// 0 running; the program thread sets 1 and waits; the producer answers 2 and
// makes no frame until the program thread writes 0 again.
extern std::atomic<int32_t> producer_pause;
// Set by the frame producer after each frame; screen changes clear it so the
// next frame is not compared with one of the old screen.
extern std::atomic<int32_t> previous_frame_valid;
// Pauses the producer when auto_display is on and the threads run; true when
// it did, and then producer_resume must follow.
bool producer_pause_begin();
void producer_resume();
