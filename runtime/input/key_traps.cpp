// Key traps, soft keys, suppressed keys and key hits.
#include "key_traps.h"

#include "held_keys.h"
#include "key_events.h"
#include "key_table.h"
#include "runtime/core/flags.h"
#include "runtime/text/strings.h"

KeyPressTrapState key_press_traps{};

namespace {

struct TrapState {
    KeyTrapRecord records[key_trap_count];
    SuppressedKeys suppressed;
};

TrapState state{};

// A key already in the list is not added again: a trapped key held down
// repeats its press, and one release must clear it.
void suppressed_add(KeyCode x) {
    SuppressedKeys& s = state.suppressed;
    int32_t free_slot = -1;
    for (int32_t i = 0; i <= s.highest; ++i) {
        if (s.slots[i] == x) return;
        if (s.slots[i] == 0 && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) {
        if (s.highest >= int32_t(suppressed_key_slots) - 1) return;  // full: the release will not be swallowed
        free_slot = ++s.highest;
    }
    s.slots[free_slot] = x;
}

bool suppressed_take(KeyCode x) {
    SuppressedKeys& s = state.suppressed;
    for (int32_t i = 0; i <= s.highest; ++i) {
        if (s.slots[i] == x) {
            s.slots[i] = 0;
            return true;
        }
    }
    return false;
}

// What a user-defined trap compares: the key's make code, the modifier it
// is itself, and whether it is an extended key.
struct TrapKey {
    uint8_t make;
    uint8_t own_class;
    bool extended;
};

// The shift and lock keys: their make codes and the modifier each one is.
struct ModifierTrapKey {
    KeyCode code;
    TrapKey key;
};
constexpr ModifierTrapKey modifier_trap_keys[] = {
    {key_left_shift, {42, 3, false}},  {key_right_shift, {54, 3, false}},  {key_left_alt, {56, 8, false}},
    {key_right_alt, {56, 8, true}},    {key_left_ctrl, {29, 4, false}},    {key_right_ctrl, {29, 4, true}},
    {key_num_lock, {69, 0x20, false}}, {key_caps_lock, {58, 0x40, false}}, {key_scroll_lock, {70, 0, false}},
};

TrapKey trap_key_of(KeyCode x) {
    TrapKey t{0, 0, false};
    for (const ModifierTrapKey& m : modifier_trap_keys)
        if (m.code == x) return m.key;
    const int32_t row = key_table_row(x);
    if (row >= 0 && (x <= 0xFF || key_is_keypad(x) || key_translation_table[row].column[key_column_normal] != 0))
        t.make = uint8_t(key_translation_table[row].column[key_column_make]);
    switch (x) {
        case key_up:
        case key_left:
        case key_right:
        case key_down:
        case key_insert:
        case key_home:
        case key_page_up:
        case key_delete:
        case key_end:
        case key_page_down:
        case 100267:
        case key_keypad_enter:
            t.extended = true;
            break;
        default:
            break;
    }
    return t;
}

bool modifiers_fit(const KeyTrapRecord& r, const TrapKey& key) {
    const uint8_t want = r.trap_modifiers;
    struct Held {
        uint8_t bits;
        bool held;
    };
    const Held modifiers[] = {{3, shift_held()}, {4, ctrl_held()}, {8, alt_held()}};
    for (const Held& m : modifiers) {
        if ((key.own_class & m.bits) == 0 && ((want & m.bits) != 0) != m.held) return false;
    }
    const Held locks[] = {{0x20, key_held(key_num_lock)}, {0x40, key_held(key_caps_lock)}};
    for (const Held& l : locks) {
        if ((key.own_class & l.bits) == 0 && (want & l.bits) != 0 && !l.held) return false;
    }
    return ((want & 0x80) != 0) == key.extended;
}

bool armed(const KeyTrapRecord& r) { return r.trap_state != 0 && r.trap_handler != 0; }

KeyTrapRecord* trap_find(KeyCode x, int32_t h) {
    const TrapKey key = trap_key_of(x);
    if (key.make != 0) {
        for (KeyTrapRecord& r : state.records) {
            if (armed(r) && r.trap_make == key.make && modifiers_fit(r, key)) return &r;
        }
    }
    for (KeyTrapRecord& r : state.records) {
        if (armed(r) && (r.trap_key == KeyCode(h) || r.trap_alt_key == x)) return &r;
    }
    return nullptr;
}

void trap_fire(KeyTrapRecord& r) {
    // A stopped trap remembers one event; a running one counts them, up to
    // what the byte holds rather than wrapping back to none.
    uint8_t pending = r.trap_pending.load(std::memory_order_relaxed);
    uint8_t next;
    do {
        next = r.trap_state == 1 ? (pending == 255 ? 255 : uint8_t(pending + 1)) : 1;
    } while (!r.trap_pending.compare_exchange_weak(pending, next, std::memory_order_release));
    event_flag_raise();
}

const KeyTrapRecord* soft_key_find(KeyCode x, int32_t h) {
    for (const KeyTrapRecord& r : state.records) {
        if (r.trap_text && r.trap_text->length > 0 && (r.trap_key == KeyCode(h) || r.trap_alt_key == x)) return &r;
    }
    return nullptr;
}

void may_act_note(int32_t index) {
    const KeyTrapRecord& r = state.records[index];
    const uint32_t bit = 1u << index;
    if (r.trap_handler != 0 || r.trap_text != nullptr)
        key_press_traps.may_act.fetch_or(bit);
    else
        key_press_traps.may_act.fetch_and(~bit);
}

}  // namespace

KeyTrapRecord& key_trap(int32_t index) { return state.records[index & (key_trap_count - 1)]; }

// The program thread changes a record under the input lock, as the key path
// reads it: a press never sees a handler without its state, and once the
// call returns no press is still typing a text the program may now free.
void key_trap_set(int32_t index, uint32_t handler, uint8_t trap_state) {
    std::lock_guard<std::mutex> hold(input_lock);
    index &= key_trap_count - 1;
    state.records[index].trap_handler = handler;
    state.records[index].trap_state = trap_state;
    may_act_note(index);
}

void key_trap_set_text(int32_t index, RtString* text) {
    std::lock_guard<std::mutex> hold(input_lock);
    index &= key_trap_count - 1;
    state.records[index].trap_text = text;
    may_act_note(index);
}
const KeyHitQueue& key_hit_queue() { return key_press_traps.hits; }
const SuppressedKeys& suppressed_keys() { return state.suppressed; }

void key_traps_reset() {
    for (KeyTrapRecord& r : state.records) {
        r.trap_handler = 0;
        r.trap_state = 0;
        r.trap_pending.store(0);
        r.trap_key = r.trap_alt_key = 0;
        r.trap_make = r.trap_modifiers = 0;
        r.trap_text = nullptr;
    }
    for (int32_t i = 1; i <= 10; ++i) state.records[i].trap_key = key_f1 + 256 * KeyCode(i - 1);
    struct Arrow {
        int32_t index;
        KeyCode key, keypad;
    };
    constexpr Arrow arrows[] = {
        {11, key_up, 100264}, {12, key_left, 100260}, {13, key_right, 100262}, {14, key_down, 100258}};
    for (const Arrow& a : arrows) {
        state.records[a.index].trap_key = a.key;
        state.records[a.index].trap_alt_key = a.keypad;
    }
    state.records[30].trap_key = key_f11;
    state.records[31].trap_key = key_f12;
    key_press_traps.may_act.store(0);
    state.suppressed = SuppressedKeys{};
    state.suppressed.highest = -1;
    key_press_traps.hits.head = key_press_traps.hits.tail = 0;
    key_press_traps.typing_soft_key = false;
}

void key_hits_clear() { key_press_traps.hits.tail = key_press_traps.hits.head; }

bool key_trap_records_take(KeyCode x) {
    const KeyHit hit = key_hit_of(x);
    if (KeyTrapRecord* r = trap_find(x, hit.code)) {
        trap_fire(*r);
        suppressed_add(x);
        return true;
    }
    if (const KeyTrapRecord* r = soft_key_find(x, hit.code)) {
        suppressed_add(x);
        const RtString* text = r->trap_text;
        for (int32_t i = 0; i < text->length; ++i) {
            const KeyCode c = uint8_t(text->data[i]);
            key_press_traps.typing_soft_key = true;
            key_press_locked(c);
            key_release_locked(c);
            key_press_traps.typing_soft_key = false;
        }
        return true;
    }
    return false;
}

bool key_hit_release(KeyCode x) {
    const KeyHit hit = key_hit_of(x);
    if (suppressed_take(x)) return true;
    key_hit_enqueue(-hit.code, hit.keypad);
    return false;
}
