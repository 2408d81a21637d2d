// Every way a program ends, tried many times each under a private Xvfb: the
// process must end with its stated exit code, with nothing on standard error
// from a sanitizer, no signal and no core file. Prints one table row per way,
// with the worst time from the request (of the answer, where a dialog asks)
// to the end. That time is a figure: 300 ms is what a person is promised, and
// only with --timed, run on an otherwise idle machine, does a slower run
// fail; otherwise only a hang does.
//   exit_trials [--timed] [runs per way, default 100] [way name ...]
#include "e2e/x_session.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long promised_ms = 300;
bool timed = false;

struct Run {
    XSession& x;
    ProgramProcess& p;
    Window window;
};

bool wait_for_output(ProgramProcess& p, const std::string& text, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
        if (p.stdout_text().find(text) != std::string::npos) return true;
        pause_ms(10);
    }
    return false;
}

struct Way {
    const char* name;
    const char* program;
    // Brings the program to the state the way starts from; false when it
    // never gets there.
    std::function<bool(Run&)> prepare;
    // Makes the request (or gives the answer) that must end the process.
    std::function<void(Run&)> request;
    int exit_code;
};

Window dialog_window;

bool dialog_shown(Run& r, const char* caption) {
    dialog_window = find_window(r.x, caption, 15000);
    return dialog_window != 0;
}

void close_button(Run& r) { send_wm_delete(r.x, r.window); }

const std::vector<Way>& ways() {
    static const std::vector<Way> all = {
        {"close button", "testcard", [](Run&) { return true; }, close_button, 0},
        {"Alt+F4", "testcard", [](Run&) { return true; }, [](Run& r) { press_key(r.x, r.window, "alt+F4"); }, 0},
        {"Ctrl+Break", "testcard", [](Run&) { return true; }, [](Run& r) { press_key(r.x, r.window, "ctrl+Pause"); },
         0},
        {"No in the error dialog", "error_demo", [](Run& r) { return dialog_shown(r, "Unhandled Error #5"); },
         [](Run& r) { press_key(r.x, dialog_window, "Escape"); }, 0},
        {"critical error", "critical_demo", [](Run& r) { return dialog_shown(r, "Critical Error #2"); },
         [](Run& r) { press_key(r.x, dialog_window, "Return"); }, 0},
        {"close while paused", "testcard",
         [](Run& r) {
             press_key(r.x, r.window, "Pause");
             pause_ms(100);
             return true;
         },
         close_button, 0},
        {"close in wait_seconds", "sleeper", [](Run& r) { return wait_for_output(r.p, "waiting\n", 10000); },
         close_button, 0},
        {"close with error dialog open", "error_demo", [](Run& r) { return dialog_shown(r, "Unhandled Error #5"); },
         close_button, 0},
        {"close in line input", "seed_prompt",
         [](Run& r) {
             // The question is on the screen once the program reads keys.
             pause_ms(300);
             return r.p.running();
         },
         close_button, 0},
        {"close in a mode change", "mode_cycler", [](Run& r) { return wait_for_output(r.p, "cycling\n", 10000); },
         close_button, 0},
    };
    return all;
}

struct Tally {
    int runs = 0, passed = 0;
    long worst_ms = 0;
    std::map<int, int> codes;  // -1: still running (hang), -2: a signal, -3: never ready
    std::string first_failure;
};

int count_cores(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("core", 0) == 0) ++n;
        closedir(d);
    }
    return n;
}

bool sanitizer_report(const std::string& err) {
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos;
}

void trial(XSession& x, const Way& way, Tally& t) {
    ++t.runs;
    const std::string folder = program_path("");
    const int cores_before = count_cores(folder);
    ProgramProcess p(x, way.program);
    Run r{x, p, find_window(x, "Untitled", 15000)};
    if (r.window == 0 || !way.prepare(r)) {
        ++t.codes[-3];
        if (t.first_failure.empty()) t.first_failure = "never ready: " + p.stderr_text();
        return;
    }
    // Timed from the moment the request has gone out: a key press through a
    // helper process counts from when that helper is done.
    way.request(r);
    const auto asked = Clock::now();
    while (p.running() && Clock::now() - asked < std::chrono::milliseconds(hang_limit_ms)) pause_ms(1);
    const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
    const int code = p.wait_exit(0);
    ++t.codes[code];
    if (code >= -2) t.worst_ms = std::max(t.worst_ms, took);
    const std::string err = p.stderr_text();
    const bool ok =
        code == way.exit_code && (!timed || took <= promised_ms) && !sanitizer_report(err) && count_cores(folder) == cores_before;
    if (ok) {
        ++t.passed;
    } else if (t.first_failure.empty()) {
        t.first_failure = "exit " + std::to_string(code) + " after " + std::to_string(took) + " ms " + err;
    }
}

std::string codes_text(const std::map<int, int>& codes) {
    std::string s;
    for (auto [code, n] : codes) {
        const std::string name = code == -1   ? "hang"
                                 : code == -2 ? "signal"
                                 : code == -3 ? "not ready"
                                              : std::to_string(code);
        s += (s.empty() ? "" : ", ") + name + " x" + std::to_string(n);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--timed") {
        timed = true;
        --argc, ++argv;
        // The figure means something only when nothing else wants the processors.
        double load = 0;
        if (FILE* f = fopen("/proc/loadavg", "r")) {
            if (fscanf(f, "%lf", &load) != 1) load = 0;
            fclose(f);
        }
        printf("timed: a run over %ld ms fails; load average before the trials %.2f on %ld processors\n",
               promised_ms, load, sysconf(_SC_NPROCESSORS_ONLN));
    }
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    std::vector<const Way*> chosen;
    for (const Way& w : ways()) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i) wanted |= w.name == std::string(argv[i]);
        if (!wanted) continue;
        if (access(program_path(w.program).c_str(), X_OK) == 0)
            chosen.push_back(&w);
        else
            printf("%-30s skipped: no program %s\n", w.name, w.program);
    }
    XSession x;
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    printf("%-30s %5s %7s %9s  %s\n", "way", "runs", "passed", "worst ms", "exit codes");
    bool all_passed = true;
    for (const Way* w : chosen) {
        Tally t;
        for (int i = 0; i < runs; ++i) trial(x, *w, t);
        printf("%-30s %5d %7d %9ld  %s\n", w->name, t.runs, t.passed, t.worst_ms, codes_text(t.codes).c_str());
        if (!t.first_failure.empty()) printf("    first failure: %s\n", t.first_failure.substr(0, 300).c_str());
        fflush(stdout);
        all_passed &= t.passed == t.runs;
    }
    return all_passed ? 0 : 1;
}
