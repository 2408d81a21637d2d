// The edit buffer of keyboard line input and its key rules, without the
// screen: printable keys append, Backspace removes, Tab owes spaces, and the
// validation pass takes back whatever would make the line unreadable. The
// screen side (echo, rebuilding after a removal) comes in through hooks, so
// the rules can also be driven without a screen.
#pragma once

#include <cstdint>

constexpr uint32_t line_buffer_capacity = 255;

struct LineBuffer {
    char bytes[line_buffer_capacity];
    uint32_t length = 0;    // after a key's pass: the accepted buffer
    uint32_t tab_owed = 0;  // spaces still to insert for a Tab
    int32_t targets = 0;    // n of the input target table
};

// What the screen does as the buffer changes; either may be null.
struct LineBufferHooks {
    void (*echo)(uint8_t byte, void* context) = nullptr;               // after a byte was appended
    void (*rebuild)(const LineBuffer& line, void* context) = nullptr;  // after a byte was removed
    void* context = nullptr;
};

enum class LineKey {
    ignored,  // nothing happened
    enter,    // end of input
    bell,     // the caller sounds it; the buffer is unchanged
    edited,   // appended, removed or a Tab's spaces owed
};

// Starts a line for n targets: empty buffer, nothing owed, and the first
// validation pass (storing the empty field's 0 or empty string).
void line_buffer_start(LineBuffer& line, int32_t targets);
// Runs the validation pass: removes the last byte (rebuilding) until the
// line can be read, storing the field being typed.
void line_buffer_validate(LineBuffer& line, const LineBufferHooks& hooks);
// Takes one key byte by the editing rules.
LineKey line_buffer_key(LineBuffer& line, uint8_t key, const LineBufferHooks& hooks);
// The next owed Tab space, if any: true and the count goes down by one.
bool line_buffer_owed_space(LineBuffer& line);
