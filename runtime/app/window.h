// The program window and the window library's event loop.
#pragma once

// Creates the 640 x 400 window titled "Untitled", initialises the extension
// loader, registers the callbacks and runs the event loop. Ends the process
// with code 1 when no display can be opened or the display mode is not
// possible.
void window_create_and_run(int argc, char** argv);
// Hands the window's Pause and Break keys, scan codes, raw mouse movement and
// focus loss to the input subsystem; right after the window exists.
void window_input_hooks_install();
// The display timer: asks for the first redraw once the window exists.
void display_timer_tick(int value);
// Holds the program while the window is minimised or unfocused, as the
// person's pause_when setting asks; right after the input hooks.
void window_hold_install();
