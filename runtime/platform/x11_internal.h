// What the X11 files of the platform layer share among themselves: the wire
// hook prototype, the key facts the hooks learn and the key-state query reads,
// and the scan-code table.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// Xlib's internal header declares this, but it also defines min/max macros
// that break the C++ library, so the prototype is written out here.
extern "C" {
typedef Bool (*WireToEventProc)(Display*, XEvent*, xEvent*);
WireToEventProc XESetWireToEvent(Display*, int, WireToEventProc);
}

// The Scroll Lock toggle as the window's key events have turned it: the usual
// keymap gives Scroll Lock no indicator to ask.
extern std::atomic<bool> x11_scroll_lock_on;

// The PC set-1 scan code (bit 8 for the extended prefix) of a Linux input key
// code, or 0 for a key the old keyboard did not have. Pause is the Break key
// when Ctrl is held.
uint32_t scan_code_from_linux_key(uint32_t linux_code, bool ctrl);

// Whether the program window has the keyboard focus, as its focus events said.
extern std::atomic<bool> x11_window_focused;

// The raw-mouse reader: XInput 2 raw motion on a connection and thread of its
// own. Movement of relative devices, while the window has the focus, is queued
// and announced to the window's connection by a client message of type wake,
// whose hook then calls raw_mouse_deliver on the window thread.
void raw_mouse_start(const char* display_name, Window window, Atom wake);
void raw_mouse_deliver(void (*motion)(int32_t dx, int32_t dy));

// The platform's own display connection, opened on first use and kept (it
// also keeps the server from seeing this client close and reopen while the
// window library connects), for any thread while an OwnDisplay lives; get()
// is null when no display can be opened.
class OwnDisplay {
public:
    OwnDisplay();
    Display* get() const;

private:
    std::lock_guard<std::mutex> hold_;
};

// A redisplay wake-up the server refused (its window was not there): the next
// wake-up is sent again rather than waiting for this one's answer.
void x11_window_wake_lost();
