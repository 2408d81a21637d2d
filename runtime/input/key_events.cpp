// The input subsystem: what a person does at the keyboard and mouse becomes
// the state a program reads.
//
// The window layer (app/window.cpp's callbacks, and the X hooks of the
// platform for Pause, Break, scan codes, raw mouse movement and focus loss)
// calls in here on the window thread; the main-loop thread calls in to follow
// the lock keys (lock_keys.cpp). Key events pass through this file into the
// held keys and flag bytes (held_keys), the traps and key hits (key_traps),
// and finally the keyboard ring in the emulated memory (keyboard_ring), from
// which the program thread reads with key_read. The mouse queue and the
// device table (mouse, devices) take the mouse and the scan codes.
#include "key_events.h"

#include "devices.h"
#include "held_keys.h"
#include "key_table.h"
#include "key_traps.h"
#include "keyboard_ring.h"
#include "lock_keys.h"
#include "mouse.h"
#include "runtime/core/display_words.h"
#include "runtime/core/flags.h"
#include "window_input.h"

namespace {

// Alt+Enter: windowed, stretched, stretched smooth, aspect kept, aspect kept
// smooth, windowed again.
void fullscreen_step() {
    int32_t r = fullscreen_request.load();
    if (r == -1) r = fullscreen_mode.load();
    if (r == 2 && fullscreen_smooth.load() == 1) {
        r = 0;
    } else if (fullscreen_smooth.load() == 0 && r != 0) {
        fullscreen_smooth.store(1);
    } else {
        r = r + 1;
        fullscreen_smooth.store(0);
    }
    if (r != fullscreen_mode.load()) fullscreen_request.store(r);
    force_frame.store(1);
}

// The column a press reads: the last of those that apply wins.
inline int column_of(uint32_t held, bool keypad) {
    int column = key_column_normal;
    if ((held & modifier_shift) != 0) column = key_column_shift;
    if (keypad) column = (held & modifier_shift) != 0 ? key_column_num_lock_shift : key_column_num_lock;
    if ((held & modifier_ctrl) != 0) column = key_column_ctrl;
    if ((held & modifier_alt) != 0) column = key_column_alt;
    return column;
}
int32_t column_value(const KeyRow& row, KeyCode x) {
    return row.column[column_of(modifiers_held(), x >= key_keypad_first && x <= key_keypad_dot)];
}

uint8_t modifier_make_code(KeyCode x) {
    switch (x) {
        case key_left_shift:
            return 42;
        case key_right_shift:
            return 54;
        case key_left_alt:
        case key_right_alt:
            return 56;
        case key_left_ctrl:
        case key_right_ctrl:
            return 29;
        case key_num_lock:
            return 69;
        case key_caps_lock:
            return 58;
        case key_scroll_lock:
            return 70;
        default:
            return 0;
    }
}

// Steps 4 to 8 of a press: the keys that end the program, pause it, resume
// it and switch full screen. True when the press goes no further.
bool press_acts_on_runtime(KeyCode x) {
    RuntimeFlags& f = runtime_flags;
    if (x == key_break || ((x == key_scroll_lock || x == key_ctrl_exit) && ctrl_held()) ||
        (x == key_f4 && alt_held())) {
        f.exit_requested.store(1);
        return true;
    }
    if (x == key_pause || (x == key_num_lock && ctrl_held())) {
        // Byte 418 shows the Pause key while it is down.
        if (x == key_pause) keyboard_flags_update();
        f.pause_flags.fetch_or(1);
        event_flag_raise();
        return true;
    }
    if ((f.pause_flags.load(std::memory_order_relaxed) & 1) != 0) {
        // The key that resumes the program is not delivered to it.
        f.pause_flags.fetch_and(uint8_t(~1u));
        return true;
    }
    if (x == 13 && alt_held()) {
        fullscreen_step();
        return true;
    }
    return false;
}

// Step 10 for a character (0-255): its ring entry, if any, read from the
// column of the modifiers held; pushes its make code.
inline void character_to_ring(KeyCode key, uint32_t modifiers) {
    const KeyRow& row = key_translation_table[key];
    uint8_t lo = uint8_t(key);
    uint8_t hi = uint8_t(row.column[key_column_make]);
    if (hi != 0) {
        scan_history_push_make(hi);
        const int32_t v = row.column[column_of(modifiers, false)];
        if (v == 0) return;
        if ((v & 0xFF00) != 0) {
            lo = 0;
            hi = uint8_t(v >> 8);
        } else {
            lo = uint8_t(v);
        }
    }
    keyboard_ring_append(lo, hi);
}

// Step 10: the ring entry a press makes, if any; pushes its make code.
void press_to_ring(KeyCode x, bool was_down) {
    const KeyCode key = x == key_nul ? 0 : x;
    if (key <= 0xFF) {
        character_to_ring(key, modifiers_held());
        return;
    }
    const int32_t row_index = key_table_row(key);
    if (row_index >= 0) {
        const KeyRow& row = key_translation_table[row_index];
        const uint8_t make = uint8_t(row.column[key_column_make]);
        if (row.column[key_column_normal] == 0) {
            // An extended code the table does not know reaches the ring as it is.
            keyboard_ring_append(0, uint8_t(key >> 8));
            return;
        }
        scan_history_push_make(make);
        if (key == key_insert && !was_down && !alt_held() && !shift_held() && !ctrl_held()) {
            key_state_toggle(key_state_insert_on);
            keyboard_flags_update();
        }
        const int32_t v = column_value(row, key);
        if (v == 0) return;
        if ((v & 0xFF00) != 0)
            keyboard_ring_append(0, uint8_t(v >> 8));
        else
            keyboard_ring_append(uint8_t(v), make);
        return;
    }
    const uint8_t make = modifier_make_code(key);
    if (make == 0) return;
    scan_history_push_make(make);
    if (key == key_scroll_lock && !was_down && !ctrl_held()) key_state_toggle(key_state_scroll_lock_on);
    keyboard_flags_update();
}

// The lock and insert states outlive a lost focus; keys do not.
bool is_lock_state(KeyCode x) {
    return x == key_num_lock || x == key_caps_lock || x == key_state_scroll_lock_on || x == key_state_insert_on;
}

}  // namespace

