// Fuzz target of the line editor's key rules and validation pass.
// Input: byte 0 picks 1 to 3 targets, the next bytes their types, the rest
// are keys (Backspace, Tab, Enter and all). After every key the line the
// editor accepted is split and read again here with the C library, and each
// target must hold exactly that value; a number the C library reads out of
// the target's range means the editor accepted what it must not.
#include "runtime/core/machine.h"
#include "runtime/screen/input_fields.h"
#include "runtime/screen/line_buffer.h"
#include "runtime/text/strings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Length of the fixed-length string target; check fails a field longer than this and pads a
// shorter one with spaces before comparing.
constexpr uint32_t fixed_length = 4;

// Each type byte picks an entry by modulo over these 14 entries; the low bits masked by
// input_size_mask give the size in bits, and 256 with input_floating is the extended float stored
// in input_extended_bytes bytes.
const uint32_t types[] = {
    8,
    8 | input_unsigned,
    16,
    16 | input_unsigned,
    32,
    32 | input_unsigned,
    64,
    64 | input_unsigned,
    32 | input_floating,
    64 | input_floating,
    256 | input_floating,
    input_string,
    input_string,  // fixed-length, see below
    input_string | input_line_mode,
};
// Index of the second input_string entry; picking it marks the slot fixed, so its target is
// fixed_string over fixed_bytes instead of the growable string.
constexpr uint32_t fixed_choice = 12;

// Storage for one target. Slots are used from index 1, matching the input_targets indices, so
// slots[0] stays idle and slots[4] covers the most targets, 3.
struct Slot {
    uint32_t type = 0;
    bool fixed = false;
    // Big and aligned enough for a 64-bit integer or an extended float; refilled with 0xA5 for
    // each input before input_targets_clear runs.
    alignas(16) uint8_t bytes[16] = {};
    char fixed_bytes[fixed_length] = {};
    RtString* string = nullptr;
    RtString* fixed_string = nullptr;
};
Slot slots[4];

// The fuzzer records the abort as a crash, with the line and field index on stderr.
[[noreturn]] void fail(const char* what, const std::string& line, int field) {
    fprintf(stderr, "%s: field %d of line [%s]\n", what, field, line.c_str());
    abort();
}

// Splits the accepted line as this harness expects the editor's fields: line mode keeps the whole
// line, a quoted field runs to the next quote and an unclosed quote takes the rest. For example
// "1," gives "1" and an empty field, and "a,b",7 gives a,b and 7.
std::vector<std::string> split(const std::string& line, bool line_mode) {
    if (line_mode) return {line};
    std::vector<std::string> fields;
    size_t i = 0;
    for (;;) {
        if (i < line.size() && line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                fields.push_back(line.substr(i + 1));
                return fields;
            }
            fields.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            if (i == line.size()) return fields;
            // A quoted field must be followed by a comma or the end, so an accepted line with
            // anything else there counts as a fault.
            if (line[i] != ',') fail("text after a closing quote", line, int(fields.size()));
            ++i;
            continue;
        }
        const size_t comma = line.find(',', i);
        if (comma == std::string::npos) {
            fields.push_back(line.substr(i));
            return fields;
        }
        fields.push_back(line.substr(i, comma - i));
        i = comma + 1;
    }
}

// The bytes a target of this type must hold for the field, read with the
// C library; false when the C library says the value does not fit.
bool expected_bytes(uint32_t type, const std::string& field, uint8_t out[16]) {
    memset(out, 0, 16);
    const uint32_t size = type & input_size_mask;
    // Digits after '&' start at index 2 whatever the second character, octal for O or o and hex
    // otherwise; a bare "&" gives 0. For an 8-bit target "&HFF" reads 255 and fits, while "&H100"
    // reads 256, and 256 >> 8 is 1, so it does not fit.
    const bool ampersand = !field.empty() && field[0] == '&';
    uint64_t bits = 0;
    if (ampersand) {
        int base = 16;
        if (field.size() > 1 && (field[1] == 'O' || field[1] == 'o')) base = 8;
        const uint32_t limit = type & input_floating ? 64 : size;
        errno = 0;
        bits = field.size() > 2 ? strtoull(field.c_str() + 2, nullptr, base) : 0;
        if (errno == ERANGE || (limit < 64 && bits >> limit)) return false;
    }
    if (type & input_floating) {
        std::string text = field;
        // Turns a D exponent into E so the C library reads "1D3" as 1000.
        for (char& c : text)
            if (c == 'D' || c == 'd') c = 'E';
        // A field with a non-zero digit before its exponent is not zero.
        const size_t exponent = text.find_first_of("Ee");
        // Catches underflow: "1E-999" has a 1 before its exponent yet reads as 0, so it is out of
        // range, while "0E5" is a true zero.
        const bool nonzero = !ampersand && text.substr(0, exponent).find_first_of("123456789") != std::string::npos;
        if (size == 32) {
            const float f = ampersand ? float(bits) : strtof(text.c_str(), nullptr);
            if (std::isinf(f) || (nonzero && f == 0)) return false;
            memcpy(out, &f, 4);
        } else {
            const double d = ampersand ? double(bits) : strtod(text.c_str(), nullptr);
            if (std::isinf(d) || (nonzero && d == 0)) return false;
            if (size == 64) {
                memcpy(out, &d, 8);
            } else {
                const long double x = d;
                memcpy(out, &x, input_extended_bytes);
            }
        }
        return true;
    }
    if (!ampersand) {
        errno = 0;
        if (type & input_unsigned) {
            // strtoull would turn "-1" into the largest value, so any minus sign means the value
            // does not fit.
            if (field.find('-') != std::string::npos) return false;
            bits = strtoull(field.c_str(), nullptr, 10);
            if (errno == ERANGE || (size < 64 && bits >> size)) return false;
        } else {
            const long long v = strtoll(field.c_str(), nullptr, 10);
            // For 16 bits high is 32767 and the low limit -32768.
            const long long high = size < 64 ? (1ll << (size - 1)) - 1 : INT64_MAX;
            if (errno == ERANGE || v > high || v < -high - 1) return false;
            bits = uint64_t(v);
        }
    }
    // Little-endian, size/8 bytes: 300 in a 16-bit target gives 0x2C then 0x01.
    for (uint32_t i = 0; i < size / 8; ++i) out[i] = uint8_t(bits >> (8 * i));
    return true;
}

