// Handle-level image operations: new, copy, free, page copy, text-grid size,
// fonts and palette entries.
#pragma once

#include <cstdint>

struct ImageRecord;

// A new image; its handle (negative), -1 when storage ran out, 0 after an error.
int32_t image_new(int32_t width, int32_t height, int32_t mode, bool mode_given);
// A copy of an image (mode 33 of a 32-bit image: a hardware image); -1 on failure.
int32_t image_copy(int32_t handle, int32_t mode, bool mode_given);
// Frees an image (the destination when no handle is given); pages cannot be freed.
void image_free(int32_t handle, bool handle_given);
// Copies the pixels of one page or image onto another of the same shape.
void screen_page_copy(int32_t from, int32_t to);
// Bits of screen_set_text_size's given word.
constexpr uint32_t text_size_columns_given = 1;
constexpr uint32_t text_size_rows_given = 2;
// Changes the screen's text grid (target 0) or the printer's width (target 2).
void screen_set_text_size(int32_t target, int32_t columns, int32_t rows, uint32_t given);
int32_t printer_line_width();
// Selects a font on the destination or on the image of handle.
void font_set(int32_t font, int32_t handle, bool handle_given);
int32_t font_width(int32_t font, bool font_given);
int32_t font_height(int32_t font, bool font_given);
// Sets one palette entry of the destination or of the image of handle.
void palette_set_entry(int32_t entry, uint32_t colour, int32_t handle, bool handle_given);
// Sets count entries from first on, as palette_set_entry does one: a whole
// palette costs one look-up of the target, not one per entry.
void palette_set_entries(int32_t first, const uint32_t* colours, int32_t count, int32_t handle, bool handle_given);

// The maker of hardware images (mode 33 copies), handed down by the display
// when it sets up its lists: a hardware image from a 32-bit image's pixels;
// its handle, or -1 when it cannot be made. Without a display, -1.
using HardwareImageMaker = int32_t (*)(const ImageRecord& image);
void image_hardware_maker_set(HardwareImageMaker maker);
