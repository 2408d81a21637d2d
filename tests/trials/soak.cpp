// The game under a storm of keys: random presses through XTEST at about 200
// a second (8, 2 and 4 above all, other characters, Pause and the key that
// resumes it, Alt+Enter) for N minutes on a private Xvfb. Reports the
// resident memory each minute, as a whole and the program's own (heap,
// anonymous memory, its executable: no shared libraries); fails when it grows
// by 1 MB or more after the first minute, when an error box appears, when the
// window does not come back from full screen, or when the close button does
// not end the game with code 0 (it prints how long that took).
//   soak [minutes, default 10] [program, default v3900]
#include "e2e/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Memory {
    long total_kb = -1;  // every resident page
    long own_kb = -1;    // the heap, anonymous memory and the program's own image
};

// The program's own pages: what it allocates and its executable. Shared
// libraries are left out, the GL driver's above all (about 65 MB of LLVM and
// the software rasteriser's code); the driver's anonymous buffers stay in.
bool own_mapping(const std::string& path, const std::string& program) {
    const size_t start = path.find_first_not_of(' ');
    const std::string p = start == std::string::npos ? "" : path.substr(start);
    if (p.empty() || p == "[heap]" || p == "[stack]" || p.rfind("[anon", 0) == 0) return true;
    const std::string tail = "/" + program;
    return p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
}

Memory resident(pid_t pid, const std::string& program) {
    Memory m;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, path;
    long total = 0, own = 0;
    bool any = false;
    while (std::getline(smaps, line)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: address range, permissions, offset, device, inode, path.
            std::string skip;
            for (int i = 0; i < 4; ++i) in >> skip;
            path.clear();
            std::getline(in, path);
        } else if (first == "Rss:") {
            long kb = 0;
            in >> kb;
            total += kb;
            if (own_mapping(path, program)) own += kb;
            any = true;
        }
    }
    if (any) m = {total, own};
    return m;
}

bool error_box_shown(const XSession& x) {
    for (auto& [w, title] : list_windows(x))
        if (title.find("Error") != std::string::npos || title == "Alert") return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const std::string program = argc > 2 ? argv[2] : "v3900";
    XSession x;
    if (!x.ok()) {
        fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    ProgramProcess p(x, program);
    const Window w = find_window(x, "Untitled", 15000);
    if (w == 0) {
        fprintf(stderr, "no window: %s\n", p.stderr_text().c_str());
        return 1;
    }
    Display* d = x.display();
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    auto code = [d](KeySym k) { return XKeysymToKeycode(d, k); };
    const KeyCode moves[] = {code(XK_8), code(XK_2), code(XK_4)};
    std::vector<KeyCode> others;
    for (KeySym k : {XK_a,     XK_b,      XK_q,         XK_z,   XK_x,     XK_1,      XK_3,      XK_5,
                     XK_6,     XK_7,      XK_9,         XK_0,   XK_space, XK_Return, XK_Escape, XK_minus,
                     XK_comma, XK_period, XK_BackSpace, XK_Tab, XK_Up,    XK_Down,   XK_Left,   XK_Right})
        others.push_back(code(k));
    const KeyCode pause = code(XK_Pause), alt = code(XK_Alt_L), enter = code(XK_Return);
    auto tap = [d](KeyCode k) {
        XTestFakeKeyEvent(d, k, True, 0);
        XTestFakeKeyEvent(d, k, False, 0);
    };
    // Each Alt+Enter steps once through the five modes (the Alt of one that
    // comes during a pause resumes the game first), so the count of those sent
    // says how many more bring the window back.
    long full_screen_steps = 0;
    auto alt_enter = [&] {
        XTestFakeKeyEvent(d, alt, True, 0);
        tap(enter);
        XTestFakeKeyEvent(d, alt, False, 0);
        ++full_screen_steps;
    };
    // Each full-screen mode has window-sized buffers of its own in the GL
    // driver, which come and go with it: memory is compared in the windowed
    // mode.
    if (!window_size_is(x, w, 640, 350, hang_limit_ms)) {
        printf("the window did not take the frame's size\n");
        return 1;
    }
    const WindowGeometry windowed = window_geometry(x, w);
    auto back_to_windowed = [&] {
        while (full_screen_steps % 5 != 0) alt_enter();
        XFlush(d);
        const bool back = window_size_is(x, w, windowed.width, windowed.height, hang_limit_ms);
        pause_ms(500);
        return back;
    };

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> percent(0, 999);
    printf("%-7s %12s %14s %12s\n", "minute", "rss KB", "own rss KB", "keys");
    bool ok = true;
    long keys = 0;
    Memory first;
    const auto start = Clock::now();
    auto next_key = start;
    for (int minute = 1; minute <= minutes && ok; ++minute) {
        const auto minute_end = start + std::chrono::minutes(minute);
        while (Clock::now() < minute_end) {
            const int roll = percent(random);
            if (roll < 750) {
                tap(moves[roll % 3]);
            } else if (roll < 975) {
                tap(others[size_t(roll) % others.size()]);
            } else if (roll < 995) {
                tap(pause);  // the next key, whatever it is, resumes
            } else {
                alt_enter();
            }
            XFlush(d);
            ++keys;
            next_key += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next_key);
            if (keys % 200 == 0 && (!p.running() || error_box_shown(x))) break;
        }
        // The storm may leave the game paused; one more key resumes it.
        tap(moves[0]);
        XFlush(d);
        if (!p.running()) {
            printf("the game ended by itself (exit %d): %s\n", p.wait_exit(0), p.stderr_text().c_str());
            return 1;
        }
        if (error_box_shown(x)) {
            printf("an error box appeared\n");
            ok = false;
        }
        if (!back_to_windowed()) {
            printf("the window did not come back from full screen\n");
            ok = false;
        }
        const Memory m = resident(p.pid(), program);
        if (minute == 1) first = m;
        printf("%-7d %12ld %14ld %12ld\n", minute, m.total_kb, m.own_kb, keys);
        fflush(stdout);
        if (minute > 1 && m.total_kb - first.total_kb >= 1024) {
            printf("resident memory grew by %ld KB since minute 1\n", m.total_kb - first.total_kb);
            ok = false;
        }
    }
    send_wm_delete(x, w);
    const auto asked = Clock::now();
    while (p.running() && Clock::now() - asked < std::chrono::milliseconds(hang_limit_ms)) pause_ms(1);
    const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count());
    const int exit_code = p.wait_exit(0);
    printf("close button: exit %d after %ld ms\n", exit_code, took);
    const std::string err = p.stderr_text();
    if (!err.empty()) printf("standard error:\n%s\n", err.substr(0, 2000).c_str());
    // The time is a figure: tools/exit_trials.sh --timed holds it to its promise.
    ok &= exit_code == 0 && err.find("Sanitizer") == std::string::npos &&
          err.find("runtime error:") == std::string::npos;
    printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
