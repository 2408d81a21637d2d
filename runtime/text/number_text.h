// Numbers as the text the program prints: a space or "-" first,
// at most 7 (single) or 16 (double) significant digits, no leading zero
// before the point, an exponent form only outside a fixed range.
//
// Every result is a new temporary RtString. single_to_text and double_to_text
// share one static scratch area: program thread only.
#pragma once

#include <cstdint>

struct RtString;

RtString* single_to_text(float x);   // " 1", "-1.5", " .5", " 1.234568E+07"
RtString* double_to_text(double x);  // as above, 16 digits, exponent letter "D"

// The integer family: the sign convention of the C format "% i" (signed) or
// " %u" (unsigned).
RtString* int64_to_text(int64_t x);
RtString* uint64_to_text(uint64_t x);
RtString* int32_to_text(int32_t x);
RtString* int16_to_text(int16_t x);
RtString* int8_to_text(int8_t x);
RtString* uint32_to_text(uint32_t x);
RtString* uint16_to_text(uint16_t x);
RtString* uint8_to_text(uint32_t x);  // of the low 8 bits
