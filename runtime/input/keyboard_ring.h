// The keyboard ring: two-byte key entries kept in the emulated memory where
// the old machine's keyboard services kept them (hex 41A to 43D), so a
// program's view of pending keys behaves like that machine's.
//
// One producer (key presses, on the window thread) and one consumer (the
// program thread); each side writes only its own offset byte, with release on
// that store and acquire on the other side's load.
#pragma once

#include <cstdint>

struct RtString;

// Emulated-memory addresses of the ring.
constexpr uint32_t keyboard_head_address = 0x41A;
constexpr uint32_t keyboard_tail_address = 0x41C;
constexpr uint8_t keyboard_ring_first = 0x1E;  // offsets are relative to hex 400
constexpr uint8_t keyboard_ring_end = 0x3E;    // one past the last entry

// Empties the ring: head and tail at hex 1E (start-up step 13).
void keyboard_ring_reset();
// Appends the entry (character, code); dropped when the ring already holds 15.
void keyboard_ring_append(uint8_t character, uint8_t code);
// True when no entry waits.
bool keyboard_ring_empty();
// The next pending key as a temporary string of 0, 1 or 2 characters: the
// character, or character 0 followed by the code for an extended key. Yields
// the processor first; returns "" at once while an error is pending.
RtString* key_read();
