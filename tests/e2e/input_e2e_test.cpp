// The keyboard as a person meets it: real key events from the X server (XTEST
// with exact key codes) reach the program as the codes the old keyboard
// services gave; Pause holds the program; the exit keys and the close button
// end it; Alt+Enter steps through full screen; a key held while the window
// loses the focus does not stay held; the lock keys are read at start-up; the
// mouse reaches the mouse queue; the window lies on the screen.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "window_checks.h"

#include <chrono>
#include <functional>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;
using namespace keycode;

struct Input : ::testing::Test {
    XSession x;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }
    // The program's window, shown and given the keyboard focus.
    Window focused_window(const ProgramProcess& p) {
        const Window w = find_window(x, "Untitled", 10000);
        EXPECT_NE(w, 0u) << p.stderr_text();
        if (w) focus_window(x, w);
        return w;
    }
    // The pointer put at (10, 20) in the program's focused window; that move
    // comes as two events where the pointer now is.
    void pointer_at_10_20(const ProgramProcess& p) {
        const Window w = focused_window(p);
        ASSERT_NE(w, 0u);
        pointer_to(x, w, 10, 20);
        const std::string moved = "10,20 0 0,0\n";
        ASSERT_NE(p.stdout_once_it_holds(moved, hang_limit_ms).find(moved), std::string::npos) << p.stdout_text();
        pause_ms(200);
    }
};

struct KeyCase {
    const char* keys;
    std::vector<unsigned> chord;
    const char* line;
};

TEST_F(Input, KeyechoReceivesEachKeyAsItsCodes) {
    const KeyCase cases[] = {
        {"A", {letter_a}, "97"},
        {"Up", {up}, "0,72"},
        {"F1", {f1}, "0,59"},
        {"Shift+F1", {left_shift, f1}, "0,84"},
        {"Ctrl+A", {left_ctrl, letter_a}, "1"},
        {"Alt+X", {left_alt, letter_x}, "0,45"},
        {"Delete", {delete_key}, "0,83"},
        {"keypad 8, Num Lock off", {keypad_8}, "0,72"},
    };
    ProgramProcess p(x, "keyecho");
    const Window w = focused_window(p);
    ASSERT_NE(w, 0u);
    std::string expected;
    auto expect_line = [&](const char* keys, const char* line) {
        expected += std::string(line) + "\n";
        EXPECT_EQ(p.stdout_once_it_holds(expected, hang_limit_ms), expected) << keys;
    };
    for (const KeyCase& c : cases) {
        key_chord(x, c.chord);
        expect_line(c.keys, c.line);
    }
    key_chord(x, {num_lock});
    key_chord(x, {keypad_8});
    expect_line("keypad 8, Num Lock on", "56");
    key_chord(x, {num_lock});
    key_chord(x, {keypad_8});
    expect_line("keypad 8, Num Lock off again", "0,72");
    // Modifiers and lock keys alone put nothing in the ring.
    pause_ms(200);
    EXPECT_EQ(p.stdout_text(), expected);
}

int ticks(const std::string& out) { return int(std::count(out.begin(), out.end(), 't')); }

TEST_F(Input, PauseHoldsTheProgramUntilTheNextKeyWhichItDoesNotReceive) {
    ProgramProcess p(x, "counter");
    const Window w = focused_window(p);
    ASSERT_NE(w, 0u);
    ASSERT_NE(p.stdout_once_it_holds("tick 5\n", 5000).find("tick 5\n"), std::string::npos);
    key_chord(x, {pause_key});
    // A statement under way when Pause came may still finish: the count is
    // taken once it stood still for ten ticks' time, however long the key
    // took to arrive.
    int held_at = ticks(p.stdout_text());
    for (int looked = 0; looked < hang_limit_ms / 200; ++looked) {
        pause_ms(200);
        const int now = ticks(p.stdout_text());
        if (now == held_at) break;
        held_at = now;
    }
    pause_ms(500);
    EXPECT_EQ(ticks(p.stdout_text()), held_at) << "the program went on counting";

    key_chord(x, {letter_a});
    const std::string next = "tick " + std::to_string(held_at + 5) + "\n";
    ASSERT_NE(p.stdout_once_it_holds(next, hang_limit_ms).find(next), std::string::npos) << "Pause never ended";
    key_chord(x, {letter_x});
    const std::string out = p.stdout_once_it_holds("key", hang_limit_ms);
    EXPECT_EQ(out.find("key 97"), std::string::npos) << "the key that ended the pause reached the program";
    EXPECT_NE(out.find("key 120\n"), std::string::npos) << "the next key did not reach the program";
}

