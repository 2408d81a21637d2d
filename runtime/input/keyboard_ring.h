// The keyboard ring: two-byte key entries kept in the emulated memory where
// the old machine's keyboard services kept them (hex 41A to 43D), so a
// program's view of pending keys behaves like that machine's.
//
// One producer (key presses, on the window thread) and one consumer (the
// program thread); each side writes only its own offset byte, with release on
// that store and acquire on the other side's load.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/machine.h"

struct RtString;

// Emulated-memory addresses of the ring.
constexpr uint32_t keyboard_head_address = 0x41A;
constexpr uint32_t keyboard_tail_address = 0x41C;
constexpr uint8_t keyboard_ring_first = 0x1E;  // offsets are relative to hex 400
constexpr uint8_t keyboard_ring_end = 0x3E;    // one past the last entry

// Empties the ring: head and tail at hex 1E (start-up step 13).
void keyboard_ring_reset();
// An offset byte, read and written atomically so the entry bytes written
// before a tail store are seen by the reader that loads it.
inline std::atomic_ref<uint8_t> keyboard_offset_byte(uint8_t* memory, uint32_t address) {
    return std::atomic_ref<uint8_t>(memory[address]);
}
inline uint8_t keyboard_ring_advance(uint8_t offset) {
    offset = static_cast<uint8_t>(offset + 2);
    return offset == keyboard_ring_end ? keyboard_ring_first : offset;
}

// Appends the entry (character, code); dropped when the ring already holds 15.
// Inline: every character press ends here.
inline void keyboard_ring_append(uint8_t character, uint8_t code) {
    uint8_t* memory = emulated_memory();
    const uint8_t head = keyboard_offset_byte(memory, keyboard_head_address).load(std::memory_order_acquire);
    uint8_t tail = keyboard_offset_byte(memory, keyboard_tail_address).load(std::memory_order_relaxed);
    // A tail outside the ring (memory written by a program) is taken back to
    // the start rather than used to address the entry bytes.
    if (tail < keyboard_ring_first || tail >= keyboard_ring_end || (tail & 1) != 0) tail = keyboard_ring_first;
    const uint8_t next = keyboard_ring_advance(tail);
    if (next == head) return;  // full: the newest key is lost
    memory[0x400 + tail] = character;
    memory[0x401 + tail] = code;
    keyboard_offset_byte(memory, keyboard_tail_address).store(next, std::memory_order_release);
}
// True when no entry waits.
bool keyboard_ring_empty();
// The next pending key as a temporary string of 1 or 2 characters: the
// character, or character 0 followed by the code for an extended key; with no
// key, the shared empty string (string_empty_constant). Yields the processor
// first; returns "" at once while an error is pending.
RtString* key_read();
