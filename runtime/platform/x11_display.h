// Connections to the X server that the runtime opens itself (the window
// library opens its own). Platform code only: it brings in Xlib.
#pragma once

#include <X11/Xlib.h>

// Opens the display called name, or the one named by DISPLAY. A server that another client has just
// connected to or left now and then drops a new connection during its set-up
// or refuses it for a moment, so a failed open is tried again a few times over
// about a second; null when it still fails (or DISPLAY is not set).
Display* platform_display_open(const char* name = nullptr);
