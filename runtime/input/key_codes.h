// The runtime's KeyCode space: 1 to 255 a character, n x 256 an extended key
// with the old make code n, and the numbers from 100000 up for keys and
// states that have neither.
#pragma once

#include <cstdint>

using KeyCode = uint32_t;

// Extended keys (n x 256).
constexpr KeyCode key_f1 = 0x3B00;
constexpr KeyCode key_f4 = 0x3E00;
constexpr KeyCode key_f11 = 0x8500;
constexpr KeyCode key_f12 = 0x8600;
constexpr KeyCode key_home = 0x4700;
constexpr KeyCode key_up = 0x4800;
constexpr KeyCode key_page_up = 0x4900;
constexpr KeyCode key_left = 0x4B00;
constexpr KeyCode key_centre = 0x4C00;
constexpr KeyCode key_right = 0x4D00;
constexpr KeyCode key_end = 0x4F00;
constexpr KeyCode key_down = 0x5000;
constexpr KeyCode key_page_down = 0x5100;
constexpr KeyCode key_insert = 0x5200;
constexpr KeyCode key_delete = 0x5300;

constexpr KeyCode key_pause = 100019;
// Keypad with Num Lock on: 0 to 9, then . / * - + Enter.
constexpr KeyCode key_keypad_first = 100256;
constexpr KeyCode key_keypad_digit_last = 100265;
constexpr KeyCode key_keypad_dot = 100266;
constexpr KeyCode key_keypad_enter = 100271;
constexpr KeyCode key_keypad_last = key_keypad_first + 15;
// Ends the program when Ctrl is held; the window layer never produces it.
constexpr KeyCode key_ctrl_exit = 100296;
constexpr KeyCode key_num_lock = 100300;     // held while Num Lock is on
constexpr KeyCode key_caps_lock = 100301;    // held while Caps Lock is on
constexpr KeyCode key_scroll_lock = 100302;  // the key itself
constexpr KeyCode key_right_shift = 100303;
constexpr KeyCode key_left_shift = 100304;
constexpr KeyCode key_right_ctrl = 100305;
constexpr KeyCode key_left_ctrl = 100306;
constexpr KeyCode key_right_alt = 100307;
constexpr KeyCode key_left_alt = 100308;
constexpr KeyCode key_system_request = 100317;
constexpr KeyCode key_break = 100318;
// Keypad with Num Lock off: Insert, End, Down, Page Down, Left, centre 5,
// Right, Home, Up, Page Up, Delete.
constexpr KeyCode key_keypad_off_first = 200000;
constexpr KeyCode key_keypad_off_last = 200010;
// States held in the held-keys list, never key events.
constexpr KeyCode key_state_scroll_lock_on = 200011;
constexpr KeyCode key_state_insert_on = 200012;
// Character code 0, held in its place (0 means "no key" elsewhere).
constexpr KeyCode key_nul = 200013;

constexpr bool key_is_keypad(KeyCode x) {
    return (x >= key_keypad_first && x <= key_keypad_last) || (x >= key_keypad_off_first && x <= key_keypad_off_last);
}
