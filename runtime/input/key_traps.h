// Key traps, soft keys, the suppressed-key list and the key-hit queue: every
// press and release passes here before it reaches the keyboard ring. A press
// can be consumed by a trap (its handler runs later from the event check) or
// by a soft key (the key types a text instead); otherwise it is queued as a
// hit. A release is swallowed when its press was consumed, otherwise it is
// queued as a negative hit.
#pragma once

#include "key_codes.h"

#include <atomic>
#include <cstdint>

struct RtString;

struct KeyTrapRecord {
    uint32_t trap_handler;  // the program's handler number; 0 none
    uint8_t trap_state;     // 0 off, 1 on, other values stopped
    // Events waiting for the handler; the program thread takes them while the
    // key side adds them.
    std::atomic<uint8_t> trap_pending;
    KeyCode trap_key;      // as queued for key hits
    KeyCode trap_alt_key;  // as pressed
    uint8_t trap_make;     // make code of a user-defined trap; 0 none
    // 1 or 2 Shift, 4 Ctrl, 8 Alt, hex 20 Num Lock on, hex 40 Caps Lock on,
    // hex 80 extended key.
    uint8_t trap_modifiers;
    RtString* trap_text;  // the soft-key text, or null
};

constexpr int32_t key_trap_count = 32;
// A record to read, or to change in its keys, make code and modifiers. Its
// handler, state and text change only through the two calls below, which
// keep the key path's note of records that may act.
KeyTrapRecord& key_trap(int32_t index);
// Arms (handler not 0, state 1), stops (other states) or disarms a trap.
// Takes the input lock (the caller must not hold it).
void key_trap_set(int32_t index, uint32_t handler, uint8_t state);
// A soft key's text; null for none. The record keeps the pointer; once a
// call replaces it, no key press reads the old text any more. Takes the
// input lock.
void key_trap_set_text(int32_t index, RtString* text);

// Signed key hits: a press as (h, k), its release as (-h, k); k is 1 for a
// keypad key.
struct KeyHit {
    int32_t code;
    int32_t keypad;
};
constexpr uint32_t key_hit_capacity = 8192;
struct KeyHitQueue {
    KeyHit entries[key_hit_capacity];
    uint32_t head;  // next to write
    uint32_t tail;  // oldest kept
};
const KeyHitQueue& key_hit_queue();
// The hit that a KeyCode is queued as: keypad keys as the character or
// extended code they stand for, flagged as keypad.
inline KeyHit key_hit_of(KeyCode x) {
    if (x >= key_keypad_first && x <= key_keypad_digit_last) return {int32_t(x - 100208), 1};
    if (x >= key_keypad_dot && x <= key_keypad_enter) {
        constexpr int32_t operators[] = {'.', '/', '*', '-', '+', 13};
        return {operators[x - key_keypad_dot], 1};
    }
    if (x >= key_keypad_off_first && x <= key_keypad_off_last) {
        constexpr int32_t movement[] = {0x5200, 0x4F00, 0x5000, 0x5100, 0x4B00, 0x4C00,
                                        0x4D00, 0x4700, 0x4800, 0x4900, 0x5300};
        return {movement[x - key_keypad_off_first], 1};
    }
    return {int32_t(x), 0};
}

constexpr uint32_t suppressed_key_slots = 256;
struct SuppressedKeys {
    KeyCode slots[suppressed_key_slots];  // 0 free
    int32_t highest;                      // highest slot used; -1 none yet
};
const SuppressedKeys& suppressed_keys();

// Every record zeroed, then the defaults of records 1-14, 30 and 31 (F1-F10,
// the arrows, F11, F12); no suppressed keys, no hits (start-up step 4).
void key_traps_reset();
// Drops every queued hit (start-up step 13).
void key_hits_clear();

// What every press consults before the trap records: whether any record has
// a handler or a text (bit i for record i), and whether a soft key's text is
// being typed. With no record that can act, a press goes straight to the key
// hits without a call.
struct KeyPressTrapState {
    std::atomic<uint32_t> may_act;
    bool typing_soft_key;
    KeyHitQueue hits;
};
extern KeyPressTrapState key_press_traps;

// Input lock held. Queues a hit; the oldest is lost when the queue is full.
inline void key_hit_enqueue(int32_t code, int32_t keypad) {
    KeyHitQueue& q = key_press_traps.hits;
    const uint32_t next = (q.head + 1) % key_hit_capacity;
    if (next == q.tail) q.tail = (q.tail + 1) % key_hit_capacity;
    q.entries[q.head] = KeyHit{code, keypad};
    q.head = next;
}

// Input lock held. When some record may act: true when a trap or a soft key
// on x took its press.
bool key_trap_records_take(KeyCode x);
// Input lock held. The press of x after it was added to the held keys; true
// when a trap or a soft key consumed it, false when it was queued as a hit.
// A soft key's text is typed as it stands: its keys neither fire traps nor
// type soft keys of their own, which could go on for ever.
inline bool key_traps_quiet() {
    return key_press_traps.typing_soft_key || key_press_traps.may_act.load(std::memory_order_relaxed) == 0;
}
inline bool key_trap_check(KeyCode x) {
    if (!key_traps_quiet() && key_trap_records_take(x)) return true;
    const KeyHit hit = key_hit_of(x);
    key_hit_enqueue(hit.code, hit.keypad);
    return false;
}
// Input lock held. The release of x; true when it was swallowed because its
// press had been consumed.
bool key_hit_release(KeyCode x);
