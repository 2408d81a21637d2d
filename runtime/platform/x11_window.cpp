// Hooks into the window library's event handling that its callbacks do not
// offer. Xlib lets us install a converter for each wire event type; it runs as
// each event is read, before the window library sees it. Inside a converter the
// display lock is held, so the hooks only set atomics or ask the window
// library for a redisplay (a flag of its own): any Xlib call there would
// deadlock the window thread. Atoms are interned before the hooks go in.
#include "platform.h"
#include "x11_internal.h"

#include <GL/glx.h>
#include <X11/Xatom.h>

#include <atomic>

namespace {

struct WindowHooks {
    Atom wm_protocols = 0;
    Atom wm_delete_window = 0;
    WireToEventProc next_client_message = nullptr;
    WireToEventProc next_expose = nullptr;
    std::atomic<uint32_t>* close_bits = nullptr;
    std::atomic<uint32_t>* exposed = nullptr;
    void (*redisplay)() = nullptr;
    // Wake-ups sent from other threads, as a client message to the window
    // through the platform's own connection: the window thread sleeps on its
    // connection, and the message is what ends that sleep.
    Atom wake = 0;
    std::atomic<Window> wake_window{0};  // set once the hooks are in
    std::atomic<bool> wake_sent{false};  // a wake is on its way, not yet answered
};
WindowHooks hooks;

bool is_close_request(const XEvent& event) {
    return event.type == ClientMessage && event.xclient.message_type == hooks.wm_protocols &&
           Atom(event.xclient.data.l[0]) == hooks.wm_delete_window;
}

Bool on_client_message(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.next_client_message(display, event, wire);
    if (keep && is_close_request(*event)) {
        // The close button only asks the runtime to shut down; the window
        // stays until the process ends.
        hooks.close_bits->fetch_or(1u);
        return False;
    }
    if (keep && event->xclient.message_type == hooks.wake) {
        // Cleared first: a wake sent from now on is a new one.
        hooks.wake_sent.store(false);
        hooks.redisplay();
        return False;
    }
    return keep;
}

// Without a compositor an uncovered window has lost its pixels; the renderer
// only draws when something changed, so it has to hear of it.
Bool on_expose(Display* display, XEvent* event, xEvent* wire) {
    Bool keep = hooks.next_expose(display, event, wire);
    if (keep) {
        hooks.exposed->store(1);
        hooks.redisplay();
    }
    return keep;
}

// A window manager announces itself with a window named on the root, which
// names itself again; a property left behind by one that has ended does not.
bool window_manager_running(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto named_window = [&](Window on) -> Window {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window found = 0;
        if (XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && format == 32)
            found = Window(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return found;
    };
    const Window manager = named_window(DefaultRootWindow(display));
    if (!manager) return false;
    // A stale window id makes the request fail: the platform's own
    // connection, which this is, takes its errors without ending anything.
    return named_window(manager) == manager;
}

}  // namespace

bool platform_window_manager_running() {
    OwnDisplay own;
    return own.get() && window_manager_running(own.get());
}

uint64_t platform_window_hooks_install(std::atomic<uint32_t>& close_request_bits, std::atomic<uint32_t>& exposed,
                                       void (*redisplay)()) {
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    if (!display) return uint64_t(window);
    hooks.close_bits = &close_request_bits;
    hooks.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    hooks.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    hooks.wake = XInternAtom(display, "RUNTIME_REDISPLAY", False);
    hooks.exposed = &exposed;
    hooks.redisplay = redisplay;
    hooks.next_client_message = XESetWireToEvent(display, ClientMessage, on_client_message);
    hooks.next_expose = XESetWireToEvent(display, Expose, on_expose);
    // The window has been open since it was made, and every reply awaited
    // since then has let Xlib read events past the hook, into its queue. A
    // close request among them would reach the window library's own handling,
    // which tears its connection down and exits while the other threads run.
    // What the hook did not see is taken out of the queue here; what comes
    // from now on passes the hook.
    XEvent early;
    while (XCheckIfEvent(
        display, &early, [](Display*, XEvent* event, XPointer) -> Bool { return is_close_request(*event); }, nullptr))
        hooks.close_bits->fetch_or(1u);
    hooks.wake_window.store(Window(window), std::memory_order_release);
    return uint64_t(window);
}

void x11_window_wake_lost() { hooks.wake_sent.store(false); }

void platform_window_wake() {
    const Window window = hooks.wake_window.load(std::memory_order_acquire);
    if (!window || hooks.wake_sent.exchange(true)) return;
    OwnDisplay own;
    Display* display = own.get();
    if (!display) {
        hooks.wake_sent.store(false);
        return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = hooks.wake;
    e.xclient.format = 32;
    // No event mask: the message goes to the client that made the window.
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
}
