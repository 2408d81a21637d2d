// The lock keys live on the keyboard, not in key events: start-up records
// their state (and any modifier already held), and the main loop follows them
// afterwards, pressing and releasing the lock KeyCodes as the real state
// changes.
#include "lock_keys.h"

#include "held_keys.h"
#include "key_events.h"
#include "key_traps.h"
#include "keyboard_ring.h"
#include "runtime/platform/platform.h"

#include <iterator>

namespace {

// Brings a lock KeyCode in line with the keyboard's toggle state by a press
// (with its native number) or a release.
void lock_key_follow(KeyCode code, uint32_t native, bool on) {
    if (on == key_held(code)) return;
    if (on) {
        native_key_number_set(native);
        key_press_locked(code);
    } else {
        key_release_locked(code);
    }
    keyboard_flags_update();
}

}  // namespace

void lock_keys_record_at_startup() {
    // The keyboard is asked before the lock is taken: the platform may wait
    // on the X server, and no key event should wait behind that.
    struct Pressed {
        PlatformKey key;
        KeyCode code;
        uint32_t native;
    };
    constexpr Pressed held_at_start[] = {
        {PlatformKey::scroll_lock, key_scroll_lock, 302}, {PlatformKey::left_shift, key_left_shift, 304},
        {PlatformKey::right_shift, key_right_shift, 303}, {PlatformKey::left_ctrl, key_left_ctrl, 306},
        {PlatformKey::right_ctrl, key_right_ctrl, 305},   {PlatformKey::left_alt, key_left_alt, 308},
        {PlatformKey::right_alt, key_right_alt, 307}};
    const PlatformKeyboardState keys = platform_keyboard_state(true);
    const bool scroll_on = keys[PlatformKey::scroll_lock].toggled;

    input_lock.lock();
    if (scroll_on) key_state_add(key_state_scroll_lock_on);
    for (size_t i = 0; i < std::size(held_at_start); ++i) {
        if (!keys[held_at_start[i].key].down) continue;
        native_key_number_set(held_at_start[i].native);
        key_press_locked(held_at_start[i].code);
    }
    // A Scroll Lock key held at start toggled the state as it was pressed;
    // the keyboard's own state wins.
    if (scroll_on != key_held(key_state_scroll_lock_on)) key_state_toggle(key_state_scroll_lock_on);
    if (keys[PlatformKey::caps_lock].toggled) {
        native_key_number_set(301);
        key_press_locked(key_caps_lock);
    }
    if (keys[PlatformKey::num_lock].toggled) {
        native_key_number_set(300);
        key_press_locked(key_num_lock);
    }
    keyboard_flags_update();
    input_lock.unlock();
}

void keyboard_startup() {
    input_lock.lock();
    // The presses start-up recorded are no hits of the program's.
    key_hits_clear();
    input_lock.unlock();
    keyboard_ring_reset();
}

void lock_keys_follow() {
    // One look at the keyboard serves all three locks of this cycle.
    const PlatformKeyboardState keys = platform_keyboard_state(false);

    input_lock.lock();
    if (keys[PlatformKey::scroll_lock].toggled != key_held(key_state_scroll_lock_on)) {
        key_state_toggle(key_state_scroll_lock_on);
        keyboard_flags_update();
    }
    lock_key_follow(key_caps_lock, 301, keys[PlatformKey::caps_lock].toggled);
    lock_key_follow(key_num_lock, 300, keys[PlatformKey::num_lock].toggled);
    input_lock.unlock();
}
