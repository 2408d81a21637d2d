// The Print Screen key for the person: the keyboard layer reports nothing
// for it, so it is taken here, on the window's own connection, as Xlib reads
// the event (the rules of x11_window.cpp apply: no Xlib call in the hook).
// Alt+Print Screen is System Request and passes on untouched.
#include "platform.h"
#include "x11_internal.h"

#include <GL/glx.h>

namespace {

// The Linux input code of Print Screen (99) plus 8, as every other key here.
constexpr unsigned print_keycode = 99 + 8;

struct PrintKeyHook {
    Window window = 0;
    WireToEventProc next_key_press = nullptr;
    WireToEventProc next_key_release = nullptr;
    void (*print)(bool shift) = nullptr;
    bool down = false;  // a held key's repeated presses take one picture
};
PrintKeyHook hook;

Bool on_key_press(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hook.next_key_press(display, event, wire);
    const XKeyEvent& key = event->xkey;
    if (key.window != hook.window || (key.keycode & 0xFF) != print_keycode || (key.state & Mod1Mask)) return keep;
    if (!hook.down) hook.print((key.state & ShiftMask) != 0);
    hook.down = true;
    return keep;
}

Bool on_key_release(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = hook.next_key_release(display, event, wire);
    if (event->xkey.window == hook.window && (event->xkey.keycode & 0xFF) == print_keycode) hook.down = false;
    return keep;
}

}  // namespace

void platform_print_key_hook_install(void (*print)(bool shift)) {
    Display* display = glXGetCurrentDisplay();
    if (!display) return;
    hook.window = Window(glXGetCurrentDrawable());
    hook.print = print;
    hook.next_key_press = XESetWireToEvent(display, KeyPress, on_key_press);
    hook.next_key_release = XESetWireToEvent(display, KeyRelease, on_key_release);
}
