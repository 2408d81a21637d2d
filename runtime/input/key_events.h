// Key events in the runtime's terms: the window library's character and
// special keys become KeyCodes, and every press and release updates the held
// keys, the flag bytes, the scan-code history, the traps and key hits and the
// keyboard ring; the exit keys, Pause and Alt+Enter act here.
// key_press and key_release themselves are declared in window_input.h.
#pragma once

#include "key_codes.h"

#include <cstdint>

// The window library's modifier bits (as glutGetModifiers reports them).
constexpr int window_modifier_shift = 1;
constexpr int window_modifier_ctrl = 2;
constexpr int window_modifier_alt = 4;

// A character key as the window reports it (0 to 255), with the modifiers
// active when it was pressed.
void character_key_event(uint8_t character, bool down, int modifiers);
// A special key by the window library's number; numbers it does not know are
// ignored.
void special_key_event(int key, bool down);
// The KeyCode of a special key number; 0 for numbers without one.
KeyCode special_key_code(int key);

// Input lock held: key_press and key_release without taking it (soft keys
// type their text from inside a press).
void key_press_locked(KeyCode x);
void key_release_locked(KeyCode x);

// The whole input state from zero, as start-up leaves it: no key held, empty
// ring, traps at their defaults, no hits, fresh devices and mouse queue. The
// lock state is read from the keyboard (platform_keyboard_state) as at start-up.
void input_init();
