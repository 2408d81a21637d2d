// The monitors of the X screen, as XRandR reports them.
#pragma once

#include <cstdint>

struct PlatformMonitor {
    int32_t x = 0, y = 0, width = 0, height = 0;  // on the root window
    // The part not taken by panels and docks on the current desktop (the
    // whole monitor when the desktop does not say).
    int32_t work_width = 0, work_height = 0;
    // Its number among the screen's monitors, as window managers count them;
    // -1 for the whole screen when XRandR names no monitor.
    int32_t index = -1;
};

// The monitor the window is on (the one holding its centre, else the one it
// overlaps most); the whole screen when XRandR names no monitor. Any thread;
// window 0 means the first monitor.
PlatformMonitor platform_window_monitor(uint64_t window);

// Any thread, just before the window asks its manager for full screen: tells
// the manager to cover the monitor the window is on, and that one alone
// (_NET_WM_FULLSCREEN_MONITORS). A manager that does not know the request
// picks a monitor itself.
void platform_window_fullscreen_monitor(uint64_t window);