// Every field of the line against its target; earlier fields were stored
// when they were the last, and nothing may have changed them since.
void check(const LineBuffer& line) {
    const std::string text(line.bytes, line.length);
    // Only a line-mode string as the first target takes the whole line as one field.
    const bool line_mode = (slots[1].type & (input_string | input_line_mode)) == (input_string | input_line_mode);
    const std::vector<std::string> fields = split(text, line_mode);
    if (int32_t(fields.size()) > line.targets) fail("more fields than targets", text, int(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const Slot& slot = slots[i + 1];
        const std::string& field = fields[i];
        if (slot.type & input_string) {
            const RtString* s = slot.fixed ? slot.fixed_string : slot.string;
            std::string want = field;
            if (slot.fixed) {
                if (want.size() > fixed_length) fail("fixed-length string overrun", text, int(i));
                // "ab" is expected as "ab" followed by two spaces.
                want.resize(fixed_length, ' ');
            }
            if (std::string(s->data, size_t(s->length)) != want) fail("string differs", text, int(i));
            continue;
        }
        uint8_t want[16];
        if (!expected_bytes(slot.type, field, want)) fail("accepted out of range", text, int(i));
        const uint32_t size = slot.type & input_size_mask;
        // Only the bytes the type occupies are compared, so padding past an extended float is
        // ignored.
        const uint32_t bytes = size == 256 ? input_extended_bytes : size / 8;
        if (memcmp(want, slot.bytes, bytes) != 0) fail("stored value differs", text, int(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // String storage and each slot's two target strings are set up once and reused by every later
    // input.
    static bool ready = false;
    if (!ready) {
        ready = true;
        emulated_memory_clear();
        string_storage_init();
        for (Slot& slot : slots) {
            slot.string = string_permanent_copy("", 0);
            slot.fixed_string = string_fixed(slot.fixed_bytes, fixed_length, false);
        }
    }
    if (size < 1) return 0;
    // 1 to 3 targets, and an input too short to give each a type byte is skipped.
    const int32_t n = 1 + data[0] % 3;
    if (size < size_t(1 + n)) return 0;
    for (int32_t i = 1; i <= n; ++i) {
        const uint32_t choice = data[i] % (sizeof types / sizeof types[0]);
        Slot& slot = slots[i];
        slot.type = types[choice];
        slot.fixed = choice == fixed_choice;
        input_targets.input_type[i] = slot.type;
        input_targets.input_address[i] =
            slot.type & input_string ? static_cast<void*>(slot.fixed ? slot.fixed_string : slot.string) : slot.bytes;
        memset(slot.bytes, 0xA5, sizeof slot.bytes);
    }
    // Every type in the table is meant to be a valid target, so a rejection is a harness fault.
    if (!input_targets_valid(n)) abort();
    input_targets_clear(n);
    // Temporaries made from here on are released on both returns, keeping the string store from
    // growing across inputs.
    const uint32_t mark = string_temporary_count();

    LineBuffer line;
    line_buffer_start(line, n);
    // The empty line at the start must already satisfy every target.
    check(line);
    for (size_t k = size_t(1 + n); k < size; ++k) {
        uint8_t key = data[k];
        for (;;) {
            const LineKey result = line_buffer_key(line, key, LineBufferHooks{});
            if (line.length > line_buffer_capacity) abort();
            check(line);
            // Enter ends the input; any bytes after it are not fed.
            if (result == LineKey::enter) {
                string_cleanup_temporaries(mark, 0);
                return 0;
            }
            // While the editor reports a space still owed, a space is fed and checked before the
            // next input byte.
            if (!line_buffer_owed_space(line)) break;
            key = ' ';
        }
    }
    check(line);
    string_cleanup_temporaries(mark, 0);
    return 0;
}
