// The validation pass of keyboard line input: the line split into fields
// and the last field checked against its target's type, digit by digit, so
// that a key that would make the line unreadable is taken back at once.
// The numeric limits are checked on the text itself (digit counts, the
// position of the first significant digit, comparisons with the extreme
// values' digits) and the number is read only once the text is known to be
// in range.
#include "input_fields.h"

#include "runtime/text/strings.h"

#include <charconv>
#include <cstring>

InputTargetTable input_targets;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

uint32_t size_bits(uint32_t type) { return type & input_size_mask; }

enum class TargetKind { string, floating, integer, invalid };

TargetKind kind_of(uint32_t type) {
    const uint32_t size = size_bits(type);
    if (type & input_string) return TargetKind::string;
    if (type & input_floating)
        return size == 32 || size == 64 || size == 256 ? TargetKind::floating : TargetKind::invalid;
    return size == 8 || size == 16 || size == 32 || size == 64 ? TargetKind::integer : TargetKind::invalid;
}

// Bytes a target with storage owns. An extended target gets the 10 bytes of
// the extended format, not size / 8 = 32, which would run past it.
uint32_t storage_bytes(uint32_t type) {
    if ((type & input_floating) && size_bits(type) == 256) return input_extended_bytes;
    return size_bits(type) / 8;
}

uint64_t max_for(uint32_t bits) { return bits >= 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1; }

// &H… and &O… forms: at most as many digits as max has in that base, and
// not above max. "&" and "&H" / "&O" alone are 0.
bool ampersand_field(const char* s, uint32_t n, uint32_t bits, uint64_t& value) {
    value = 0;
    if (n == 1) return true;
    uint32_t shift;
    if (s[1] == 'H' || s[1] == 'h') {
        shift = 4;
    } else if (s[1] == 'O' || s[1] == 'o') {
        shift = 3;
    } else {
        return false;
    }
    const uint32_t max_digits = (bits + shift - 1) / shift;
    if (n - 2 > max_digits) return false;
    const uint64_t max = max_for(bits);
    for (uint32_t i = 2; i < n; ++i) {
        const int d = hex_digit(s[i]);
        if (d < 0 || d >= (1 << shift)) return false;
        // Octal's top digit can carry past 64 bits: check before shifting.
        if (value > (max >> shift) || (value << shift) > max - uint64_t(d)) return false;
        value = value << shift | uint64_t(d);
    }
    return true;
}

// Decimal integers: a minus sign only for signed targets (alone it is 0), a
// leading 0 only as the whole number, and at most max (unsigned), (max - 1) / 2
// (positive) or (max + 1) / 2 (negative). The overflow-checked accumulation
// is the digit-by-digit comparison with the extreme value for 64-bit targets.
bool integer_field(const char* s, uint32_t n, uint32_t type, uint64_t& value) {
    value = 0;
    if (n == 0) return true;
    const uint32_t bits = size_bits(type);
    if (s[0] == '&') return ampersand_field(s, n, bits, value);
    const bool is_unsigned = type & input_unsigned;
    uint32_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) {
        if (is_unsigned) return false;
        i = 1;
    }
    if (i == n) return true;
    if (s[i] == '0') return n == i + 1;
    const uint64_t max = max_for(bits);
    const uint64_t limit = is_unsigned ? max : negative ? (max >> 1) + 1 : max >> 1;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!is_digit(s[i])) return false;
        const uint64_t d = uint64_t(s[i] - '0');
        if (magnitude > (limit - d) / 10) return false;
        magnitude = magnitude * 10 + d;
    }
    value = negative ? uint64_t(0) - magnitude : magnitude;
    return true;
}

struct FloatLimits {
    int32_t max_m;           // highest position of the first significant digit
    const char* max_digits;  // at max_m the digits must not exceed these
    int32_t min_m;
    const char* min_digits;  // at min_m the digits must not be below these
    uint32_t max_count;      // significant digits when there is a fraction part
    uint32_t max_zeros;      // zeros between the point and the first digit
};
constexpr FloatLimits single_limits{39, "3402823", -44, "1401298", 8, 43};
constexpr FloatLimits double_limits{309, "17976931", -323, "4940656", 16, 322};

