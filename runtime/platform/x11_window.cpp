// Hooks into the window library's event handling that its callbacks do not
// offer. Xlib lets us install a converter for each wire event type; it runs as
// each event is read, before the window library sees it. Inside a converter the
// display lock is held, so the hooks only set atomics: any Xlib call there would
// deadlock the window thread. Atoms are interned before the hooks go in.
#include "platform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

// Xlib's internal header declares this, but it also defines min/max macros
// that break the C++ library, so the prototype is written out here.
extern "C" {
typedef Bool (*WireToEventProc)(Display*, XEvent*, xEvent*);
WireToEventProc XESetWireToEvent(Display*, int, WireToEventProc);
}

namespace {

struct WindowHooks {
    Atom wm_protocols = 0;
    Atom wm_delete_window = 0;
    WireToEventProc next_client_message = nullptr;
    WireToEventProc next_expose = nullptr;
    std::atomic<uint32_t>* close_bits = nullptr;
    std::atomic<uint32_t>* exposed = nullptr;
};
WindowHooks hooks;

Bool on_client_message(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.next_client_message(display, event, wire);
    if (keep && event->xclient.message_type == hooks.wm_protocols &&
        Atom(event->xclient.data.l[0]) == hooks.wm_delete_window) {
        // The close button only asks the runtime to shut down; the window
        // stays until the process ends.
        hooks.close_bits->fetch_or(1u);
        return False;
    }
    return keep;
}

// Without a compositor an uncovered window has lost its pixels; the renderer
// only draws when something changed, so it has to hear of it.
Bool on_expose(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.next_expose(display, event, wire);
    if (keep) hooks.exposed->store(1);
    return keep;
}

}  // namespace

uint64_t platform_window_hooks_install(std::atomic<uint32_t>& close_request_bits, std::atomic<uint32_t>& exposed) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display) return uint64_t(window);
    hooks.close_bits = &close_request_bits;
    hooks.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    hooks.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    hooks.exposed = &exposed;
    hooks.next_client_message = XESetWireToEvent(display, ClientMessage, on_client_message);
    hooks.next_expose = XESetWireToEvent(display, Expose, on_expose);
    return uint64_t(window);
}
