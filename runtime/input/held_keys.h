// What the keyboard holds down: the held-keys list (keys and the lock and
// insert states), the emulated keyboard flag bytes computed from it, and the
// history of make and break codes.
//
// Two threads change this state: the window thread with every key event and
// the main-loop thread when it follows the lock keys. Every change happens
// under input_lock; the functions below marked "lock held" expect the caller
// to hold it, so that one key event's steps are never interleaved with
// another's.
#pragma once

#include "key_codes.h"

#include <cstdint>
#include <mutex>

// Taken once per key event (and per mouse event).
extern std::mutex input_lock;

// Emulated-memory addresses of the flag bytes.
constexpr uint32_t keyboard_flags_address = 0x417;
constexpr uint32_t keyboard_flags2_address = 0x418;
constexpr uint32_t keyboard_flags3_address = 0x496;

// Empties the held-keys list and forgets the native key number.
void held_keys_clear();
// Whether a key (or state) is held; a key not held itself counts as held
// when its keypad twin is. Takes the lock.
bool key_is_down(KeyCode x);

// Lock held. Summaries of the held-keys list that every press asks about:
// which character codes are in it, and which of the six modifier keys (bit 0
// right Shift to bit 5 left Alt). Inline readers below, because a character
// press asks several times and must stay cheap.
struct HeldKeySummary {
    uint64_t characters[4];
    uint32_t modifier_keys;
};
extern HeldKeySummary held_summary;
inline bool character_held(KeyCode x) { return (held_summary.characters[x >> 6] >> (x & 63) & 1) != 0; }

// Lock held. key_is_down without taking the lock.
bool key_held(KeyCode x);
// Lock held. Adds x to the list's end with the pending native key number
// (which then returns to 0); key_state_add's slow path.
void key_state_append(KeyCode x);
// Lock held. Adds x unless it is held already (a held key repeats its press).
inline void key_state_add(KeyCode x) {
    if (x <= 0xFF && character_held(x)) return;
    key_state_append(x);
}
// Lock held. Removes x, closing the gap.
void key_state_remove(KeyCode x);
// Lock held. Adds x when it is not held, removes it when it is.
void key_state_toggle(KeyCode x);
// Lock held. Stored with the next key added (start-up and the lock keys set
// it just before a press).
void native_key_number_set(uint32_t number);
// Lock held. Recomputes the flag bytes at hex 417, 418 and 496.
void keyboard_flags_update();

// Lock held. Which of Shift, Ctrl and Alt are held (either side of each).
constexpr uint32_t modifier_shift = 1;
constexpr uint32_t modifier_ctrl = 2;
constexpr uint32_t modifier_alt = 4;
inline uint32_t modifiers_held() {
    const uint32_t k = held_summary.modifier_keys;
    return ((k & 0x03) != 0 ? modifier_shift : 0) | ((k & 0x0C) != 0 ? modifier_ctrl : 0) |
           ((k & 0x30) != 0 ? modifier_alt : 0);
}
inline bool shift_held() { return (modifiers_held() & modifier_shift) != 0; }
inline bool ctrl_held() { return (modifiers_held() & modifier_ctrl) != 0; }
inline bool alt_held() { return (modifiers_held() & modifier_alt) != 0; }

// The held keys in order, with their native numbers (tests, focus loss).
uint32_t held_keys_count();
KeyCode held_key_at(uint32_t index);
uint32_t held_key_native_at(uint32_t index);

// The scan-code history: the last 256 make and break codes, a repeated code
// kept once.
struct ScanCodeHistory {
    uint8_t bytes[256];
    uint32_t count;
};
// Byte 0 becomes hex 81 and the count 0 (start-up step 6).
void scan_code_history_init();
const ScanCodeHistory& scan_code_history();
// Lock held. The oldest code makes room for a new one when the history is full.
void scan_history_drop_oldest();
extern ScanCodeHistory scan_history;
// Lock held. A code as it stands; a code equal to the newest is kept once.
inline void scan_history_push(uint8_t b) {
    ScanCodeHistory& h = scan_history;
    if (h.count != 0 && h.bytes[h.count - 1] == b) return;
    if (h.count == 256) scan_history_drop_oldest();
    h.bytes[h.count++] = b;
}
// Lock held. A make code as itself, a break code as make + 128.
inline void scan_history_push_make(uint8_t make) { scan_history_push(make); }
inline void scan_history_push_break(uint8_t make) { scan_history_push(uint8_t(make + 128)); }
