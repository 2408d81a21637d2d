// The monitors of the X screen, as XRandR reports them.
#pragma once

#include <cstdint>

struct PlatformMonitor {
    int32_t x = 0, y = 0, width = 0, height = 0;  // on the root window
    // The part not taken by panels and docks (the whole monitor when the
    // desktop does not say).
    int32_t work_width = 0, work_height = 0;
};

// The monitor the window is on (the one holding its centre, else the one it
// overlaps most); the whole screen when XRandR names no monitor. Any thread;
// window 0 means the first monitor.
PlatformMonitor platform_window_monitor(uint64_t window);