// The close button, Alt+F4 and Ctrl+Break each end the program with code 0,
// every time, with no key reaching the program and nothing left on the
// screen: no window, no dialog.
TEST_F(Input, ExitKeysAndTheCloseButtonEndTheProgramWithCodeZero) {
    struct Way {
        const char* name;
        std::function<void(Window)> act;
    };
    const Way ways[] = {
        {"close button", [&](Window w) { send_wm_delete(x, w); }},
        {"Alt+F4",
         [&](Window) {
             key_chord(x, {left_alt, f4});
         }},
        {"Ctrl+Break",
         [&](Window) {
             key_chord(x, {left_ctrl, pause_key});
         }},
    };
    for (const Way& way : ways)
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(std::string(way.name) + ", run " + std::to_string(run));
            ProgramProcess p(x, "keyecho");
            const Window w = focused_window(p);
            ASSERT_NE(w, 0u);
            way.act(w);
            ASSERT_EQ(p.wait_exit(hang_limit_ms), 0) << p.stderr_text();
            EXPECT_EQ(p.stdout_text(), "") << "an exit key reached the program";
            // The server takes the process's windows away as it notices the
            // connection closed.
            const auto left_on_screen = [&] {
                for (auto& [window, title] : list_windows(x))
                    if (title == "Untitled" || title == "Alert") return true;
                return false;
            };
            for (int i = 0; i < hang_limit_ms / 10 && left_on_screen(); ++i) pause_ms(10);
            EXPECT_FALSE(left_on_screen());
        }
}

// The first row with anything but black in it, or -1.
int first_lit_row(const Screenshot& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != 0) return y;
    return -1;
}

size_t colour_count(const Screenshot& s) { return std::set<uint32_t>(s.pixels.begin(), s.pixels.end()).size(); }

// Each Alt+Enter steps: stretched, stretched smooth, aspect kept, aspect kept
// smooth, windowed. The text "97" at the top shows which: sharp pictures have
// only the text's two colours, smooth ones blend them; with the aspect kept
// (640 x 400 on 1280 x 1024) a black bar of 112 rows lies above the picture.
// The same from every state of the window: without a window manager, with
// one, and maximised by it, when the manager refuses the frame's size. Every
// step acts at once, and the last brings the window back as it was.
TEST_F(Input, AltEnterStepsThroughTheFullScreenModesAndBackFromEveryWindowState) {
    struct Start {
        const char* name;
        bool manager, maximised;
    };
    const Start starts[] = {{"no window manager", false, false},
                            {"window manager", true, false},
                            {"maximised by the window manager", true, true}};
    struct Step {
        const char* name;
        bool full, smooth, bars;
    };
    const Step steps[] = {
        {"stretched", true, false, false},  {"stretched smooth", true, true, false},
        {"aspect kept", true, false, true}, {"aspect kept smooth", true, true, true},
        {"windowed", false, false, false},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        XSession session;
        ASSERT_TRUE(session.ok()) << "Xvfb did not start";
        if (start.manager) {
            ASSERT_TRUE(session.start_window_manager()) << "openbox did not start";
        }
        ProgramProcess p(session, "keyecho");
        const Window w = find_window(session, "Untitled", 10000);
        ASSERT_NE(w, 0u) << p.stderr_text();
        ASSERT_TRUE(window_size_is(session, w, 640, 400, 5000));
        if (start.maximised) {
            set_maximised(session, w, true);
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (window_geometry(session, w).width != 1280 && Clock::now() < deadline) pause_ms(10);
        }
        const WindowGeometry windowed = window_geometry(session, w);
        if (start.maximised) {
            ASSERT_EQ(windowed.width, 1280) << "not maximised";
        }
        focus_window(session, w);
        key_chord(session, {letter_a});
        ASSERT_EQ(p.stdout_once_it_holds("97\n", 5000), "97\n");
        // A window that keeps its size shows the whole frame, sharp.
        auto shows = [&](const Screenshot& s, const Step& step) {
            const int lit = first_lit_row(s);
            if (lit < 0 || (colour_count(s) > 2) != step.smooth) return false;
            if (!step.full) return s.width == windowed.width && s.height == windowed.height;
            return s.width == 1280 && s.height == 1024 && (lit >= 112) == step.bars;
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            key_chord(session, {left_alt, enter});
            const int width = step.full ? 1280 : windowed.width, height = step.full ? 1024 : windowed.height;
            ASSERT_TRUE(window_size_is(session, w, width, height, 5000))
                << "window size " << window_geometry(session, w).width << "x" << window_geometry(session, w).height;
            const Screenshot shot = shot_until(
                session, w, [&](const Screenshot& s) { return shows(s, step); }, 5000);
            EXPECT_TRUE(shows(shot, step)) << "first lit row " << first_lit_row(shot) << ", " << colour_count(shot)
                                           << " colours";
        }
        // The window still answers: a key after the round reaches the program.
        key_chord(session, {letter_a});
        EXPECT_EQ(p.stdout_once_it_holds("97\n97\n", 5000), "97\n97\n") << "Alt+Enter reached the program";
    }
}

