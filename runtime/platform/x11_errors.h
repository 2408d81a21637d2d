// Where an X error on one of the runtime's own connections goes. Xlib has one
// error handler and one I/O error handler for the whole process, and both of
// its defaults end the process. The runtime's connections (the keyboard's,
// the raw-mouse reader's) each bring handlers of their own; errors on any
// other connection, the window library's above all, go to the handlers that
// were in place before, so that connection behaves as if we were not there.
// Platform code only: it brings in Xlib.
#pragma once

#include <X11/Xlib.h>

struct X11ErrorHandlers {
    // A request on the connection failed. Any thread, inside an Xlib call on
    // that connection: plain state only, no Xlib call.
    void (*error)(Display* display, const XErrorEvent& error) = nullptr;
    // The connection is lost. Null keeps Xlib's way (the process ends);
    // otherwise the handler is told and the Xlib call that found the loss
    // returns with nothing, as does every later call on that connection,
    // which the owner then only closes.
    void (*connection_lost)(Display* display) = nullptr;
};

// Sends the errors of display to handlers from now until x11_errors_forget.
// The process-wide handlers go in on the first call; the window library's
// connection should open after it (so no default handler of its own is
// remembered as ours).
void x11_errors_route(Display* display, X11ErrorHandlers handlers);
// Before display is closed.
void x11_errors_forget(Display* display);
