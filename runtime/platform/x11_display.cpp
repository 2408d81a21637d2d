// Opening X connections with retries, and the probe connection that the
// window set-up keeps open.
#include "x11_display.h"

#include "platform.h"

#include <cstdlib>

namespace {

// The pauses between tries: short first, since most drops clear within a few
// milliseconds; about a second in all.
constexpr uint32_t retry_pauses_ms[] = {5, 10, 20, 40, 80, 150, 250, 400};

// Kept open for the life of the process once the window set-up has asked for
// it: a server sees fewer dropped connections while one of ours stays open,
// and closing it would itself disturb the next open.
Display* probe = nullptr;

}  // namespace

Display* platform_display_open(const char* display_name) {
    const char* name = display_name ? display_name : getenv("DISPLAY");
    Display* display = XOpenDisplay(display_name);
    // Without a display name there is nothing to wait for.
    if (display || !name || !*name) return display;
    for (uint32_t pause : retry_pauses_ms) {
        platform_sleep_ms(pause);
        if ((display = XOpenDisplay(display_name))) return display;
    }
    return nullptr;
}

bool platform_display_available() {
    if (!probe) probe = platform_display_open();
    return probe != nullptr;
}
