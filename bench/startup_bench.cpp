// How long a program takes to show its first picture: from starting the
// process to the moment its window on a private Xvfb shows it, for the test
// card (its colour bars) beside a bare window-library program that clears
// its window to one colour, alternating, in the same run. The figure that
// matters is the ratio of the two medians.
#include "support/x_programs.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// True when a viewable top-level window shows colour somewhere down its
// middle column. Read from the root, which also holds a window that lies
// partly off the screen.
bool window_shows(Display* x, uint32_t colour, int min_width) {
    const Window root = DefaultRootWindow(x);
    Window root_again, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, root, &root_again, &parent, &children, &count)) return false;
    bool seen = false;
    for (unsigned i = 0; i < count && !seen; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable || a.width < min_width) continue;
        const int column = a.x + a.width / 2;
        const int top = std::max(0, a.y), bottom = std::min(DisplayHeight(x, 0), a.y + a.height);
        if (column < 0 || column >= DisplayWidth(x, 0) || bottom <= top) continue;
        XImage* image = XGetImage(x, root, column, top, 1, unsigned(bottom - top), AllPlanes, ZPixmap);
        if (!image) continue;
        for (int y = 0; y < bottom - top && !seen; ++y) seen = (XGetPixel(image, 0, y) & 0xFFFFFF) == colour;
        XDestroyImage(image);
    }
    if (children) XFree(children);
    return seen;
}

// Milliseconds from the start of the program to its picture; -1 when it
// does not come within 20 s.
// The window must be at least min_width wide: a program that opens small and
// grows has shown its picture once it has grown.
double time_to_picture(Display* x, const std::string& display, const std::string& path, uint32_t colour,
                       int min_width = 100, const char* argument = nullptr, const char* variable = nullptr) {
    const auto start = Clock::now();
    const pid_t pid = start_program(path, display, argument, variable);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (window_shows(x, colour, min_width)) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop(pid);
    // The server lets go of the window before the next program starts.
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TestCardFirstFrame(benchmark::State& state) {
    std::string display;
    const pid_t server = start_xvfb(display);
    // One connection stays open throughout: a server whose clients come and
    // go within milliseconds now and then refuses a new one.
    Display* x = server < 0 ? nullptr : XOpenDisplay(display.c_str());
    if (!x) {
        state.SkipWithError("Xvfb did not start");
        stop(server);
        return;
    }
    XSetErrorHandler(ignore_x_error);
    const std::string card = programs_dir() + "/testcard";
    const std::string bare = programs_dir() + "/../bench/bare_window";
    constexpr uint32_t bar_eight = 0x555555;  // the bar under the window's middle column
    constexpr uint32_t bare_colour = 0x336699;
    std::vector<double> card_ms, bare_ms;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            bare_ms.push_back(time_to_picture(x, display, bare, bare_colour));
            card_ms.push_back(time_to_picture(x, display, card, bar_eight));
        }
    }
    XCloseDisplay(x);
    stop(server);
    if (*std::min_element(card_ms.begin(), card_ms.end()) < 0 ||
        *std::min_element(bare_ms.begin(), bare_ms.end()) < 0) {
        state.SkipWithError("a program showed no picture within 20 s");
        return;
    }
    state.counters["testcard_ms"] = median(card_ms);
    state.counters["bare_window_ms"] = median(bare_ms);
    state.counters["ratio"] = median(card_ms) / median(bare_ms);
}
BENCHMARK(BM_TestCardFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The test card with scale auto on a 3840 x 2160 screen (a 2560 x 1400
// window, each pixel a 4 x 4 block) against a bare window of that size.
void BM_AutoScaleFirstFrame(benchmark::State& state) {
    std::string display;
    const pid_t server = start_xvfb(display, "3840x2160x24");
    Display* x = server < 0 ? nullptr : XOpenDisplay(display.c_str());
    if (!x) {
        state.SkipWithError("Xvfb did not start");
        stop(server);
        return;
    }
    XSetErrorHandler(ignore_x_error);
    const std::string card = programs_dir() + "/testcard";
    const std::string bare = programs_dir() + "/../bench/bare_window";
    constexpr uint32_t bar_eight = 0x555555;
    constexpr uint32_t bare_colour = 0x336699;
    std::vector<double> card_ms, bare_ms;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            bare_ms.push_back(time_to_picture(x, display, bare, bare_colour, 2560, "2560x1400"));
            card_ms.push_back(time_to_picture(x, display, card, bar_eight, 2560, nullptr, "PCSCREEN_SCALE=auto"));
        }
    }
    XCloseDisplay(x);
    stop(server);
    if (*std::min_element(card_ms.begin(), card_ms.end()) < 0 ||
        *std::min_element(bare_ms.begin(), bare_ms.end()) < 0) {
        state.SkipWithError("a program showed no picture within 20 s");
        return;
    }
    state.counters["testcard_auto_ms"] = median(card_ms);
    state.counters["bare_window_ms"] = median(bare_ms);
    state.counters["ratio"] = median(card_ms) / median(bare_ms);
}
BENCHMARK(BM_AutoScaleFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
