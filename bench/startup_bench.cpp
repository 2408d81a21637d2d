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
#include <functional>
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

// Milliseconds from the start of a program to its picture, on the server
// display whose connection x is.
using Timing = std::function<double(Display* x, const std::string& display)>;

// Two programs timed in turns on a private Xvfb with a screen of the given
// size, each going first in every other pair so that neither gains from the
// page cache or the server's state the other left. The counters hold both
// medians and the ratio of the first to the second.
void first_pictures_paired(benchmark::State& state, const char* screen, int pairs, const char* first_name,
                           const Timing& first, const char* second_name, const Timing& second) {
    std::string display;
    const pid_t server = start_xvfb(display, screen);
    // One connection stays open throughout: a server whose clients come and
    // go within milliseconds now and then refuses a new one.
    Display* x = server < 0 ? nullptr : XOpenDisplay(display.c_str());
    if (!x) {
        state.SkipWithError("Xvfb did not start");
        stop(server);
        return;
    }
    XSetErrorHandler(ignore_x_error);
    std::vector<double> first_ms, second_ms;
    for (auto _ : state) {
        for (int run = 0; run < pairs; ++run) {
            if (run % 2) first_ms.push_back(first(x, display));
            second_ms.push_back(second(x, display));
            if (run % 2 == 0) first_ms.push_back(first(x, display));
        }
    }
    XCloseDisplay(x);
    stop(server);
    if (*std::min_element(first_ms.begin(), first_ms.end()) < 0 ||
        *std::min_element(second_ms.begin(), second_ms.end()) < 0) {
        state.SkipWithError("a program showed no picture within 20 s");
        return;
    }
    state.counters[first_name] = median(first_ms);
    state.counters[second_name] = median(second_ms);
    state.counters["ratio"] = median(first_ms) / median(second_ms);
}

const std::string card = programs_dir() + "/testcard";
const std::string bare = programs_dir() + "/../bench/bare_window";
constexpr uint32_t bar_eight = 0x555555;  // the bar under the window's middle column
constexpr uint32_t bare_colour = 0x336699;

void BM_TestCardFirstFrame(benchmark::State& state) {
    first_pictures_paired(
        state, "1280x1024x24", 7, "testcard_ms",
        [](Display* x, const std::string& display) { return time_to_picture(x, display, card, bar_eight); },
        "bare_window_ms",
        [](Display* x, const std::string& display) { return time_to_picture(x, display, bare, bare_colour); });
}
BENCHMARK(BM_TestCardFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The test card with scale auto on a 3840 x 2160 screen (a 2560 x 1400
// window, each pixel a 4 x 4 block) against a bare window of that size.
void BM_AutoScaleFirstFrame(benchmark::State& state) {
    const Probe wide{0.5, 0, 2560};
    first_pictures_paired(
        state, "3840x2160x24", 7, "testcard_auto_ms",
        [&](Display* x, const std::string& display) {
            return time_to_picture(x, display, card, bar_eight, wide, nullptr, "PCSCREEN_SCALE=auto");
        },
        "bare_window_ms",
        [&](Display* x, const std::string& display) {
            return time_to_picture(x, display, bare, bare_colour, wide, "2560x1400");
        });
}
BENCHMARK(BM_AutoScaleFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's first picture is its title: white text in the screen's first
// text row (pixel rows 0 to 13).
void BM_InstalledGameTitle(benchmark::State& state, const std::string& installed) {
    const std::string built = programs_dir() + "/v3900";
    constexpr uint32_t white = 0xFFFFFF;
    const Probe title_row{0.5, 14};
    first_pictures_paired(
        state, "1280x1024x24", 21, "installed_ms",
        [&](Display* x, const std::string& display) {
            return time_to_picture(x, display, installed, white, title_row);
        },
        "build_folder_ms",
        [&](Display* x, const std::string& display) { return time_to_picture(x, display, built, white, title_row); });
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
