// The keyboard ring and key reads. The offsets live in the emulated memory as
// single bytes (see keyboard_offset_byte).
#include "keyboard_ring.h"

#include <atomic>

#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"

void keyboard_ring_reset() {
    uint8_t* memory = emulated_memory();
    keyboard_offset_byte(memory, keyboard_head_address).store(keyboard_ring_first, std::memory_order_release);
    keyboard_offset_byte(memory, keyboard_tail_address).store(keyboard_ring_first, std::memory_order_release);
    memory[keyboard_head_address + 1] = 0;
    memory[keyboard_tail_address + 1] = 0;
}

bool keyboard_ring_empty() {
    uint8_t* memory = emulated_memory();
    return keyboard_offset_byte(memory, keyboard_head_address).load(std::memory_order_relaxed) ==
           keyboard_offset_byte(memory, keyboard_tail_address).load(std::memory_order_acquire);
}

// A read with nothing to give is the common case (a game polls thousands of
// times a frame), so it answers with the shared empty string: no descriptor
// taken, no temporary listed, nothing to free or compact afterwards.
RtString* key_read() {
    if (error_pending()) return string_empty_constant();
    platform_sleep_ms(0);
    uint8_t* memory = emulated_memory();
    uint8_t head = keyboard_offset_byte(memory, keyboard_head_address).load(std::memory_order_relaxed);
    uint8_t tail = keyboard_offset_byte(memory, keyboard_tail_address).load(std::memory_order_acquire);
    if (head == tail) return string_empty_constant();
    if (head < keyboard_ring_first || head >= keyboard_ring_end || (head & 1) != 0) head = keyboard_ring_first;
    uint8_t character = memory[0x400 + head];
    uint8_t code = memory[0x401 + head];
    RtString* s = string_new(2, true);
    s->data[0] = static_cast<char>(character);
    s->data[1] = static_cast<char>(code);
    if (character != 0 || code == 0) s->length = 1;
    keyboard_offset_byte(memory, keyboard_head_address).store(keyboard_ring_advance(head), std::memory_order_release);
    return s;
}
