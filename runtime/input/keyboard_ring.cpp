// The keyboard ring and key reads. The offsets live in the emulated memory as
// single bytes; they are read and written through atomic_ref so the entry
// bytes written before a tail store are seen by the reader that loads it.
#include "keyboard_ring.h"

#include <atomic>

#include "runtime/core/error.h"
#include "runtime/core/runtime.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"

namespace {

std::atomic_ref<uint8_t> offset_byte(uint8_t* memory, uint32_t address) {
    return std::atomic_ref<uint8_t>(memory[address]);
}

uint8_t ring_advance(uint8_t offset) {
    offset = static_cast<uint8_t>(offset + 2);
    return offset == keyboard_ring_end ? keyboard_ring_first : offset;
}

}  // namespace

void keyboard_ring_reset() {
    uint8_t* memory = emulated_memory();
    offset_byte(memory, keyboard_head_address).store(keyboard_ring_first, std::memory_order_release);
    offset_byte(memory, keyboard_tail_address).store(keyboard_ring_first, std::memory_order_release);
    memory[keyboard_head_address + 1] = 0;
    memory[keyboard_tail_address + 1] = 0;
}

void keyboard_ring_append(uint8_t character, uint8_t code) {
    uint8_t* memory = emulated_memory();
    uint8_t head = offset_byte(memory, keyboard_head_address).load(std::memory_order_acquire);
    uint8_t tail = offset_byte(memory, keyboard_tail_address).load(std::memory_order_relaxed);
    // A tail outside the ring (memory written by a program) is taken back to
    // the start rather than used to address the entry bytes.
    if (tail < keyboard_ring_first || tail >= keyboard_ring_end || (tail & 1) != 0) tail = keyboard_ring_first;
    uint8_t next = ring_advance(tail);
    if (next == head) return;  // full: the newest key is lost
    memory[0x400 + tail] = character;
    memory[0x401 + tail] = code;
    offset_byte(memory, keyboard_tail_address).store(next, std::memory_order_release);
}

bool keyboard_ring_empty() {
    uint8_t* memory = emulated_memory();
    return offset_byte(memory, keyboard_head_address).load(std::memory_order_relaxed) ==
           offset_byte(memory, keyboard_tail_address).load(std::memory_order_acquire);
}

RtString* key_read() {
    if (error_pending()) return string_new(0, true);
    platform_sleep_ms(0);
    RtString* s = string_new(2, true);
    uint8_t* memory = emulated_memory();
    uint8_t head = offset_byte(memory, keyboard_head_address).load(std::memory_order_relaxed);
    uint8_t tail = offset_byte(memory, keyboard_tail_address).load(std::memory_order_acquire);
    if (head == tail) {
        s->length = 0;
        return s;
    }
    if (head < keyboard_ring_first || head >= keyboard_ring_end || (head & 1) != 0) head = keyboard_ring_first;
    uint8_t character = memory[0x400 + head];
    uint8_t code = memory[0x401 + head];
    s->data[0] = static_cast<char>(character);
    s->data[1] = static_cast<char>(code);
    if (character != 0 || code == 0) s->length = 1;
    offset_byte(memory, keyboard_head_address).store(ring_advance(head), std::memory_order_release);
    return s;
}
