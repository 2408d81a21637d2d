// Raw mouse movement. XInput 2 raw motion events are global (every client
// gets them, whatever has the focus), so they are read on a connection and
// thread of their own and counted only while the program window has the
// focus. The mouse queue is written on the window thread only: the reader
// queues each movement and wakes the window's connection with a client
// message, whose hook takes the queued movement over. A pipe wakes the reader
// to stop.
//
// An error on the reader's connection (a device gone between its event and
// the question about it, the window gone while a wake-up is on its way) or
// the connection's loss stops the reader alone: the program goes on, without
// raw movement from then on.
#include "platform.h"
#include "x11_display.h"
#include "x11_errors.h"
#include "x11_internal.h"

#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <thread>

namespace {

struct Movement {
    int32_t dx, dy;
};

// One writer (the reader thread), one consumer (the window thread).
struct MovementQueue {
    static constexpr uint32_t size = 1024;
    Movement entries[size];
    std::atomic<uint32_t> head{0};  // next to write; released by the writer
    std::atomic<uint32_t> tail{0};  // next to read; released by the consumer
    std::atomic<bool> wake_sent{false};
};

struct RawMouse {
    Display* display = nullptr;
    Window window = 0;
    Atom wake = 0;
    int xi_opcode = 0;
    int stop_pipe[2] = {-1, -1};
    // Never destroyed: a joinable thread left at exit would end the process
    // with an abort instead of its status.
    std::thread* reader = nullptr;
    MovementQueue queue;
    // Set by the connection's error handlers, on the reader thread.
    std::atomic<bool> failed{false};
    // Reader thread only.
    std::map<int, bool> device_is_relative;
    double rest_x = 0, rest_y = 0;  // fractions not yet whole pixels
    Movement held_back{0, 0};       // movement that found the queue full
};
RawMouse raw;

// Tablets and touch screens report where they are, not how far they moved;
// only relative devices make movement.
bool relative_device(int id) {
    auto known = raw.device_is_relative.find(id);
    if (known != raw.device_is_relative.end()) return known->second;
    bool relative = false;
    int count = 0;
    if (XIDeviceInfo* info = XIQueryDevice(raw.display, id, &count)) {
        for (int c = 0; c < info->num_classes; ++c) {
            const XIAnyClassInfo* any = info->classes[c];
            if (any->type != XIValuatorClass) continue;
            const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(any);
            if (valuator->number == 0) relative = valuator->mode == XIModeRelative;
        }
        XIFreeDeviceInfo(info);
    }
    raw.device_is_relative[id] = relative;
    return relative;
}

void queue_movement(int32_t dx, int32_t dy) {
    MovementQueue& q = raw.queue;
    Movement m{raw.held_back.dx + dx, raw.held_back.dy + dy};
    const uint32_t head = q.head.load(std::memory_order_relaxed);
    if (head - q.tail.load(std::memory_order_acquire) == MovementQueue::size) {
        // The window thread is behind: keep the distance, send it later.
        raw.held_back = m;
        return;
    }
    raw.held_back = {0, 0};
    q.entries[head % MovementQueue::size] = m;
    q.head.store(head + 1, std::memory_order_release);
    if (!q.wake_sent.exchange(true)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = raw.window;
        e.xclient.message_type = raw.wake;
        e.xclient.format = 32;
        XSendEvent(raw.display, raw.window, False, NoEventMask, &e);
        XFlush(raw.display);
    }
}

void raw_motion(const XIRawEvent& event) {
    if (!x11_window_focused.load() || !relative_device(event.sourceid)) return;
    double move[2] = {0, 0};
    const double* value = event.raw_values;
    for (int axis = 0; axis < event.valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(event.valuators.mask, axis)) continue;
        if (axis < 2) move[axis] = *value;
        ++value;
    }
    raw.rest_x += move[0];
    raw.rest_y += move[1];
    const double dx = std::trunc(raw.rest_x), dy = std::trunc(raw.rest_y);
    raw.rest_x -= dx;
    raw.rest_y -= dy;
    if (dx != 0 || dy != 0 || raw.held_back.dx != 0 || raw.held_back.dy != 0) queue_movement(int32_t(dx), int32_t(dy));
}

// The reader's connection: XInput 2 raw motion from every master device.
// Null when there is no display or no XInput 2.
void reader_failed(Display*, const XErrorEvent&) { raw.failed.store(true); }
void connection_lost(Display*) { raw.failed.store(true); }

void raw_motion_disconnect(Display* display) {
    x11_errors_forget(display);
    XCloseDisplay(display);
}

Display* raw_motion_connect(const std::string& display_name) {
    Display* display = platform_display_open(display_name.c_str());
    if (!display) return nullptr;
    X11ErrorHandlers handlers;
    handlers.error = reader_failed;
    handlers.connection_lost = connection_lost;
    x11_errors_route(display, handlers);
    int event_base = 0, error_base = 0, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &raw.xi_opcode, &event_base, &error_base) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        raw_motion_disconnect(display);
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
    if (raw.failed.load()) {
        raw_motion_disconnect(display);
        return nullptr;
    }
    return display;
}

// Connects on this thread, not the window's: the window's first picture
// need not wait for a connection that only mouse movement uses.
void read_events(std::string display_name) {
    raw.display = raw_motion_connect(display_name);
    if (!raw.display) return;
    pollfd fds[2] = {{ConnectionNumber(raw.display), POLLIN, 0}, {raw.stop_pipe[0], POLLIN, 0}};
    while (!raw.failed.load()) {
        while (!raw.failed.load() && XPending(raw.display)) {
            XEvent event;
            XNextEvent(raw.display, &event);
            XGenericEventCookie& cookie = event.xcookie;
            if (cookie.type != GenericEvent || cookie.extension != raw.xi_opcode) continue;
            if (!XGetEventData(raw.display, &cookie)) continue;
            if (cookie.evtype == XI_RawMotion) raw_motion(*static_cast<const XIRawEvent*>(cookie.data));
            XFreeEventData(raw.display, &cookie);
        }
        if (raw.failed.load()) break;
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) break;
    }
    raw_motion_disconnect(raw.display);
    raw.display = nullptr;
}

}  // namespace

void raw_mouse_start(const char* display_name, Window window, Atom wake) {
    if (raw.reader || pipe2(raw.stop_pipe, O_CLOEXEC) != 0) return;
    raw.failed.store(false);
    raw.window = window;
    raw.wake = wake;
    raw.reader = new std::thread(read_events, std::string(display_name ? display_name : ""));
}

void raw_mouse_deliver(void (*motion)(int32_t dx, int32_t dy)) {
    MovementQueue& q = raw.queue;
    // Cleared before reading, so movement queued from now on sends a new wake.
    q.wake_sent.store(false);
    const uint32_t head = q.head.load(std::memory_order_acquire);
    uint32_t tail = q.tail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) {
        const Movement m = q.entries[tail % MovementQueue::size];
        motion(m.dx, m.dy);
    }
    q.tail.store(tail, std::memory_order_release);
}

void platform_raw_mouse_stop() {
    if (!raw.reader) return;
    const char stop = 1;
    if (write(raw.stop_pipe[1], &stop, 1) != 1) return;
    raw.reader->join();
    delete raw.reader;
    raw.reader = nullptr;
    close(raw.stop_pipe[0]);
    close(raw.stop_pipe[1]);
    raw.stop_pipe[0] = raw.stop_pipe[1] = -1;
}
