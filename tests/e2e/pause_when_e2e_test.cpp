// The person's pause_when setting in a real window: the program is held
// while its window is minimised (or, if asked, without the keyboard), costs
// next to nothing meanwhile, and goes on afterwards with no key lost or
// invented; by default a minimised program goes on.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "window_checks.h"

#include <dirent.h>

#include <cstdio>
#include <fstream>

namespace {

using PauseWhenSetting = WindowTest;

int ticks(const std::string& out) { return int(std::count(out.begin(), out.end(), 't')); }

// Nanoseconds every thread of the process has run so far.
uint64_t cpu_ns(pid_t pid) {
    uint64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        uint64_t ran = 0;
        if (stat >> ran) total += ran;
    }
    closedir(dir);
    return total;
}

// The counter stops while held: nothing counted over a while, and the
// process idle meanwhile; it counts again once released.
void expect_held_then_going(const XSession& x, ProgramProcess& p, const std::function<void()>& away,
                            const std::function<void()>& back) {
    ASSERT_NE(p.stdout_once_it_holds("tick 5\n", 5000).find("tick 5\n"), std::string::npos);
    away();
    pause_ms(200);  // a statement under way may still finish
    const int held_at = ticks(p.stdout_text());
    const uint64_t cpu_before = cpu_ns(p.pid());
    const auto start = Clock::now();
    pause_ms(2000);
    const double cpu_share =
        double(cpu_ns(p.pid()) - cpu_before) /
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    EXPECT_EQ(ticks(p.stdout_text()), held_at) << "the program went on while the window was away";
    // What a held program costs is a figure (the promise is below 0.5 % of a
    // core in the plain build), shown here; the test fails only on a program
    // that still spins or draws, which takes a large part of a core.
    std::printf("a held program used %.2f %% of a core\n", cpu_share * 100);
    EXPECT_LT(cpu_share, 0.05) << "a held program used " << cpu_share * 100 << " % of a core";
    back();
    const std::string next = "tick " + std::to_string(held_at + 5) + "\n";
    EXPECT_NE(p.stdout_once_it_holds(next, 3000).find(next), std::string::npos) << "the program did not go on";
    EXPECT_EQ(p.stdout_text().find("key"), std::string::npos) << "a key was invented";
    (void)x;
}

// Minimised by the window manager (XIconifyWindow asks it), then shown again.
TEST_F(PauseWhenSetting, MinimisedHoldsTheProgramUntilShownAgain) {
    ASSERT_TRUE(x.start_window_manager()) << "openbox did not start";
    ProgramProcess p(x, "counter", {}, {"PCSCREEN_PAUSE_WHEN=minimised"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    expect_held_then_going(
        x, p,
        [&] {
            XIconifyWindow(x.display(), w, DefaultScreen(x.display()));
            XSync(x.display(), False);
        },
        [&] {
            XMapWindow(x.display(), w);
            XSync(x.display(), False);
        });
    // The first key after it reaches the program: none was taken to resume.
    focus_window(x, w);
    key_chord(x, {keycode::letter_a});
    EXPECT_NE(p.stdout_once_it_holds("key 97\n", 3000).find("key 97\n"), std::string::npos);
    closes_cleanly(p, w);
}

// Without a window manager nothing minimises; a window unmapped is as hidden.
TEST_F(PauseWhenSetting, UnmappedHoldsTheProgramUntilMappedAgain) {
    ProgramProcess p(x, "counter", {}, {"PCSCREEN_PAUSE_WHEN=minimised"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    expect_held_then_going(
        x, p,
        [&] {
            XUnmapWindow(x.display(), w);
            XSync(x.display(), False);
        },
        [&] {
            XMapWindow(x.display(), w);
            XSync(x.display(), False);
        });
    closes_cleanly(p, w);
}

TEST_F(PauseWhenSetting, UnfocusedHoldsTheProgramUntilTheKeyboardIsBack) {
    ProgramProcess p(x, "counter", {}, {"PCSCREEN_PAUSE_WHEN=unfocused"});
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    focus_window(x, w);
    Display* d = x.display();
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, other);
    XSync(d, False);
    pause_ms(100);
    expect_held_then_going(
        x, p, [&] { focus_window(x, other); }, [&] { focus_window(x, w); });
    key_chord(x, {keycode::letter_x});
    EXPECT_NE(p.stdout_once_it_holds("key 120\n", 3000).find("key 120\n"), std::string::npos);
    XDestroyWindow(d, other);
    closes_cleanly(p, w);
}

TEST_F(PauseWhenSetting, ByDefaultAMinimisedProgramGoesOn) {
    ProgramProcess p(x, "counter");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_NE(p.stdout_once_it_holds("tick 5\n", 5000).find("tick 5\n"), std::string::npos);
    XUnmapWindow(x.display(), w);
    XSync(x.display(), False);
    const int at = ticks(p.stdout_text());
    const std::string next = "tick " + std::to_string(at + 10) + "\n";
    EXPECT_NE(p.stdout_once_it_holds(next, 3000).find(next), std::string::npos);
    XMapWindow(x.display(), w);
    XSync(x.display(), False);
    closes_cleanly(p, w);
}

}  // namespace
