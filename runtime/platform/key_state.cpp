// The platform's own display connection, and the lock and modifier state of
// the real keyboard asked on it: callers are start-up on the window thread
// (before the window library has a connection) and the main loop on its
// thread, and the window library's connection belongs to the window thread.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <mutex>

#include "platform.h"
#include "test_seams.h"
#include "x11_internal.h"

namespace {
std::mutex seam_mutex;
std::function<PlatformKeyState(PlatformKey)> test_key_state;

struct KeyboardConnection {
    std::mutex lock;
    Display* display = nullptr;
    uint64_t next_try_ms = 0;
    Atom caps_lock = 0, num_lock = 0;                     // indicator names
    KeyCode codes[int(PlatformKey::right_alt) + 1] = {};  // the key of each PlatformKey
};
KeyboardConnection keyboard;

// Opened on first use and kept; when no display can be opened the answer is
// "nothing held", and the next try waits a second so that a machine without
// a display does not pay for an attempt on every question.
bool keyboard_open() {
    if (keyboard.display) return true;
    const uint64_t now = platform_clock_ms();
    if (now < keyboard.next_try_ms) return false;
    keyboard.next_try_ms = now + 1000;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    keyboard.caps_lock = XInternAtom(d, "Caps Lock", False);
    keyboard.num_lock = XInternAtom(d, "Num Lock", False);
    const KeySym syms[] = {XK_Scroll_Lock, XK_Caps_Lock, XK_Num_Lock, XK_Shift_L, XK_Shift_R,
                           XK_Control_L,   XK_Control_R, XK_Alt_L,    XK_Alt_R};
    for (int k = 0; k <= int(PlatformKey::right_alt); ++k) keyboard.codes[k] = XKeysymToKeycode(d, syms[k]);
    keyboard.display = d;
    return true;
}

}  // namespace

OwnDisplay::OwnDisplay() : hold_(keyboard.lock) {}

Display* OwnDisplay::get() const { return keyboard_open() ? keyboard.display : nullptr; }

namespace {

bool indicator_on(Atom name) {
    Bool on = False;
    return XkbGetNamedIndicator(keyboard.display, name, nullptr, &on, nullptr, nullptr) && on;
}

}  // namespace

void platform_test_set_key_state(std::function<PlatformKeyState(PlatformKey)> state) {
    std::lock_guard<std::mutex> hold(seam_mutex);
    test_key_state = std::move(state);
}

PlatformKeyState platform_key_state(PlatformKey key) {
    {
        std::lock_guard<std::mutex> hold(seam_mutex);
        if (test_key_state) return test_key_state(key);
    }
    OwnDisplay own;
    if (!own.get()) return PlatformKeyState{false, false};
    PlatformKeyState state{false, false};
    char keymap[32] = {};
    XQueryKeymap(keyboard.display, keymap);
    const KeyCode code = keyboard.codes[int(key)];
    state.down = code != 0 && (keymap[code / 8] >> (code % 8) & 1);
    if (key == PlatformKey::caps_lock) state.toggled = indicator_on(keyboard.caps_lock);
    if (key == PlatformKey::num_lock) state.toggled = indicator_on(keyboard.num_lock);
    if (key == PlatformKey::scroll_lock) state.toggled = x11_scroll_lock_on.load(std::memory_order_relaxed);
    return state;
}
