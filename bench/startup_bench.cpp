// How long a program takes to show its first picture: from starting the
// process to the moment its window on a private Xvfb shows it, for the test
// card (its colour bars) beside a bare window-library program that clears
// its window to one colour, alternating, in the same run. The figure that
// matters is the ratio of the two medians.
//
// With V3900_INSTALLED naming an installed game (V3900_INSTALLED=/usr/games/v3900
// once the package is installed), a second benchmark times that game to its
// title screen against build/programs/v3900, alternating in the same way.
#include "support/x_programs.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Where in a window to look for a colour: a column of it at a fraction of its
// width, or its top rows.
struct Probe {
    double column_at = 0.5;  // of the window's width
    int top_rows = 0;        // when non-zero: every pixel of these rows instead
    // A program that opens small and grows has shown its picture once it has
    // grown: narrower windows are passed over.
    int min_width = 100;
};

// True when a viewable top-level window shows colour where the probe looks.
// Read from the root, which also holds a window that lies partly off the
// screen.
bool window_shows(Display* x, uint32_t colour, Probe probe = {}) {
    const Window root = DefaultRootWindow(x);
    Window root_again, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, root, &root_again, &parent, &children, &count)) return false;
    bool seen = false;
    for (unsigned i = 0; i < count && !seen; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable || a.width < probe.min_width) continue;
        int left = a.x + int(a.width * probe.column_at), right = left + 1;
        if (probe.top_rows) left = a.x, right = a.x + a.width;
        left = std::max(0, left);
        right = std::min(DisplayWidth(x, 0), right);
        const int top = std::max(0, a.y);
        const int bottom = std::min(DisplayHeight(x, 0), probe.top_rows ? a.y + probe.top_rows : a.y + a.height);
        if (right <= left || bottom <= top) continue;
        XImage* image =
            XGetImage(x, root, left, top, unsigned(right - left), unsigned(bottom - top), AllPlanes, ZPixmap);
        if (!image) continue;
        for (int y = 0; y < bottom - top && !seen; ++y)
            for (int column = 0; column < right - left && !seen; ++column)
                seen = (XGetPixel(image, column, y) & 0xFFFFFF) == colour;
        XDestroyImage(image);
    }
    if (children) XFree(children);
    return seen;
}

// Milliseconds from the start of the program to its picture; -1 when it
// does not come within 20 s.
double time_to_picture(Display* x, const std::string& display, const std::string& path, uint32_t colour,
                       Probe probe = {}, const char* argument = nullptr, const char* variable = nullptr) {
    const auto start = Clock::now();
    const pid_t pid = start_program(path, display, argument, variable);
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (window_shows(x, colour, probe)) {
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
    const Probe wide{0.5, 0, 2560};
    std::vector<double> card_ms, bare_ms;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            bare_ms.push_back(time_to_picture(x, display, bare, bare_colour, wide, "2560x1400"));
            card_ms.push_back(time_to_picture(x, display, card, bar_eight, wide, nullptr, "PCSCREEN_SCALE=auto"));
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

// The game's first picture is its title: white text in the screen's first
// text row (pixel rows 0 to 13).
void BM_InstalledGameTitle(benchmark::State& state, const std::string& installed) {
    std::string display;
    const pid_t server = start_xvfb(display);
    Display* x = server < 0 ? nullptr : XOpenDisplay(display.c_str());
    if (!x) {
        state.SkipWithError("Xvfb did not start");
        stop(server);
        return;
    }
    XSetErrorHandler(ignore_x_error);
    const std::string built = programs_dir() + "/v3900";
    constexpr uint32_t white = 0xFFFFFF;
    const Probe title_row{0.5, 14};
    std::vector<double> built_ms, installed_ms;
    for (auto _ : state) {
        // Each goes first in every other pair, so neither gains from the
        // page cache or the server's state the other left.
        for (int run = 0; run < 21; ++run) {
            if (run % 2) installed_ms.push_back(time_to_picture(x, display, installed, white, title_row));
            built_ms.push_back(time_to_picture(x, display, built, white, title_row));
            if (run % 2 == 0) installed_ms.push_back(time_to_picture(x, display, installed, white, title_row));
        }
    }
    XCloseDisplay(x);
    stop(server);
    if (*std::min_element(built_ms.begin(), built_ms.end()) < 0 ||
        *std::min_element(installed_ms.begin(), installed_ms.end()) < 0) {
        state.SkipWithError("a game showed no title within 20 s");
        return;
    }
    state.counters["build_folder_ms"] = median(built_ms);
    state.counters["installed_ms"] = median(installed_ms);
    state.counters["ratio"] = median(installed_ms) / median(built_ms);
}

const bool installed_registered = [] {
    const char* installed = getenv("V3900_INSTALLED");
    if (installed && *installed)
        benchmark::RegisterBenchmark("BM_InstalledGameTitle", BM_InstalledGameTitle, std::string(installed))
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
