// Shows the keyboard ring and the held keys exactly: each entry as it is read,
// "lo,hi" (the character and the code byte, so Enter's "13,28" and Ctrl+M's
// "13,50" differ), and a line "held" followed by the held KeyCodes whenever
// that list changes. The lock and insert states, which stay on by design,
// are left out of it.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/held_keys.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <cstdio>
#include <string>

namespace {

bool is_state(KeyCode x) {
    return x == key_num_lock || x == key_caps_lock || x == key_state_scroll_lock_on || x == key_state_insert_on;
}

std::string held_line() {
    std::string line = "held";
    input_lock.lock();
    for (uint32_t i = 0; i < held_keys_count(); ++i)
        if (!is_state(held_key_at(i))) line += " " + std::to_string(held_key_at(i));
    input_lock.unlock();
    return line + "\n";
}

// Only the program thread touches this.
std::string shown_held;

}  // namespace

void program_main(int) {
    const uint32_t temporary_mark = program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        // Each entry is read where key_read will take it from: the tail's
        // acquire load makes its bytes visible.
        uint8_t* memory = emulated_memory();
        std::string lines;
        for (;;) {
            const uint8_t head = keyboard_offset_byte(memory, keyboard_head_address).load(std::memory_order_relaxed);
            const uint8_t tail = keyboard_offset_byte(memory, keyboard_tail_address).load(std::memory_order_acquire);
            if (head == tail) break;
            lines += std::to_string(memory[0x400 + head]) + "," + std::to_string(memory[0x401 + head]) + "\n";
            key_read();
            string_cleanup_temporaries(temporary_mark, 0);
        }
        if (!lines.empty()) {
            fputs(lines.c_str(), stdout);
            fflush(stdout);
        }
    }
    STATEMENT(30) {
        const std::string held = held_line();
        if (held != shown_held) {
            shown_held = held;
            fputs(held.c_str(), stdout);
            fflush(stdout);
        }
    }
    STATEMENT(40) { platform_sleep_ms(1); }
    goto label_10;
}
