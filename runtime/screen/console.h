// Text output: printing with a cursor, wrapping and a scrolling print window,
// control characters, clearing, colours, the print window, cursor placement
// and the function-key bar. Everything acts on the destination image.
#pragma once

#include <cstdint>

struct RtString;
struct ImageRecord;

// Prints the bytes of s at the cursor; line_end adds a line end. Frees a
// temporary s.
void text_print(RtString* s, bool line_end);
// The same on plain bytes (what text_print does once it has the bytes).
void text_print_bytes(const char* bytes, uint32_t length, bool line_end);
// Starts a new line first when s would not fit on the rest of this one.
void text_wrap_check(RtString* s);
void text_wrap_check_length(uint32_t length);
// Cursor to column 1 of the next row, scrolling the print window at its end.
void text_newline();
// Draws one character at the cursor; the cursor does not move.
void text_draw_char(uint32_t code);
// Width of s in characters (text images) or pixels, on the destination or
// on the image of handle when given; 0 and error 258 for a bad handle.
int32_t text_width(RtString* s, int32_t handle, bool handle_given);
int32_t text_width_length(uint32_t length, const ImageRecord& r);

// Bits of text_clear's given word.
constexpr uint32_t clear_method_given = 1;
constexpr uint32_t clear_colour_given = 2;
void text_clear(int32_t method, uint32_t colour, uint32_t given);

// Bits of colour_set's given word.
constexpr uint32_t colour_foreground_given = 1;
constexpr uint32_t colour_background_given = 2;
constexpr uint32_t colour_border_given = 4;
void colour_set(int32_t foreground, int32_t background, uint32_t given);

void text_set_window(int32_t top, int32_t bottom, bool given);

// Bits of text_locate's given word.
constexpr uint32_t locate_row_given = 1;
constexpr uint32_t locate_column_given = 2;
constexpr uint32_t locate_visible_given = 4;
constexpr uint32_t locate_start_given = 8;
constexpr uint32_t locate_stop_given = 16;
void text_locate(int32_t row, int32_t column, int32_t visible, int32_t start, int32_t stop, uint32_t given);

// The function-key bar on the last screen row.
void keybar_refresh();
void keybar_set(bool on);      // shows or hides the bar (drawn on the next refresh)
void keybar_request_redraw();  // after the screen was cleared or replaced
// While set, text_print draws control characters as glyphs.
void raw_output_set(bool on);
bool raw_output();

// Builds the console's state from zero (bar off, raw output off).
void console_init();
// The blank cell for a foreground and a background: attribute * 256 + 32.
uint16_t text_blank_cell(int32_t foreground, uint32_t background);
// The attribute byte for a foreground (0-31) and a background (0-7).
uint8_t text_attribute(int32_t foreground, uint32_t background);