// Compares the significant digits (from first on, the point skipped, up to
// end) with a reference as decimal fractions: <0, 0 or >0.
int digits_compare(const char* first, const char* end, const char* reference) {
    const char* r = reference;
    for (const char* p = first; p < end; ++p) {
        if (*p == '.') continue;
        const char want = *r ? *r++ : '0';
        if (*p != want) return *p < want ? -1 : 1;
    }
    while (*r)
        if (*r++ != '0') return -1;
    return 0;
}

// Floating-point text: [-] [0 | digits] [. digits] [E|e|D|d [sign] digits],
// within the limits of the target's precision.
bool float_text(const char* s, uint32_t n, bool single) {
    const FloatLimits& limits = single ? single_limits : double_limits;
    uint32_t i = 0;
    if (s[i] == '-') ++i;
    if (i < n && s[i] == '0') {
        ++i;
        if (i < n && s[i] != '.') return false;
    }
    const char* first_significant = nullptr;
    uint32_t integer_digits = 0;
    for (; i < n && is_digit(s[i]); ++i) {
        if (!first_significant) first_significant = s + i;
        ++integer_digits;
    }
    bool point = false;
    uint32_t fraction_digits = 0, leading_zeros = 0, fraction_significant = 0;
    if (i < n && s[i] == '.') {
        point = true;
        for (++i; i < n && is_digit(s[i]); ++i) {
            ++fraction_digits;
            if (!first_significant && s[i] == '0') {
                ++leading_zeros;
                continue;
            }
            if (!first_significant) first_significant = s + i;
            ++fraction_significant;
        }
    }
    const uint32_t mantissa_end = i;
    int32_t exponent = 0;
    if (i < n) {
        const char letter = s[i];
        if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return false;
        if (!first_significant || s[i - 1] == '.') return false;
        if (single && (letter == 'D' || letter == 'd')) return false;
        ++i;
        bool exponent_negative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
        for (; i < n; ++i) {
            if (!is_digit(s[i])) return false;
            // Far past any limit already; saturate rather than overflow.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (!first_significant) return true;  // zero passes every limit
    if (point) {
        const uint32_t count = integer_digits ? integer_digits + fraction_digits : fraction_significant;
        if (count > limits.max_count) return false;
    }
    if (!integer_digits && leading_zeros > limits.max_zeros) return false;
    const int32_t m = (integer_digits ? int32_t(integer_digits) : -int32_t(leading_zeros)) + exponent;
    if (m > limits.max_m || m < limits.min_m) return false;
    if (m == limits.max_m && digits_compare(first_significant, s + mantissa_end, limits.max_digits) > 0) return false;
    if (m == limits.min_m && digits_compare(first_significant, s + mantissa_end, limits.min_digits) < 0) return false;
    return true;
}

bool float_field(const char* s, uint32_t n, bool single, InputValue& value) {
    if (n == 0) return true;
    if (s[0] == '&') {
        if (!ampersand_field(s, n, 64, value.bits)) return false;
        value.number = double(value.bits);
        value.single = float(value.bits);
        return true;
    }
    if (!float_text(s, n, single)) return false;
    // Read as the C library's %f / %lf would: the longest number at the
    // start ("1.5E" reads 1.5), the D exponent as E, nothing read as 0.
    char text[256];
    const uint32_t length = n < sizeof text ? n : uint32_t(sizeof text - 1);
    memcpy(text, s, length);
    for (uint32_t i = 0; i < length; ++i)
        if (text[i] == 'D' || text[i] == 'd') text[i] = 'E';
    if (single)
        std::from_chars(text, text + length, value.single);
    else
        std::from_chars(text, text + length, value.number);
    return true;
}

void store_bytes(void* address, uint64_t bits, uint32_t bytes) {
    auto* out = static_cast<uint8_t*>(address);
    for (uint32_t i = 0; i < bytes; ++i) out[i] = uint8_t(bits >> (8 * i));
}

void target_store(int32_t index, const InputValue& value) {
    const uint32_t type = input_targets.input_type[index];
    void* address = input_targets.input_address[index];
    if (!address) return;
    switch (kind_of(type)) {
        case TargetKind::string:
            string_assign(static_cast<RtString*>(address), string_temporary_copy(value.text, int32_t(value.length)));
            return;
        case TargetKind::floating:
            if (type & input_no_storage) return;
            if (size_bits(type) == 32) {
                memcpy(address, &value.single, sizeof value.single);
            } else if (size_bits(type) == 64) {
                memcpy(address, &value.number, sizeof value.number);
            } else {
                // The extended target receives the double's value.
                const long double extended = value.number;
                memcpy(address, &extended, input_extended_bytes);
            }
            return;
        case TargetKind::integer:
            if (!(type & input_no_storage)) store_bytes(address, value.bits, storage_bytes(type));
            return;
        case TargetKind::invalid:
            return;
    }
}

// Checks field index (its text without quotes) and stores it when acceptable.
bool field_take(int32_t index, const char* text, uint32_t length) {
    InputValue value;
    if (!input_field_check(input_targets.input_type[index], text, length, input_targets.input_address[index], value))
        return false;
    target_store(index, value);
    return true;
}

}  // namespace

bool input_field_check(uint32_t type, const char* text, uint32_t length, const void* address, InputValue& value) {
    value = InputValue{};
    switch (kind_of(type)) {
        case TargetKind::string: {
            const auto* target = static_cast<const RtString*>(address);
            if (target && target->fixed && int64_t(length) > target->length) return false;
            value.text = text;
            value.length = length;
            return true;
        }
        case TargetKind::floating:
            return float_field(text, length, size_bits(type) == 32, value);
        case TargetKind::integer:
            return integer_field(text, length, type, value.bits);
        case TargetKind::invalid:
            break;
    }
    return false;
}

bool input_targets_valid(int32_t n) {
    if (n < 1 || n > input_targets_capacity) return false;
    for (int32_t i = 1; i <= n; ++i)
        if (kind_of(input_targets.input_type[i]) == TargetKind::invalid) return false;
    return true;
}

void input_targets_clear(int32_t n) {
    for (int32_t i = 1; i <= n; ++i) {
        const uint32_t type = input_targets.input_type[i];
        void* address = input_targets.input_address[i];
        if (!address) continue;
        if (kind_of(type) == TargetKind::string) {
            auto* target = static_cast<RtString*>(address);
            if (target->fixed)
                memset(target->data, ' ', size_t(target->length));
            else
                string_assign(target, string_literal("", 0));
        } else if (!(type & input_no_storage)) {
            memset(address, 0, storage_bytes(type));
        }
    }
}

bool input_line_check(const char* line, uint32_t length, int32_t n, bool every_field) {
    if (n < 1) return length == 0;
    if ((input_targets.input_type[1] & (input_string | input_line_mode)) == (input_string | input_line_mode))
        return field_take(1, line, length);
    uint32_t position = 0;
    for (int32_t index = 1;; ++index) {
        if (index > n) return false;  // more fields than targets
        const char* text;
        uint32_t text_length;
        bool last;
        if (position < length && line[position] == '"') {
            const char* open = line + position + 1;
            const char* close = static_cast<const char*>(memchr(open, '"', length - position - 1));
            if (!close) {
                text = open;
                text_length = uint32_t(line + length - open);
                last = true;
            } else {
                text = open;
                text_length = uint32_t(close - open);
                const uint32_t after = uint32_t(close - line) + 1;
                last = after == length;
                if (!last && line[after] != ',') return false;
                position = after + 1;
            }
        } else {
            const char* start = line + position;
            const char* comma = static_cast<const char*>(memchr(start, ',', length - position));
            text = start;
            text_length = comma ? uint32_t(comma - start) : length - position;
            last = !comma;
            if (comma) position = uint32_t(comma - line) + 1;
        }
        if (last) return field_take(index, text, text_length);
        if (every_field && !field_take(index, text, text_length)) return false;
    }
}
