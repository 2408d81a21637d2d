// The keys and events the window library has no callback for, caught by hooks
// on its own display connection as Xlib reads each event (see x11_window.cpp
// for why a hook only ever touches plain state and never calls Xlib): Pause
// and Break, the scan code of every key, the Scroll Lock toggle and the focus.
// The same hook mends each key event before the library reads its character
// from it, so that every key reaches the runtime as the key it is.
// Everything a hook needs from the server is asked before the hooks go in.
#include "platform.h"
#include "x11_internal.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>

#include <algorithm>

std::atomic<bool> x11_scroll_lock_on{false};
std::atomic<bool> x11_window_focused{false};

namespace {

// The keys by their Linux input codes (the X key code less 8), which the
// scan codes rely on too: known without asking the server, so the hooks can
// go in before any reply is awaited and no early key slips past them.
constexpr unsigned pause_keycode = 119 + 8;
constexpr unsigned scroll_lock_keycode = 70 + 8;
constexpr unsigned tab_keycode = 15 + 8;

struct KeyHooks {
    PlatformInputSink sink{};
    Window window = 0;
    Atom raw_motion_wake = 0;
    WireToEventProc next_key_press = nullptr;
    WireToEventProc next_key_release = nullptr;
    WireToEventProc next_focus_in = nullptr;
    WireToEventProc next_focus_out = nullptr;
    WireToEventProc next_client_message = nullptr;
    // Window thread only: which keys are down, so that a repeated press (a
    // held key) does not toggle Scroll Lock again, and the modifier state
    // each went down with.
    bool down[256] = {};
    unsigned down_state[256] = {};
    // Whether the Pause key went down as Break, so its release says the same
    // even when Ctrl was let go first.
    bool pause_is_break = false;
};
KeyHooks keys;

// The window library reads a key's character from the event's modifier
// state, and reads it anew for every event, one after another, well after
// Xlib has read them all from the server. So the event itself must say which
// key it is:
// - Ctrl: X turns the character into a control character, and keys share
//   them (Ctrl+2 and Ctrl+Space give 0, Ctrl+3 and Escape 27, Ctrl+8 and
//   Delete 127, Ctrl+M and Enter 13), so the key is lost. The library is
//   handed the key's own character; the runtime applies Ctrl from the Ctrl
//   key it holds, as it does Alt, through its translation table.
// - With Shift, X names Tab ISO_Left_Tab, which the library hands to no
//   callback: it is handed Tab, and the held Shift does the rest.
// - A release and a held key's repeats carry the modifiers of their own
//   moment: a 2 let go after Shift would come up as 2 though it went down as
//   @, and @ would stay held. They carry the state the key went down with.
void report_the_key_itself(XKeyEvent& key, unsigned keycode, bool press, bool was_down) {
    if (press && !was_down)
        keys.down_state[keycode] = key.state;
    else if (was_down)
        key.state = keys.down_state[keycode];
    key.state &= ~ControlMask;
    if (keycode == tab_keycode) key.state &= ~ShiftMask;
}

Bool on_key(Display* display, XEvent* event, xEvent* wire, bool press) {
    if (!(press ? keys.next_key_press : keys.next_key_release)(display, event, wire)) return False;
    const XKeyEvent& key = event->xkey;
    if (key.window != keys.window) return True;
    const unsigned keycode = key.keycode & 0xFF;
    const bool was_down = keys.down[keycode];
    keys.down[keycode] = press;
    if (press && !was_down && keycode == scroll_lock_keycode)
        x11_scroll_lock_on.store(!x11_scroll_lock_on.load(std::memory_order_relaxed), std::memory_order_relaxed);
    const bool is_pause = keycode == pause_keycode;
    if (is_pause && press) keys.pause_is_break = (key.state & ControlMask) != 0;
    const bool ctrl = is_pause ? keys.pause_is_break : (key.state & ControlMask) != 0;
    if (const uint32_t scan = scan_code_from_linux_key(keycode - 8, ctrl)) keys.sink.scan_code(scan, press);
    if (!is_pause) {
        report_the_key_itself(event->xkey, keycode, press, was_down);
        return True;
    }
    // The window library has nothing to say about Pause: the runtime takes it
    // instead of letting it through.
    keys.sink.pause_key(press, keys.pause_is_break);
    return False;
}
Bool on_key_press(Display* display, XEvent* event, xEvent* wire) { return on_key(display, event, wire, true); }
Bool on_key_release(Display* display, XEvent* event, xEvent* wire) { return on_key(display, event, wire, false); }

// Focus moving between the window and a child of it, or the pointer-root
// notices, are not the window gaining or losing the keyboard.
bool focus_of_window(const XFocusChangeEvent& focus) {
    return focus.window == keys.window && focus.detail != NotifyInferior && focus.detail != NotifyPointer;
}

Bool on_focus_in(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = keys.next_focus_in(display, event, wire);
    if (keep && focus_of_window(event->xfocus)) x11_window_focused.store(true);
    return keep;
}

// Keys held now will send their releases to another window, so the runtime
// lets go of them here.
Bool on_focus_out(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = keys.next_focus_out(display, event, wire);
    if (keep && focus_of_window(event->xfocus)) {
        x11_window_focused.store(false);
        std::fill(std::begin(keys.down), std::end(keys.down), false);
        keys.sink.focus_lost();
    }
    return keep;
}

// The raw-mouse reader's wake-up: its movement is handed over here, on the
// window thread, where every other mouse event is recorded.
Bool on_client_message(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = keys.next_client_message(display, event, wire);
    if (keep && event->xclient.message_type == keys.raw_motion_wake) {
        raw_mouse_deliver(keys.sink.raw_motion);
        return False;
    }
    return keep;
}

}  // namespace

void platform_input_hooks_install(const PlatformInputSink& sink) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return;
    keys.sink = sink;
    keys.window = Window(glXGetCurrentDrawable());
    // First the hooks, before any request that waits for a reply: Xlib reads
    // whatever events have come while it waits.
    keys.next_key_press = XESetWireToEvent(display, KeyPress, on_key_press);
    keys.next_key_release = XESetWireToEvent(display, KeyRelease, on_key_release);
    keys.next_focus_in = XESetWireToEvent(display, FocusIn, on_focus_in);
    keys.next_focus_out = XESetWireToEvent(display, FocusOut, on_focus_out);
    keys.next_client_message = XESetWireToEvent(display, ClientMessage, on_client_message);

    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    // The window library does not ask for focus events; add them to its mask.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, keys.window, &attributes);
    XSelectInput(display, keys.window, attributes.your_event_mask | FocusChangeMask);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    x11_window_focused.store(focus == keys.window);
    // Only the reader sends this message, and it starts below.
    keys.raw_motion_wake = XInternAtom(display, "RUNTIME_RAW_MOTION", False);
    raw_mouse_start(DisplayString(display), keys.window, keys.raw_motion_wake);
}
