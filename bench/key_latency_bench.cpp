// Key latency under Xvfb: from an XTEST key event to the key's entry in the
// program's keyboard ring, over 1000 presses of A. The key_stamp program reads
// keys as the game does and stamps each with the steady clock (the same clock
// in every process). Baseline, in the same run: the same events' arrival as
// XInput 2 raw key events at a plain client of the same server, the least any
// client can see of a key.
#include <benchmark/benchmark.h>

#include "x_session.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int presses = 1000;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The program's stamps as it writes them, read as they come: each look
// parses only the lines added since the last, so that the benchmark's own
// polling stays light beside a program that keeps one core busy (re-reading
// the whole output every millisecond took the program thread's processor
// away from it for milliseconds late in a run).
struct StampReader {
    const ProgramProcess& program;
    size_t parsed_bytes = 0;
    std::vector<int64_t> stamps;

    // The stamp of the n-th key the program read (from 0), waiting for it.
    bool stamp(int n, int64_t& at) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = program.stdout_text();
            size_t end;
            while ((end = out.find('\n', parsed_bytes)) != std::string::npos) {
                unsigned code = 0;
                long long ns = 0;
                if (sscanf(out.c_str() + parsed_bytes, "%u %lld", &code, &ns) == 2) stamps.push_back(ns);
                parsed_bytes = end + 1;
            }
            if (int(stamps.size()) > n) {
                at = stamps[size_t(n)];
                return true;
            }
            pause_ms(1);
        }
        return false;
    }
};

// Waits on the session's own connection for the raw key press; its arrival.
int64_t raw_press_arrival(Display* d, int xi_opcode) {
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        const int64_t at = now_ns();
        if (e.xcookie.type == GenericEvent && e.xcookie.extension == xi_opcode && e.xcookie.evtype == XI_RawKeyPress)
            return at;
    }
}

double percentile_ms(std::vector<int64_t> ns, double p) {
    std::sort(ns.begin(), ns.end());
    const size_t i = std::min(ns.size() - 1, size_t(p * double(ns.size())));
    return double(ns[i]) / 1e6;
}

void BM_KeyLatencyXtestToRing(benchmark::State& state) {
    XSession x;
    if (!x.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    Display* d = x.display();
    int xi_opcode = 0, event_base = 0, error_base = 0, major = 2, minor = 0;
    if (!XQueryExtension(d, "XInputExtension", &xi_opcode, &event_base, &error_base) ||
        XIQueryVersion(d, &major, &minor) != Success) {
        state.SkipWithError("no XInput 2");
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(d, DefaultRootWindow(d), &mask, 1);

    ProgramProcess p(x, "key_stamp");
    const Window w = find_window(x, "Untitled", 10000);
    if (!w) {
        state.SkipWithError("no program window");
        return;
    }
    focus_window(x, w);
    pause_ms(500);  // start-up's first frames out of the way

    std::vector<int64_t> to_ring, to_client;
    StampReader stamps{p, 0, {}};
    for (auto _ : state) {
        for (int i = 0; i < presses; ++i) {
            const int64_t sent = now_ns();
            XTestFakeKeyEvent(d, keycode::letter_a, True, CurrentTime);
            XFlush(d);
            to_client.push_back(raw_press_arrival(d, xi_opcode) - sent);
            int64_t stamp = 0;
            if (!stamps.stamp(i, stamp)) {
                state.SkipWithError("a key never reached the ring");
                return;
            }
            to_ring.push_back(stamp - sent);
            XTestFakeKeyEvent(d, keycode::letter_a, False, CurrentTime);
            XSync(d, False);
            // Presses land at every phase of the window's 16 ms display cycle.
            pause_ms(2 + (i * 7) % 17);
        }
    }
    const double median = percentile_ms(to_ring, 0.5), p99 = percentile_ms(to_ring, 0.99);
    const double base_median = percentile_ms(to_client, 0.5), base_p99 = percentile_ms(to_client, 0.99);
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = percentile_ms(to_ring, 0.9);
    state.counters["p99_ms"] = p99;
    state.counters["baseline_median_ms"] = base_median;
    state.counters["baseline_p99_ms"] = base_p99;
    state.counters["median_ratio"] = median / base_median;
    state.counters["p99_ratio"] = p99 / base_p99;
    fprintf(stderr,
            "key to ring over %d presses: median %.3f ms (target 2), 99th percentile %.3f ms (target 10); "
            "raw key to a plain client: median %.3f ms, 99th percentile %.3f ms\n",
            presses, median, p99, base_median, base_p99);
}
BENCHMARK(BM_KeyLatencyXtestToRing)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