// Alt goes down in the window, the focus goes to another window, Alt comes up
// there; back in the window, Enter is a plain Enter.
TEST_F(Input, AltHeldWhileTheFocusIsLostDoesNotTurnEnterIntoFullScreen) {
    ProgramProcess p(x, "keyecho");
    const Window w = focused_window(p);
    ASSERT_NE(w, 0u);
    ::Display* d = x.display();
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 500, 200, 100, 0, 0, 0xFFFFFF);
    XMapRaised(d, other);
    XSync(d, False);

    key_event(x, left_alt, true);
    pause_ms(200);
    focus_window(x, other);
    pause_ms(100);
    key_event(x, left_alt, false);
    focus_window(x, w);
    pause_ms(100);
    key_chord(x, {enter});
    EXPECT_EQ(p.stdout_once_it_holds("13\n", hang_limit_ms), "13\n");
    pause_ms(500);
    const WindowGeometry g = window_geometry(x, w);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 400);
    XDestroyWindow(d, other);
}

// Start-up reads the lock keys before the program's first statement.
TEST_F(Input, CapsLockOnAtStartIsInTheFlagByteBeforeTheFirstStatement) {
    for (const bool caps : {true, false}) {
        SCOPED_TRACE(caps ? "Caps Lock on" : "Caps Lock off");
        if (caps) key_chord(x, {caps_lock});
        ProgramProcess p(x, "flag_bytes");
        const std::string out = p.stdout_once_it_holds("\n", 10000);
        unsigned flags = 0, more = 0;
        ASSERT_EQ(sscanf(out.c_str(), "417=%u 418=%u", &flags, &more), 2) << out << p.stderr_text();
        EXPECT_EQ((flags >> 6) & 1, caps ? 1u : 0u) << flags;
        if (caps) key_chord(x, {caps_lock});
    }
}

// Caps Lock and Num Lock turned while another window has the keyboard reach
// the program only through the main loop's following of the keyboard: each
// change shows in flag byte hex 417 (bit 6 Caps Lock, bit 5 Num Lock).
TEST_F(Input, LocksTurnedInAnotherWindowAreFollowed) {
    ProgramProcess p(x, "flag_bytes");
    std::string out = p.stdout_once_it_holds("\n", 10000);
    unsigned first = 0, more = 0;
    ASSERT_EQ(sscanf(out.c_str(), "417=%u 418=%u", &first, &more), 2) << out << p.stderr_text();
    ASSERT_EQ(first & 0x60, 0u) << "no lock on at the start";
    ASSERT_NE(find_window(x, "Untitled", 10000), 0u) << p.stderr_text();
    ::Display* d = x.display();
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 500, 200, 100, 0, 0, 0xFFFFFF);
    XMapRaised(d, other);
    XSync(d, False);
    focus_window(x, other);

    const struct {
        unsigned key;
        unsigned flags;
    } steps[] = {{caps_lock, 0x40}, {num_lock, 0x60}, {caps_lock, 0x20}, {num_lock, 0}};
    for (const auto& step : steps) {
        key_chord(x, {step.key});
        const std::string line = "\n417=" + std::to_string(first | step.flags) + " ";
        out = p.stdout_once_it_holds(line, hang_limit_ms);
        // Each value is new at its step (the first line has no newline before it).
        ASSERT_NE(out.find(line), std::string::npos) << "waiting for" << line << "in\n" << out;
    }
    XDestroyWindow(d, other);
}

