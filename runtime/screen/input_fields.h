// The typed targets of keyboard line input and the check that a typed line
// can be read into them. The line is checked after every key, so it never
// holds a value its targets cannot take; the check stores the value of the
// field being typed as it goes.
#pragma once

#include <cstdint>

// Bits of a target's type word.
constexpr uint32_t input_size_mask = 0x1FF;      // size in bits
constexpr uint32_t input_line_mode = 1u << 9;    // with a string target 1: the whole line is one field
constexpr uint32_t input_no_storage = 1u << 24;  // no bytes to clear or write
constexpr uint32_t input_unsigned = 1u << 28;    // unsigned integer
constexpr uint32_t input_floating = 1u << 29;    // single (32), double (64) or extended (256)
constexpr uint32_t input_string = 1u << 30;      // input_address is an RtString
constexpr uint32_t input_extended_bytes = 10;    // x87 extended format written for size 256

constexpr int32_t input_targets_capacity = 255;  // a 255-byte line has at most 128 fields

// The program unit's targets, entries 1 to n filled before line_input(n).
struct InputTargetTable {
    void* input_address[input_targets_capacity + 1];
    uint32_t input_type[input_targets_capacity + 1];
};
extern InputTargetTable input_targets;

// True when every type word of entries 1..n is one the runtime can store:
// strings, integers of 8, 16, 32 or 64 bits, floats of 32, 64 or 256 bits.
bool input_targets_valid(int32_t n);
// Clears entries 1..n: strings empty (fixed-length ones all spaces), every
// other target with storage zeroed.
void input_targets_clear(int32_t n);

// The validation pass over one line for n targets: splits it into fields and
// checks the last one (every one when every_field), storing each acceptable
// field into its target. False when the line cannot be read; then the
// target of the failing field is left as it was.
bool input_line_check(const char* line, uint32_t length, int32_t n, bool every_field);

// One field's rules for one type word: true when acceptable, with the value
// it stores. text has no quotes (they were taken off by the split).
struct InputValue {
    uint64_t bits = 0;           // integers: the two's complement pattern
    double number = 0;           // double and extended targets
    float single = 0;            // single-precision targets
    const char* text = nullptr;  // strings: the field itself
    uint32_t length = 0;
};
bool input_field_check(uint32_t type, const char* text, uint32_t length, const void* address, InputValue& value);
