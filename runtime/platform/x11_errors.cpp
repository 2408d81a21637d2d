// The process-wide Xlib error handlers, shared out by connection.
#include "x11_errors.h"

#include <mutex>

namespace {

// One slot: a connection and where its errors go; a null display marks the slot free.
struct Route {
    Display* display = nullptr;
    X11ErrorHandlers handlers;
};

// The runtime opens two connections of its own; room to spare.
struct Routes {
    std::mutex lock;
    Route routes[4];
    XErrorHandler errors_elsewhere = nullptr;
    XIOErrorHandler losses_elsewhere = nullptr;
    bool installed = false;
};
Routes table;

// Copies the handlers out under the lock, so the handler itself runs with the lock released.
bool find(Display* display, X11ErrorHandlers& handlers) {
    std::lock_guard<std::mutex> hold(table.lock);
    for (const Route& r : table.routes) {
        if (r.display == display) {
            handlers = r.handlers;
            return true;
        }
    }
    return false;
}

// Returns 0 for a routed connection whatever its handler does; any other connection gets the
// handler that was in place before, or nothing when there was none.
int on_error(Display* display, XErrorEvent* error) {
    X11ErrorHandlers handlers;
    if (find(display, handlers)) {
        if (handlers.error) handlers.error(display, *error);
        return 0;
    }
    return table.errors_elsewhere ? table.errors_elsewhere(display, error) : 0;
}

// Xlib calls this first, then the connection's exit handler, which ends the
// process unless the connection has one that returns.
int on_connection_lost(Display* display) {
    X11ErrorHandlers handlers;
    if (find(display, handlers) && handlers.connection_lost) {
        handlers.connection_lost(display);
        return 0;
    }
    return table.losses_elsewhere ? table.losses_elsewhere(display) : 0;
}

// Registered as the exit handler, it returns instead of ending the process.
void carry_on_after_loss(Display*, void*) {}

}  // namespace

void x11_errors_route(Display* display, X11ErrorHandlers handlers) {
    {
        std::lock_guard<std::mutex> hold(table.lock);
        if (!table.installed) {
            // Both setters hand back the previous handler, kept for connections not routed here.
            table.errors_elsewhere = XSetErrorHandler(on_error);
            table.losses_elsewhere = XSetIOErrorHandler(on_connection_lost);
            table.installed = true;
        }
        for (Route& r : table.routes) {
            // A display already present takes its slot again, otherwise the first free one.
            if (r.display == nullptr || r.display == display) {
                r = Route{display, handlers};
                break;
            }
        }
    }
    if (handlers.connection_lost) XSetIOErrorExitHandler(display, carry_on_after_loss, nullptr);
}

// Frees the slot only; the process-wide handlers stay in.
void x11_errors_forget(Display* display) {
    std::lock_guard<std::mutex> hold(table.lock);
    for (Route& r : table.routes)
        if (r.display == display) r = Route{};
}
