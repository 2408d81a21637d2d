// What the window's own hooks hand the input subsystem beyond the window
// library's key and mouse callbacks (key_events.h, mouse.h). All of these run
// on the window thread.
#pragma once

#include <cstdint>

// A key's press and release in the runtime's KeyCode space: the Pause key is
// 100019, Ctrl+Pause (Break) 100318.
void key_press(uint32_t code);
void key_release(uint32_t code);
// The hardware scan code of a key event (PC set 1, bit 8 for the extended
// prefix: 0 to 511) for the keyboard device.
void keyboard_device_scan_code(uint32_t scan_code, bool down);
// Relative movement of the mouse while the window has focus.
void mouse_raw_motion(int32_t dx, int32_t dy);
// The window lost focus: every held key is released except the lock states,
// whose releases would otherwise never arrive.
void keys_release_held();
