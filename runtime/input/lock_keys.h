// The lock keys, followed from the keyboard's own state rather than from key
// events, and the keyboard's start-up steps.
#pragma once

// Start-up: the lock states and any modifier already held become held keys.
void lock_keys_record_at_startup();
// Start-up: an empty key-hit queue and keyboard ring.
void keyboard_startup();
// The main loop: Caps, Num and Scroll Lock brought in line with the keyboard.
void lock_keys_follow();
