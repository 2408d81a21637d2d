// End-to-end test support: a private X server, programs started in their own
// process group, window look-up, window-manager requests, key presses and
// screenshots of a window's own pixels.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// An Xvfb on a display number it picks itself; stopped on destruction.
class XSession {
public:
    explicit XSession(int width = 1280, int height = 1024);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }

    // Runs a command (argv form) with this DISPLAY and waits; returns its exit code.
    int run(const std::vector<std::string>& argv) const;
    // Runs a command the same way and returns what it wrote on standard
    // output (stopped after timeout_ms, which only a hang reaches).
    std::string output(const std::vector<std::string>& argv, int timeout_ms = 10000) const;
    // Starts a window manager (openbox) on this display and waits until it
    // has announced itself; stopped before the server. False if it never did.
    bool start_window_manager();

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// A program of ours, in its own process group so that everything it starts
// (its dialogs run in a child) ends with it. It never sees the settings of the
// person running the tests: its XDG_CONFIG_HOME is an empty folder, no
// PCSCREEN_* variable reaches it, and its pictures go to a folder of its own.
// env ("NAME=value" each) is set after that.
class ProgramProcess {
public:
    ProgramProcess(const XSession& session, const std::string& program, const std::vector<std::string>& args = {},
                   const std::vector<std::string>& env = {});
    // Without any display at all.
    explicit ProgramProcess(const std::string& program, const std::vector<std::string>& args = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // The exit code once the process ended within timeout_ms; -1 when it is
    // still running then, -2 when a signal ended it.
    int wait_exit(int timeout_ms);
    bool running();
    pid_t pid() const { return pid_; }
    std::string stderr_text() const;
    std::string stdout_text() const;
    // Standard output once it holds text, waiting up to timeout_ms; what it
    // holds then, either way.
    std::string stdout_once_it_holds(const std::string& text, int timeout_ms) const;
    // Standard error once it holds text, waiting up to timeout_ms.
    std::string stderr_once_it_holds(const std::string& text, int timeout_ms) const;
    // Its XDG_PICTURES_DIR, removed with everything in it when this ends
    // (as is its empty XDG_CONFIG_HOME).
    const std::string& pictures_folder() const { return pictures_; }

private:
    void start(const std::string* display, const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env);
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string out_path_, err_path_, pictures_, config_;
};

// The program's executable: in build/programs, or in the folder that
// E2E_PROGRAMS_DIR names (the package check runs the installed game and
// the example built against the installed runtime).
std::string program_path(const std::string& name);

// The first top-level window whose title is title, waiting up to timeout_ms; 0 if none.
Window find_window(const XSession& session, const std::string& title, int timeout_ms);
// Titles of every window below the root (WM_NAME or _NET_WM_NAME).
std::vector<std::pair<Window, std::string>> list_windows(const XSession& session);
bool window_exists(const XSession& session, Window window);
struct WindowGeometry {
    int width = 0, height = 0;
    int x = 0, y = 0;  // the top-left corner on the root window
};
WindowGeometry window_geometry(const XSession& session, Window window);
// True once the window has this size, waiting up to timeout_ms.
bool window_size_is(const XSession& session, Window window, int width, int height, int timeout_ms);

// Asks the window manager to maximise the window (both directions) or to
// restore it, as its title bar's button does.
void set_maximised(const XSession& session, Window window, bool maximised);

// Hears of every top-level window from the moment it is made, on a
// connection of its own, so that a test can act on a program's window the
// instant it appears rather than when a poll finds it. Make it before the
// program starts.
class RootWatcher {
public:
    enum class Moment { made, mapped };
    explicit RootWatcher(const XSession& session);
    ~RootWatcher();
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;
    // The next top-level window that was made (or mapped), waiting up to
    // timeout_ms; 0 if none.
    Window next(Moment moment, int timeout_ms);
    // The next request of this type that a client sent the window manager (a
    // client message to the root), waiting up to timeout_ms: the window it
    // is about and its five numbers. False if none came.
    bool next_request(const std::string& type, Window& window, long (&numbers)[5], int timeout_ms);

private:
    // The next event that passes the check, waiting up to timeout_ms.
    bool next_event(bool (*wanted)(const XEvent&, const void*), const void* context, XEvent& out, int timeout_ms);
    Display* display_ = nullptr;
};

// What a window manager sends when the close button is used.
void send_wm_delete(const XSession& session, Window window);
// Gives the window the keyboard focus and presses a key given by its X key
// name (xdotool key syntax, e.g. "Return", "Escape", "a").
void press_key(const XSession& session, Window window, const std::string& key);

// X key codes of the server's usual keymap: the Linux input code plus 8.
namespace keycode {
constexpr unsigned escape = 9, letter_a = 38, letter_x = 53, enter = 36, left_ctrl = 37, left_shift = 50, left_alt = 64;
constexpr unsigned f1 = 67, f4 = 70, caps_lock = 66, num_lock = 77, keypad_8 = 80, up = 111, delete_key = 119;
constexpr unsigned pause_key = 127, print = 107, right_shift = 62;
}  // namespace keycode
// Presses or releases the key with this exact key code through XTEST: no
// modifier is added or taken away, unlike xdotool's key names.
void key_event(const XSession& session, unsigned keycode, bool down);
// Presses the keys in order and releases them in reverse order (a chord).
void key_chord(const XSession& session, const std::vector<unsigned>& keycodes);
// Sends every key event through XTEST and only then flushes, once: they reach
// the program together, as fast typing, key repeat or a key-sending program
// deliver them, and are read in one go.
struct KeyStroke {
    unsigned keycode;
    bool down;
};
void key_events_in_one_flush(const XSession& session, const std::vector<KeyStroke>& strokes);
// Moves the pointer to (x, y) in the window, and presses or releases a mouse
// button (1 left, 2 middle, 3 right), through XTEST.
void pointer_to(const XSession& session, Window window, int x, int y);
// Moves the pointer by (dx, dy) as a mouse does: a relative movement, which
// the server also reports as raw device motion.
void pointer_move_by(const XSession& session, int dx, int dy);
void button_event(const XSession& session, unsigned button, bool down);
// Gives the window the keyboard focus and waits until the server has done so.
void focus_window(const XSession& session, Window window);

struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Screenshot screenshot(const XSession& session, Window window);
// Writes a screenshot as a binary PPM, for a person to look at when a test fails.
void write_ppm(const Screenshot& shot, const std::string& path);

// Sleeps for ms milliseconds.
void pause_ms(int ms);

// The longest a test waits for something that takes well under a second on
// an idle machine: a limit only a hang breaks. How fast a program answers is
// a figure, measured by tools/exit_trials.sh, never asserted by a test.
constexpr int hang_limit_ms = 5000;