// The press nearly every typed key makes: a character other than Enter,
// with no Shift, Ctrl or Alt held, nothing paused and no trap or soft key
// that could take it. None of the runtime's own keys can be among these, so
// the steps are those of the general path below without its tests.
inline bool press_plain_character(KeyCode x) {
    if (x > 0xFF || x == 0 || x == 13 || held_summary.modifier_keys != 0 ||
        (runtime_flags.pause_flags.load(std::memory_order_relaxed) & 1) != 0 || !key_traps_quiet())
        return false;
    key_state_add(x);
    key_hit_enqueue(int32_t(x), 0);
    character_to_ring(x, 0);
    return true;
}

void key_press_locked(KeyCode x) {
    if (x == 0) x = key_nul;
    // Insert and Scroll Lock toggle only on their first press, not on repeats.
    bool was_down = false;
    if (x == key_insert || x == key_scroll_lock) was_down = key_held(x);
    key_state_add(x);
    if (!press_acts_on_runtime(x) && !key_trap_check(x)) press_to_ring(x, was_down);
    key_activity_raise();
}

void key_release_locked(KeyCode x) {
    if (x == 0) x = key_nul;
    key_state_remove(x);
    if (key_hit_release(x)) return;
    const KeyCode key = x == key_nul ? 0 : x;
    const int32_t row_index = key_table_row(key);
    if (row_index >= 0) {
        const KeyRow& row = key_translation_table[row_index];
        if (row.column[key_column_normal] == 0) return;
        scan_history_push_break(uint8_t(row.column[key_column_make]));
        if (key == key_insert) keyboard_flags_update();
        return;
    }
    const uint8_t make = modifier_make_code(key);
    if (make != 0) scan_history_push_break(make);
    if (make != 0 || key == key_pause) keyboard_flags_update();
}

void key_press(uint32_t code) {
    input_lock.lock();
    if (press_plain_character(code))
        key_activity_raise();
    else
        key_press_locked(code);
    input_lock.unlock();
}

void key_release(uint32_t code) {
    input_lock.lock();
    key_release_locked(code);
    input_lock.unlock();
}

void keys_release_held() {
    input_lock.lock();
    // Newest first: a release removes only its own key, so the keys below
    // keep their places.
    for (uint32_t i = held_keys_count(); i-- > 0;) {
        const KeyCode x = held_key_at(i);
        if (!is_lock_state(x)) key_release_locked(x);
    }
    input_lock.unlock();
}

void character_key_event(uint8_t character, bool down, int modifiers) {
    // A window that reports Ctrl+letter as its control character (1 to 26)
    // and Ctrl+Enter as 10 has them taken back to their keys; the Ctrl
    // column of the key's row gives what Ctrl makes. This platform's window
    // layer reports every key as its own character, with no Ctrl.
    if ((modifiers & window_modifier_ctrl) != 0) {
        if (character == 10)
            character = 13;
        else if (character >= 1 && character <= 26)
            character = uint8_t(character + ((modifiers & window_modifier_shift) != 0 ? 64 : 96));
    }
    const KeyCode x = character == 127 ? key_delete : character;
    if (down)
        key_press(x);
    else
        key_release(x);
}

KeyCode special_key_code(int key) {
    if (key >= 1 && key <= 10) return key_f1 + KeyCode(key - 1) * 256;
    switch (key) {
        case 11:
            return key_f11;
        case 12:
            return key_f12;
        case 100:
            return key_left;
        case 101:
            return key_up;
        case 102:
            return key_right;
        case 103:
            return key_down;
        case 104:
            return key_page_up;
        case 105:
            return key_page_down;
        case 106:
            return key_home;
        case 107:
            return key_end;
        case 108:
            return key_insert;
        // Keypad 5 and keypad Delete with Num Lock off, which this window
        // library reports on its own.
        case 110:
            return key_centre;
        case 111:
            return key_delete;
        case 112:
            return key_left_shift;
        case 113:
            return key_right_shift;
        case 114:
            return key_left_ctrl;
        case 115:
            return key_right_ctrl;
        case 116:
            return key_left_alt;
        case 117:
            return key_right_alt;
        default:
            return 0;
    }
}

void special_key_event(int key, bool down) {
    const KeyCode x = special_key_code(key);
    if (x == 0) return;
    if (down)
        key_press(x);
    else
        key_release(x);
}

void input_init() {
    input_lock.lock();
    held_keys_clear();
    input_lock.unlock();
    mouse_lists_create();
    mouse_queue_default_create();
    key_traps_reset();
    scan_code_history_init();
    lock_keys_record_at_startup();
    keyboard_startup();
    devices_init();
}
