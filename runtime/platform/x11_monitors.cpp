// Monitors through XRandR 1.5, which also knows monitors a person set up by
// hand (xrandr --setmonitor) on one output or across several.
#include "monitors.h"

#include "x11_internal.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <vector>

namespace {

int64_t overlap(const PlatformMonitor& m, int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t across = std::min(m.x + m.width, x + w) - std::max(m.x, x);
    const int64_t down = std::min(m.y + m.height, y + h) - std::max(m.y, y);
    return across > 0 && down > 0 ? across * down : 0;
}

// The numbers (CARDINAL) of a root window property, at most count of them;
// none when the property is missing.
std::vector<long> root_cardinals(Display* d, const char* name, long count) {
    std::vector<long> values;
    const Atom property = XInternAtom(d, name, True);
    if (property == None) return values;
    Atom type;
    int format;
    unsigned long got, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, count, False, XA_CARDINAL, &type, &format, &got,
                           &after, &data) == Success &&
        data && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        values.assign(v, v + got);
    }
    if (data) XFree(data);
    return values;
}

// The work area of the desktop shown now, cut to the monitor. Each desktop
// has its own (its panels may differ); the first one's when the desktop
// shown has none.
void work_area(Display* d, PlatformMonitor& m) {
    m.work_width = m.width;
    m.work_height = m.height;
    // Four numbers a desktop (x, y, width, height), of the first thousand.
    const std::vector<long> areas = root_cardinals(d, "_NET_WORKAREA", 4 * 1024);
    if (areas.size() < 4) return;
    const std::vector<long> current = root_cardinals(d, "_NET_CURRENT_DESKTOP", 1);
    size_t at = 0;
    if (!current.empty() && current[0] >= 0 && size_t(current[0]) < areas.size() / 4) at = 4 * size_t(current[0]);
    const long* v = areas.data() + at;
    const int32_t x0 = std::max<int32_t>(m.x, int32_t(v[0])), y0 = std::max<int32_t>(m.y, int32_t(v[1]));
    const int32_t x1 = std::min<int32_t>(m.x + m.width, int32_t(v[0] + v[2]));
    const int32_t y1 = std::min<int32_t>(m.y + m.height, int32_t(v[1] + v[3]));
    if (x1 > x0 && y1 > y0) {
        m.work_width = x1 - x0;
        m.work_height = y1 - y0;
    }
}

// The monitor of the window, on a connection already open.
PlatformMonitor window_monitor(Display* d, uint64_t window) {
    PlatformMonitor best;
    const Window root = DefaultRootWindow(d);
    best.width = DisplayWidth(d, DefaultScreen(d));
    best.height = DisplayHeight(d, DefaultScreen(d));
    int32_t wx = 0, wy = 0, ww = 1, wh = 1;
    if (window) {
        XWindowAttributes a{};
        Window child;
        int x = 0, y = 0;
        if (XGetWindowAttributes(d, Window(window), &a) &&
            XTranslateCoordinates(d, Window(window), root, 0, 0, &x, &y, &child)) {
            wx = x, wy = y, ww = std::max(1, a.width), wh = std::max(1, a.height);
        }
    }
    int event_base = 0, error_base = 0, count = 0;
    std::vector<PlatformMonitor> monitors;
    if (XRRQueryExtension(d, &event_base, &error_base)) {
        // The server numbers its Xinerama screens, which window managers
        // count by, in this same order.
        if (XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count)) {
            for (int i = 0; i < count; ++i)
                monitors.push_back({info[i].x, info[i].y, info[i].width, info[i].height, 0, 0, i});
            XRRFreeMonitors(info);
        }
    }
    const int32_t cx = wx + ww / 2, cy = wy + wh / 2;
    int64_t most = -1;
    for (const PlatformMonitor& m : monitors) {
        const bool holds_centre = cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height;
        // The centre decides, the smallest monitor holding it when several
        // do (the output's own monitor beside those a person set up on it);
        // overlap only when no monitor holds it.
        const int64_t score = holds_centre ? INT64_MAX / 2 - int64_t(m.width) * m.height : overlap(m, wx, wy, ww, wh);
        if (score > most) most = score, best = m;
    }
    return best;
}

}  // namespace

PlatformMonitor platform_window_monitor(uint64_t window) {
    OwnDisplay own;
    Display* d = own.get();
    if (!d) return PlatformMonitor{};
    PlatformMonitor m = window_monitor(d, window);
    work_area(d, m);
    return m;
}

void platform_window_fullscreen_monitor(uint64_t window) {
    OwnDisplay own;
    Display* d = own.get();
    if (!d || !window) return;
    const PlatformMonitor m = window_monitor(d, window);
    if (m.index < 0) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_FULLSCREEN_MONITORS", False);
    e.xclient.format = 32;
    // Top, bottom, left and right edge: all the one monitor; then the source,
    // 1 for an application.
    for (int i = 0; i < 4; ++i) e.xclient.data.l[i] = m.index;
    e.xclient.data.l[4] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // Through before the full-screen request, which goes on the window
    // library's own connection.
    XSync(d, False);
}
