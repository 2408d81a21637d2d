// Print Screen and Shift+Print Screen: the frame being shown saved as a PNG
// or put on the clipboard. The frame is copied on the window thread with one
// copy of its pixels; everything slower happens on the capture thread.
#pragma once

#include <cstdint>
#include <string>

enum class CaptureKind { file, clipboard };

// Window thread (the Print Screen key hook): copies the shown frame, and for
// the clipboard the text screen's cells, and hands them to the capture thread.
void screen_capture_take(CaptureKind kind);

// The text of a text screen's cells (character in the low byte of each):
// each row's characters as UTF-8, trailing spaces dropped, each row ended
// with a newline.
std::string screen_text_utf8(const uint16_t* cells, int32_t columns, int32_t rows);
// The file name of a screenshot taken at unix_ms: program-YYYYMMDD-HHMMSS-NNN.png,
// NNN the milliseconds plus bump (for a name already taken).
std::string screenshot_file_name(const std::string& program, int64_t unix_ms, int32_t bump);

// For the benchmark: copies the shown frame as a Print Screen press does and
// drops it; the bytes copied (0 when no frame is shown).
uint64_t screen_capture_copy_only();
