// Map, unmap and focus of the program window, caught as Xlib reads them on
// the window's own connection (the hook rules of x11_window.cpp apply).
#include "window_state.h"

#include "x11_internal.h"

#include <GL/glx.h>

namespace {

struct StateHooks {
    Window window = 0;
    WireToEventProc next_map = nullptr, next_unmap = nullptr, next_focus_in = nullptr, next_focus_out = nullptr;
    void (*changed)(bool shown, bool focused) = nullptr;
    bool shown = true, focused = true;
};
StateHooks hooks;

void report(bool shown, bool focused) {
    if (shown == hooks.shown && focused == hooks.focused) return;
    hooks.shown = shown;
    hooks.focused = focused;
    hooks.changed(shown, focused);
}

Bool on_map(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hooks.next_map(display, event, wire);
    if (event->xmap.window == hooks.window) report(true, hooks.focused);
    return keep;
}

Bool on_unmap(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hooks.next_unmap(display, event, wire);
    if (event->xunmap.window == hooks.window) report(false, hooks.focused);
    return keep;
}

// As for the input hooks: focus moving inside the window, or the pointer's
// own notices, are not the window gaining or losing the keyboard.
bool own_focus(const XFocusChangeEvent& focus) {
    return focus.window == hooks.window && focus.detail != NotifyInferior && focus.detail != NotifyPointer;
}

Bool on_focus_in(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hooks.next_focus_in(display, event, wire);
    if (own_focus(event->xfocus)) report(hooks.shown, true);
    return keep;
}

Bool on_focus_out(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hooks.next_focus_out(display, event, wire);
    // Grabs (a menu of the window manager, a key binding) take the focus
    // only for a moment.
    if (own_focus(event->xfocus) && event->xfocus.mode == NotifyNormal) report(hooks.shown, false);
    return keep;
}

}  // namespace

void platform_window_state_hook_install(void (*changed)(bool shown, bool focused)) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return;
    hooks.window = Window(glXGetCurrentDrawable());
    hooks.changed = changed;
    hooks.next_map = XESetWireToEvent(display, MapNotify, on_map);
    hooks.next_unmap = XESetWireToEvent(display, UnmapNotify, on_unmap);
    hooks.next_focus_in = XESetWireToEvent(display, FocusIn, on_focus_in);
    hooks.next_focus_out = XESetWireToEvent(display, FocusOut, on_focus_out);
}
