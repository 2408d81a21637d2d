// Whether the program window can be seen and has the keyboard, as the X
// server reports it.
#pragma once

// Window thread, after the window and its input hooks exist: changed is
// called on the window thread whenever the window is mapped or unmapped
// (minimised, iconified, hidden) or gains or loses the keyboard focus, with
// the state after the change. Until the server says otherwise the window
// counts as shown and focused. changed must not call Xlib.
void platform_window_state_hook_install(void (*changed)(bool shown, bool focused));