// A key held until the server repeats it gives repeated presses and one
// release: several keys in the ring, but the keyboard device records one
// down and one up, under the key's scan code (A is hex 1E).
TEST_F(Input, AHeldKeyRepeatsItsPressesAndIsReleasedOnce) {
    struct Keyboard {
        unsigned keys = 0, states = 0, scan = 0;
    };
    auto last_line = [](const std::string& out) {
        Keyboard k;
        const size_t at = out.rfind("keys");
        if (at != std::string::npos) sscanf(out.c_str() + at, "keys %u states %u scan %u", &k.keys, &k.states, &k.scan);
        return k;
    };
    ProgramProcess p(x, "key_device");
    const Window w = focused_window(p);
    ASSERT_NE(w, 0u);
    const Keyboard before = last_line(p.stdout_once_it_holds("\n", hang_limit_ms));
    ASSERT_GE(before.states, 2u) << p.stdout_text();
    key_event(x, letter_a, true);
    pause_ms(1500);  // past the server's repeat delay (660 ms), some repeats at 25 a second
    key_event(x, letter_a, false);
    pause_ms(300);
    const Keyboard after = last_line(p.stdout_text());
    EXPECT_GE(after.keys, 3u) << "no repeats: " << p.stdout_text();
    EXPECT_EQ(after.scan, 0x1Eu);
    EXPECT_EQ(after.states, before.states + 2) << "one state for the press and one for the release";
}

// Each event as the mouse_echo program shows it: "x,y buttons dx,dy".
TEST_F(Input, AClickInTheWindowPutsItsTwoEventsInTheMouseQueue) {
    ProgramProcess p(x, "mouse_echo");
    ASSERT_NO_FATAL_FAILURE(pointer_at_10_20(p));
    const std::string before = p.stdout_text();
    button_event(x, 1, true);
    button_event(x, 1, false);
    const std::string click = "10,20 1 0,0\n10,20 0 0,0\n";
    EXPECT_EQ(p.stdout_once_it_holds(before + click, hang_limit_ms), before + click);
}

// A mouse moved by (5, 3) while the window has the focus: besides the two
// events of the pointer's move, its raw movement appends two at the newest
// event's place, the first carrying the movement and the second none.
TEST_F(Input, RawMouseMovementAppendsAMovementEventAndAStill) {
    ProgramProcess p(x, "mouse_echo");
    ASSERT_NO_FATAL_FAILURE(pointer_at_10_20(p));
    pointer_move_by(x, 5, 3);
    // The raw movement comes on its own connection, before or after the
    // pointer's move reaches the window.
    const std::string raw_before = "10,20 0 5,3\n10,20 0 0,0\n", raw_after = "15,23 0 5,3\n15,23 0 0,0\n";
    const std::string pointer_move = "15,23 0 0,0\n15,23 0 0,0\n";
    const auto has = [](const std::string& out, const std::string& part) {
        return out.find(part) != std::string::npos;
    };
    const auto both_seen = [&](const std::string& out) {
        return (has(out, raw_before) || has(out, raw_after)) && has(out, pointer_move);
    };
    std::string out = p.stdout_text();
    for (int waited = 0; waited < hang_limit_ms && !both_seen(out); waited += 20) {
        pause_ms(20);
        out = p.stdout_text();
    }
    EXPECT_TRUE(has(out, raw_before) || has(out, raw_after)) << "the raw movement: " << out;
    EXPECT_TRUE(has(out, pointer_move)) << "the pointer's own move: " << out;
}

TEST_F(Input, WithoutAWindowManagerTheWindowLiesWhollyOnTheScreen) {
    ProgramProcess p(x, "minimal");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    const WindowGeometry g = window_geometry(x, w);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.width, 1280);
    EXPECT_LE(g.y + g.height, 1024);
}

}  // namespace
