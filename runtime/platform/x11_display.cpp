// Opening X connections with retries, and the check that the window set-up
// makes before the window library connects.
#include "x11_display.h"

#include "platform.h"
#include "x11_internal.h"

#include <cstdlib>

namespace {

// The pauses between tries: short first, since most drops clear within a few
// milliseconds; about a second in all.
constexpr uint32_t retry_pauses_ms[] = {5, 10, 20, 40, 80, 150, 250, 400};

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

// The platform's own connection answers: start-up has opened it already to
// read the keyboard, and it stays open for the life of the process, so the
// window library connects beside one of ours (a server sees fewer dropped
// connections then) without the cost of another connection.
bool platform_display_available() {
    OwnDisplay own;
    return own.get() != nullptr;
}
