// The platform's own display connection, and the lock and modifier state of
// the real keyboard asked on it: callers are start-up on the window thread
// (before the window library has a connection) and the main loop on its
// thread, and the window library's connection belongs to the window thread.
//
// The main loop looks at the locks every other cycle for the whole life of the
// process. Asking the server each time would wake the thread for replies all
// the while the program sits idle, so the connection subscribes to the
// keyboard's indicator changes once and keeps the last state they reported;
// a look is then only a read of whatever events have come.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <iterator>
#include <mutex>

#include "platform.h"
#include "test_seams.h"
#include "x11_display.h"
#include "x11_errors.h"
#include "x11_internal.h"

namespace {
std::mutex seam_mutex;
std::function<PlatformKeyState(PlatformKey)> test_key_state;

struct KeyboardConnection {
    std::mutex lock;
    Display* display = nullptr;
    uint64_t next_try_ms = 0;
    KeyCode codes[platform_key_count] = {};        // the key of each PlatformKey
    unsigned caps_lock_bit = 0, num_lock_bit = 0;  // indicator masks; 0 when the keymap has none
    // Xkb's event type while indicator events are followed, else -1 (the
    // state is then asked for on every look).
    int xkb_event = -1;
    unsigned indicators = 0;  // every indicator, as the last event (or answer) had it
};
KeyboardConnection keyboard;

unsigned indicator_bit(Display* d, const char* name) {
    int index = -1;
    if (!XkbGetNamedIndicator(d, XInternAtom(d, name, False), &index, nullptr, nullptr, nullptr)) return 0;
    return index >= 0 && index < 32 ? 1u << index : 0;
}

// Subscribes to indicator changes, then reads the state once: a change
// between the two arrives as an event and is not lost.
void indicators_follow(Display* d) {
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) return;
    keyboard.caps_lock_bit = indicator_bit(d, "Caps Lock");
    keyboard.num_lock_bit = indicator_bit(d, "Num Lock");
    if (!XkbSelectEventDetails(d, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask, XkbAllIndicatorsMask))
        return;
    unsigned state = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &state) != Success) return;
    keyboard.indicators = state;
    keyboard.xkb_event = event;
}

// A request of ours that fails (a redisplay wake-up sent to a window that is
// going away as the process ends) is no reason to end the process, which is
// what Xlib's default handler would do.
void own_connection_error(Display*, const XErrorEvent& error) {
    if (error.request_code == X_SendEvent) x11_window_wake_lost();
}

// Opened on first use and kept; when no display can be opened the answer is
// "nothing held", and the next try waits a second so that a machine without
// a display does not pay for an attempt on every question.
bool keyboard_open() {
    if (keyboard.display) return true;
    const uint64_t now = platform_clock_ms();
    if (now < keyboard.next_try_ms) return false;
    keyboard.next_try_ms = now + 1000;
    Display* d = platform_display_open();
    if (!d) return false;
    X11ErrorHandlers handlers;
    handlers.error = own_connection_error;
    x11_errors_route(d, handlers);
    const KeySym syms[] = {XK_Scroll_Lock, XK_Caps_Lock, XK_Num_Lock, XK_Shift_L, XK_Shift_R,
                           XK_Control_L,   XK_Control_R, XK_Alt_L,    XK_Alt_R};
    static_assert(std::size(syms) == platform_key_count);
    for (int k = 0; k < platform_key_count; ++k) keyboard.codes[k] = XKeysymToKeycode(d, syms[k]);
    indicators_follow(d);
    keyboard.display = d;
    return true;
}

// The indicators now: the events read so far (no waiting), or the server's
// answer when events are not followed.
unsigned indicators_now() {
    Display* d = keyboard.display;
    if (keyboard.xkb_event < 0) {
        unsigned state = 0;
        return XkbGetIndicatorState(d, XkbUseCoreKbd, &state) == Success ? state : 0;
    }
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (event.type == keyboard.xkb_event && xkb.any.xkb_type == XkbIndicatorStateNotify)
            keyboard.indicators = xkb.indicators.state;
    }
    return keyboard.indicators;
}

}  // namespace

OwnDisplay::OwnDisplay() : hold_(keyboard.lock) {}

Display* OwnDisplay::get() const { return keyboard_open() ? keyboard.display : nullptr; }

void platform_test_set_key_state(std::function<PlatformKeyState(PlatformKey)> state) {
    std::lock_guard<std::mutex> hold(seam_mutex);
    test_key_state = std::move(state);
}

PlatformKeyboardState platform_keyboard_state(bool held_keys) {
    PlatformKeyboardState state{};
    {
        std::lock_guard<std::mutex> hold(seam_mutex);
        if (test_key_state) {
            for (int k = 0; k < platform_key_count; ++k) {
                state.keys[k] = test_key_state(PlatformKey(k));
                if (!held_keys) state.keys[k].down = false;
            }
            return state;
        }
    }
    state.keys[int(PlatformKey::scroll_lock)].toggled = x11_scroll_lock_on.load(std::memory_order_relaxed);
    OwnDisplay own;
    if (!own.get()) return state;
    const unsigned indicators = indicators_now();
    state.keys[int(PlatformKey::caps_lock)].toggled = (indicators & keyboard.caps_lock_bit) != 0;
    state.keys[int(PlatformKey::num_lock)].toggled = (indicators & keyboard.num_lock_bit) != 0;
    if (held_keys) {
        char keymap[32] = {};
        XQueryKeymap(keyboard.display, keymap);
        for (int k = 0; k < platform_key_count; ++k) {
            const KeyCode code = keyboard.codes[k];
            state.keys[k].down = code != 0 && (keymap[code / 8] >> (code % 8) & 1);
        }
    }
    return state;
}
