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

constexpr uint64_t powers_of_ten[20] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000ull,
                                        100000000000ull,
                                        1000000000000ull,
                                        10000000000000ull,
                                        100000000000000ull,
                                        1000000000000000ull,
                                        10000000000000000ull,
                                        100000000000000000ull,
                                        1000000000000000000ull,
                                        10000000000000000000ull};

int digit_count(uint64_t v) {
    int count = 1;
    while (count < 20 && v >= powers_of_ten[count]) ++count;
    return count;
}

// q / 10^r rounded to nearest, ties to even; beyond_q tells whether the exact
// value is a little more than q (a fraction below one unit).
uint64_t round_units(uint64_t q, bool beyond_q, int r) {
    const uint64_t unit = powers_of_ten[r];
    const uint64_t kept = q / unit;
    const uint64_t rest = q % unit;
    const uint64_t half = unit / 2;
    const bool up = rest > half || (rest == half && (beyond_q || (kept & 1)));
    return kept + (up ? 1 : 0);
}

int write_digits(uint64_t v, int count, char* out) {
    for (int i = count; i-- > 0;) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
    return count;
}

// The same text as the C library's conversions would give, computed exactly
// in integers for the values a program prints most (about 7.5e-9 up to
// 2^24); -1 outside that range. The value m x 2^-s is scaled by 10^p so that
// its integer part q has 12 or 13 digits; rounding q then is exact, with the
// fraction below q needed only to break ties.
int single_text_exact(float x, char* out) {
    int binary_exponent;
    const float fraction = std::frexp(std::fabs(x), &binary_exponent);
    if (binary_exponent < -26 || binary_exponent > 24) return -1;
    const uint64_t mantissa = uint64_t(std::ldexp(fraction, 24));
    const int shift = 24 - binary_exponent;
    const int p = 12 - int(std::floor(binary_exponent * 0.30102999566398120));
    const unsigned __int128 scaled =
        (unsigned __int128)mantissa * powers_of_ten[p > 19 ? 19 : p] * (p > 19 ? powers_of_ten[p - 19] : 1);
    const uint64_t q = uint64_t(scaled >> shift);
    const bool beyond_q = (scaled & (((unsigned __int128)1 << shift) - 1)) != 0;

    const int count = digit_count(q);
    if (count < 9) return -1;  // cannot happen with the scaling above
    int e = count - 1 - p;
    uint64_t significant = round_units(q, beyond_q, count - 7);
    if (significant == powers_of_ten[7]) {
        significant = powers_of_ten[6];
        ++e;
    }
    int n = 7;
    while (significant % 10 == 0) significant /= 10, --n;

    int length = 0;
    out[length++] = x < 0 ? '-' : ' ';
    if (e >= 7 || e - n < -8) {
        char digits[8] = {};
        write_digits(significant, n, digits);
        out[length++] = digits[0];
        if (n > 1) {
            out[length++] = '.';
            memcpy(out + length, digits + 1, size_t(n - 1));
            length += n - 1;
        }
        out[length++] = 'E';
        out[length++] = e < 0 ? '-' : '+';
        const int magnitude = e < 0 ? -e : e;
        out[length++] = char('0' + magnitude / 10);
        out[length++] = char('0' + magnitude % 10);
        return length;
    }
    const int decimals = n - e - 1 > 0 ? n - e - 1 : 0;
    if (p - decimals < 1 || p - decimals > 19) return -1;  // outside the fixed range handled here
    const uint64_t fixed = round_units(q, beyond_q, p - decimals);
    const uint64_t whole = fixed / powers_of_ten[decimals];
    if (whole) length += write_digits(whole, digit_count(whole), out + length);
    if (decimals) {
        out[length++] = '.';
        length += write_digits(fixed % powers_of_ten[decimals], decimals, out + length);
    }
    return length;
}

}  // namespace

int single_text(float x, char* out) {
    if (!std::isfinite(x)) return special_text(std::isinf(x), std::signbit(x), out);
    if (std::fabs(x) < 1e7f && x == std::trunc(x)) {
        const int64_t v = int64_t(x);
        return integer_text(v < 0, uint64_t(v < 0 ? -v : v), out);
    }
    if (int length = single_text_exact(x, out); length >= 0) return length;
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

// room is the most the type can need, so the temporary never grows.
RtString* signed_result(int64_t x, int32_t room) {
    char text[24];
    return text_result(room, signed_text(x, text), text);
}

RtString* unsigned_result(uint64_t x, int32_t room) {
    char text[24];
    return text_result(room, unsigned_text(x, text), text);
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

RtString* int64_to_text(int64_t x) { return signed_result(x, 20); }
RtString* uint64_to_text(uint64_t x) { return unsigned_result(x, 21); }
RtString* int32_to_text(int32_t x) { return signed_result(x, 11); }
RtString* int16_to_text(int16_t x) { return signed_result(x, 6); }
RtString* int8_to_text(int8_t x) { return signed_result(x, 4); }
RtString* uint32_to_text(uint32_t x) { return unsigned_result(x, 11); }
RtString* uint16_to_text(uint16_t x) { return unsigned_result(x, 6); }
RtString* uint8_to_text(uint32_t x) { return unsigned_result(x & 0xFF, 4); }
