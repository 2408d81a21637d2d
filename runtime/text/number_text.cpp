// Numbers as text. The floating-point forms start from the C library's
// exponent text, rounded to 7 (or 16) significant digits, count the digits
// that are left once trailing zeros go, and print either that exponent text
// cut short or the fixed-point text with exactly those digits.
//
// Integral values that fit the significant digits have no fraction and no
// exponent, so they are written directly: that is most of what a program
// prints, and it spares the C library's formatting on the hot path.
#include "number_text.h"

#include "number_text_internal.h"
#include "strings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The working text of single_to_text and double_to_text (program thread only).
char scratch[32];

// Writes v with a leading space or "-"; returns the length.
int integer_text(bool negative, uint64_t magnitude, char* out) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    out[length++] = negative ? '-' : ' ';
    while (count) out[length++] = digits[--count];
    return length;
}

// Infinities and not-a-number: the sign convention of every number, then the
// name. Not-a-number always shows a space: its sign bit carries no meaning
// (0/0 sets it on this processor).
int special_text(bool infinite, bool negative, char* out) {
    out[0] = infinite && negative ? '-' : ' ';
    memcpy(out + 1, infinite ? "INF" : "NAN", 3);
    return 4;
}

// The fixed-point text of x with decimals digits after the point, without
// the zero in front of the point.
int fixed_text(double x, int decimals, char* out) {
    char format[8] = {'%', ' ', '.', 0, 0, 0, 0, 0};
    int at = 3;
    if (decimals >= 10) format[at++] = char('0' + decimals / 10);
    format[at++] = char('0' + decimals % 10);
    format[at] = 'f';
    int length = snprintf(scratch, sizeof scratch, format, x);
    if (length < 0 || length >= int(sizeof scratch)) return 0;  // cannot happen in the fixed range
    if (scratch[1] == '0') {
        out[0] = scratch[0];
        memcpy(out + 1, scratch + 2, size_t(length - 2));
        return length - 1;
    }
    memcpy(out, scratch, size_t(length));
    return length;
}

// The shared rule: text holds the normalised exponent text with digits
// significant digits at indices 1 and 3.. (exponent letter at index
// letter_at, its sign, then three digits).
int float_text(double x, int digits, int letter_at, char letter, int exponent_limit, int small_limit, char* out) {
    const char* t = scratch;
    int n = digits;
    for (int i = digits + 1; i >= 1; --i) {
        if (t[i] == '0')
            --n;
        else if (i != 2)
            break;
    }
    if (n == 0) {
        out[0] = ' ';
        out[1] = '0';
        return 2;
    }
    const int sign_at = letter_at + 1;
    int e = (t[sign_at + 1] - '0') * 100 + (t[sign_at + 2] - '0') * 10 + (t[sign_at + 3] - '0');
    if (t[sign_at] == '-') e = -e;
    if (e >= exponent_limit || e - n < small_limit) {
        int length = n == 1 ? 2 : n + 2;
        memcpy(out, t, size_t(length));
        out[length++] = letter;
        out[length++] = t[sign_at];
        if (e >= 100 || e <= -100) out[length++] = t[sign_at + 1];
        out[length++] = t[sign_at + 2];
        out[length++] = t[sign_at + 3];
        return length;
    }
    int decimals = n - e - 1;
    if (decimals < 0) decimals = 0;
    return fixed_text(x, decimals, out);
}

}  // namespace

int single_text(float x, char* out) {
    if (!std::isfinite(x)) return special_text(std::isinf(x), std::signbit(x), out);
    if (std::fabs(x) < 1e7f && x == std::trunc(x)) {
        const int64_t v = int64_t(x);
        return integer_text(v < 0, uint64_t(v < 0 ? -v : v), out);
    }
    int length = snprintf(scratch, sizeof scratch, "% .6E", double(x));
    if (length == 13) {
        // A two-digit exponent widens to three.
        scratch[13] = scratch[12];
        scratch[12] = scratch[11];
        scratch[11] = '0';
    }
    return float_text(double(x), 7, 9, 'E', 7, -8, out);
}

int double_text(double x, char* out) {
    if (!std::isfinite(x)) return special_text(std::isinf(x), std::signbit(x), out);
    // Up to 15 digits the 16th is a zero, so no rounding to 15 can apply.
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        const int64_t v = int64_t(x);
        return integer_text(v < 0, uint64_t(v < 0 ? -v : v), out);
    }
    int length = snprintf(scratch, sizeof scratch, "% .15E", x);
    if (length == 22) {
        scratch[22] = scratch[21];
        scratch[21] = scratch[20];
        scratch[20] = '0';
    }
    if (scratch[17] == '9') {
        // A 16th digit of 9 is mostly the binary fraction showing through:
        // keep 15 digits, with a zero for the 16th, and this text's exponent.
        char retry[32];
        int retry_length = snprintf(retry, sizeof retry, "% .14E", x);
        memcpy(scratch, retry, 17);
        scratch[17] = '0';
        scratch[18] = retry[17];
        scratch[19] = retry[18];
        if (retry_length == 21) {
            scratch[20] = '0';
            scratch[21] = retry[19];
            scratch[22] = retry[20];
        } else {
            memcpy(scratch + 20, retry + 19, 3);
        }
    }
    return float_text(x, 16, 18, 'D', 16, -17, out);
}

int signed_text(int64_t x, char* out) {
    return integer_text(x < 0, x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x), out);
}

int unsigned_text(uint64_t x, char* out) { return integer_text(false, x, out); }

namespace {

RtString* text_result(int32_t room, int length, const char* text) {
    RtString* r = string_new(room, true);
    memcpy(r->data, text, size_t(length));
    r->length = length;
    return r;
}

}  // namespace

RtString* single_to_text(float x) {
    RtString* r = string_new(16, true);
    r->length = single_text(x, r->data);
    return r;
}

RtString* double_to_text(double x) {
    RtString* r = string_new(32, true);
    r->length = double_text(x, r->data);
    return r;
}

RtString* int64_to_text(int64_t x) {
    char text[24];
    return text_result(20, signed_text(x, text), text);
}
RtString* uint64_to_text(uint64_t x) {
    char text[24];
    return text_result(21, unsigned_text(x, text), text);
}
RtString* int32_to_text(int32_t x) {
    char text[24];
    return text_result(11, signed_text(x, text), text);
}
RtString* int16_to_text(int16_t x) {
    char text[24];
    return text_result(6, signed_text(x, text), text);
}
RtString* int8_to_text(int8_t x) {
    char text[24];
    return text_result(4, signed_text(x, text), text);
}
RtString* uint32_to_text(uint32_t x) {
    char text[24];
    return text_result(11, unsigned_text(x, text), text);
}
RtString* uint16_to_text(uint16_t x) {
    char text[24];
    return text_result(6, unsigned_text(x, text), text);
}
RtString* uint8_to_text(uint32_t x) {
    char text[24];
    return text_result(4, unsigned_text(x & 0xFF, text), text);
}
