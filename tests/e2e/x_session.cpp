/*
 * Starts a private headless X server (Xvfb), runs the program under test and helper tools against
 * it, and gives tests ways to find, measure, photograph, drive and close the program's windows.
 * XSession owns the server process, an optional window manager and one display connection, and
 * most free functions here act through that connection. ProgramProcess forks the program into its
 * own process group with fresh output files and settings folders, and its destructor kills the
 * group and removes them. Waits are polling loops with deadlines. RootWatcher uses a second
 * connection, so the root events it selects reach only that connection.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A new empty file in the temporary folder (TMPDIR, else /tmp) for one of a
// program's outputs; its ProgramProcess removes it.
std::string temp_file(const char* tag) {
    const char* folder = getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/e2e-XXXXXX." + tag;
    // The suffix length counts the dot and the tag, so the six X's just before them are replaced:
    // with tag "out" the last 4 characters ".out" stay fixed.
    const int fd = mkstemps(path.data(), int(strlen(tag)) + 1);
    if (fd < 0) return {};
    // Only the name is kept; the child reopens it with O_TRUNC.
    close(fd);
    return path;
}

// A new empty folder there, named after tag; empty when none could be made.
std::string temp_folder(const char* tag) {
    const char* folder = getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/e2e-" + tag + "-XXXXXX";
    // mkdtemp replaces the trailing six X's in place and fails with null, giving the empty string
    // callers test for.
    return mkdtemp(path.data()) ? path : std::string();
}

// The pointers point into the given strings, so the result is only valid while argv lives; the
// trailing null ends the list as exec requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Prefers the UTF-8 _NET_WM_NAME (up to 1024 32-bit units), falling back to the older WM_NAME when
// that is absent or empty.
std::string window_title(Display* d, Window w) {
    Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth-first over the whole tree, not just root's children: under a reparenting window manager
// the program's window sits inside the manager's frame.
void collect(Display* d, Window w, std::vector<std::pair<Window, std::string>>& out) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
        std::string title = window_title(d, children[i]);
        if (!title.empty()) out.emplace_back(children[i], title);
        collect(d, children[i], out);
    }
    if (children) XFree(children);
}

// Xlib's default error handler ends the process. This one lets requests on windows that have
// already gone fail quietly, and the calls report failure through their return values.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Xvfb picks a free display number itself and writes it, ending in a newline, to the descriptor
// named by -displayfd. On any failure display_ stays null.
XSession::XSession(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t pid = fork();
    if (pid == 0) {
        // The pipe's write end becomes descriptor 3, the number passed to -displayfd; the extra
        // checks cover pipe() having already returned 3.
        if (fds[0] != 3) close(fds[0]);
        dup2(fds[1], 3);
        if (fds[1] != 3) close(fds[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", geometry.c_str(), "-nolisten", "tcp", "-noreset",
               "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    server_ = pid;
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // server_ is already set, so the destructor still stops and reaps whatever was started.
    if (number.empty()) return;
    name_ = ":" + number;
    // The server may not accept connections the moment it prints its number: up to 100 tries 50 ms
    // apart, about 5 s.
    for (int i = 0; i < 100 && !display_; ++i) {
        display_ = XOpenDisplay(name_.c_str());
        if (!display_) pause_ms(50);
    }
    XSetErrorHandler(ignore_x_errors);
}

// Refuses without a connection or when a manager was already started. It then waits up to 500 × 20
// ms = 10 s for _NET_SUPPORTING_WM_CHECK on root to hold one window. On timeout manager_ stays
// set, so the destructor still stops the manager.
bool XSession::start_window_manager() {
    if (!display_ || manager_ > 0) return false;
    manager_ = fork();
    if (manager_ == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    // A manager announces itself with a window named on the root.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 500; ++i) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        const bool named = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &data) == Success &&
                           data && count == 1;
        if (data) XFree(data);
        if (named) return true;
        pause_ms(20);
    }
    return false;
}

// The manager goes first, then the connection, then the server. The server gets SIGTERM and 100 ×
// 20 ms = 2 s to exit before SIGKILL.
XSession::~XSession() {
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        waitpid(manager_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
    if (server_ > 0) {
        kill(server_, SIGTERM);
        int status;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(server_, &status, WNOHANG) == server_) return;
            pause_ms(20);
        }
        kill(server_, SIGKILL);
        waitpid(server_, &status, 0);
    }
}

// Blocks until the command ends. Standard output is discarded and standard error is inherited.
// Returns the exit code (127 when exec failed), or -2 when a signal ended it.
int XSession::run(const std::vector<std::string>& argv) const {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args = c_argv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Captures standard output in a temporary file and discards standard error. A command still
// running after timeout_ms is killed, and whatever it wrote so far is returned.
std::string XSession::output(const std::vector<std::string>& argv, int timeout_ms) const {
    const std::string path = temp_file("cmd");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", name_.c_str(), 1);
        int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::vector<char*> args = c_argv(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        pause_ms(5);
    }
    std::string text = read_file(path);
    unlink(path.c_str());
    return text;
}

// E2E_PROGRAMS_DIR overrides the build-time PROGRAMS_DIR only when set and non-empty.
std::string program_path(const std::string& name) {
    const char* folder = getenv("E2E_PROGRAMS_DIR");
    return std::string(folder && *folder ? folder : PROGRAMS_DIR) + "/" + name;
}

ProgramProcess::ProgramProcess(const XSession& session, const std::string& program,
                               const std::vector<std::string>& args, const std::vector<std::string>& env) {
    start(&session.name(), program, args, env);
}

// Without a session the child runs with DISPLAY unset.
ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& args) {
    start(nullptr, program, args, {});
}

void ProgramProcess::start(const std::string* display, const std::string& program,
                           const std::vector<std::string>& args, const std::vector<std::string>& env) {
    out_path_ = temp_file("out");
    err_path_ = temp_file("err");
    pictures_ = temp_folder("pictures");
    config_ = temp_folder("config");
    // XDG_CONFIG_HOME is overridden even when no folder could be made, so the program never sees
    // the runner's own setting.
    const std::string config = config_.empty() ? std::string("/nonexistent") : config_;
    std::vector<std::string> argv{program_path(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        // setpgid runs in both child and parent, so the group exists whichever runs first; the
        // destructor's kill(-pid_) relies on it.
        setpgid(0, 0);
        if (display)
            setenv("DISPLAY", display->c_str(), 1);
        else
            unsetenv("DISPLAY");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_PICTURES_DIR", pictures_.c_str(), 1);
        // Settings inherited from the runner are dropped first and env applied after, so only the
        // values this test passes reach the program.
        for (const char* name : {"PCSCREEN_SCALE", "PCSCREEN_RESIZABLE", "PCSCREEN_ASPECT", "PCSCREEN_SHARP",
                                 "PCSCREEN_PAUSE_WHEN"})
            unsetenv(name);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // The program starts with its three standard streams alone, as from a
        // shell: nothing of the test runner's or of this process's.
        closefrom(3);
        std::vector<char*> a = c_argv(argv);
        execv(a[0], a.data());
        _exit(127);
    }
    // See the child's setpgid: this is the parent's half of the same step.
    if (pid_ > 0) setpgid(pid_, pid_);
}

// Kills the whole process group, including any children the program started. It reaps unless
// running() already has, then removes the output files and folders, ignoring errors.
ProgramProcess::~ProgramProcess() {
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        if (!ended_) waitpid(pid_, &status_, 0);
    }
    unlink(out_path_.c_str());
    unlink(err_path_.c_str());
    for (const std::string& folder : {pictures_, config_}) {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
}

// Reaps without blocking. The status is kept for wait_exit, and ended_ stops a second waitpid on a
// pid that is already reaped.
bool ProgramProcess::running() {
    if (ended_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

// Polls every 5 ms. Returns -1 on timeout with the process left running for the destructor to
// kill, -2 after death by signal, otherwise the exit code.
int ProgramProcess::wait_exit(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        pause_ms(5);
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
}

std::string ProgramProcess::stderr_text() const { return read_file(err_path_); }
std::string ProgramProcess::stdout_text() const { return read_file(out_path_); }

// Rereads the whole file every 5 ms until text appears or time runs out, and returns the last read
// either way, so the caller checks the contents.
std::string ProgramProcess::stdout_once_it_holds(const std::string& text, int timeout_ms) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string out = stdout_text();
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pause_ms(5);
        out = stdout_text();
    }
    return out;
}

std::string ProgramProcess::stderr_once_it_holds(const std::string& text, int timeout_ms) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string err = stderr_text();
    while (err.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pause_ms(5);
        err = stderr_text();
    }
    return err;
}

std::vector<std::pair<Window, std::string>> list_windows(const XSession& session) {
    std::vector<std::pair<Window, std::string>> out;
    collect(session.display(), DefaultRootWindow(session.display()), out);
    return out;
}

// Only an exact title match that is viewable counts, meaning mapped with all ancestors mapped. The
// do-while scans at least once even with a zero timeout. Returns 0 when nothing matched in time.
Window find_window(const XSession& session, const std::string& title, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        for (auto& [w, t] : list_windows(session)) {
            XWindowAttributes a;
            if (t == title && XGetWindowAttributes(session.display(), w, &a) && a.map_state == IsViewable) return w;
        }
        pause_ms(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

// The XSync makes the server handle earlier requests, such as a destroy, before the query. A
// vanished window's error is ignored and gives 0.
bool window_exists(const XSession& session, Window window) {
    XWindowAttributes a;
    XSync(session.display(), False);
    return XGetWindowAttributes(session.display(), window, &a) != 0;
}

// The size is the window's own, without any manager frame. The position is translated to root
// coordinates. For a vanished window the zeroed attributes give 0 × 0.
WindowGeometry window_geometry(const XSession& session, Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(session.display(), window, &a);
    WindowGeometry g{a.width, a.height};
    Window child;
    XTranslateCoordinates(session.display(), window, DefaultRootWindow(session.display()), 0, 0, &g.x, &g.y, &child);
    return g;
}

// Polls every 10 ms, checking at least once, since the server applies a new size some time after
// the program asks for it.
bool window_size_is(const XSession& session, Window window, int width, int height, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        const WindowGeometry g = window_geometry(session, window);
        if (g.width == width && g.height == height) return true;
        pause_ms(10);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Sends the EWMH _NET_WM_STATE request to root for both axes at once; data 0 is add (1) or remove
// (0), data 3 marks the sender as an application. Only a running window manager acts on it.
void set_maximised(const XSession& session, Window window, bool maximised) {
    Display* d = session.display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = maximised ? 1 : 0;  // add or remove
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;  // asked by an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// The root selection lives on this connection alone, so events arrive here and not on the
// session's.
RootWatcher::RootWatcher(const XSession& session) : display_(XOpenDisplay(session.name().c_str())) {
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // The selection is in place before anything the caller starts next.
    XSync(display_, False);
}

RootWatcher::~RootWatcher() {
    if (display_) XCloseDisplay(display_);
}

// Drains queued events first, then sleeps in poll() on the socket for the time left. Events the
// predicate rejects are discarded, and the method returns false at the deadline.
bool RootWatcher::next_event(bool (*wanted)(const XEvent&, const void*), const void* context, XEvent& out,
                             int timeout_ms) {
    if (!display_) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        while (XPending(display_)) {
            XNextEvent(display_, &out);
            if (wanted(out, context)) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

// made waits for CreateNotify, otherwise MapNotify, among events since the watcher was built.
// Returns 0 on timeout. The predicate has no captures, so it converts to the plain function
// pointer, and the wanted type comes through the context.
Window RootWatcher::next(Moment moment, int timeout_ms) {
    const int wanted = moment == Moment::made ? CreateNotify : MapNotify;
    XEvent e;
    if (!next_event([](const XEvent& e, const void* type) { return e.type == *static_cast<const int*>(type); }, &wanted,
                    e, timeout_ms))
        return 0;
    return wanted == CreateNotify ? e.xcreatewindow.window : e.xmap.window;
}

// Sees client messages sent to root with SubstructureNotifyMask, such as a program's _NET_WM_STATE
// request. It copies their window and all five data values.
bool RootWatcher::next_request(const std::string& type, Window& window, long (&numbers)[5], int timeout_ms) {
    if (!display_) return false;
    const Atom message_type = XInternAtom(display_, type.c_str(), False);
    XEvent e;
    if (!next_event(
            [](const XEvent& e, const void* type) {
                return e.type == ClientMessage && e.xclient.message_type == *static_cast<const Atom*>(type);
            },
            &message_type, e, timeout_ms))
        return false;
    window = e.xclient.window;
    for (int i = 0; i < 5; ++i) numbers[i] = e.xclient.data.l[i];
    return true;
}

// Sent straight to the window with an empty event mask, so only the client that owns it receives
// it, as from a close button; whether it closes is the program's choice.
void send_wm_delete(const XSession& session, Window window) {
    Display* d = session.display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

// Goes through xdotool: focus first and wait for it, then the key with held modifiers cleared.
// Both exit codes are ignored.
void press_key(const XSession& session, Window window, const std::string& key) {
    std::string id = std::to_string(window);
    session.run({"xdotool", "windowfocus", "--sync", id});
    session.run({"xdotool", "key", "--clearmodifiers", key});
}

// Reads the window's pixels from the server and keeps the low 24 bits of each. XGetImage fails on
// a window reaching past the screen's edge, giving an empty shot, as does a zero size.
Screenshot screenshot(const XSession& session, Window window) {
    Screenshot shot;
    WindowGeometry g = window_geometry(session, window);
    if (g.width <= 0 || g.height <= 0) return shot;
    XImage* image =
        XGetImage(session.display(), window, 0, 0, unsigned(g.width), unsigned(g.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = g.width;
    shot.height = g.height;
    shot.pixels.resize(size_t(g.width) * g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) shot.pixels[size_t(y) * g.width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return shot;
}

// Binary PPM with maxval 255; each pixel gives the bytes at bits 23–16, 15–8 and 7–0. Writes
// nothing if the file cannot be opened.
void write_ppm(const Screenshot& shot, const std::string& path) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (uint32_t p : shot.pixels) {
        unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
}

// XSync returns only after the server has handled the faked key.
void key_event(const XSession& session, unsigned keycode, bool down) {
    XTestFakeKeyEvent(session.display(), keycode, down ? True : False, CurrentTime);
    XSync(session.display(), False);
}

// Presses in order and releases in reverse: {a, b, c} gives a, b, c down then c, b, a up, each
// synced separately.
void key_chord(const XSession& session, const std::vector<unsigned>& keycodes) {
    for (unsigned k : keycodes) key_event(session, k, true);
    for (auto k = keycodes.rbegin(); k != keycodes.rend(); ++k) key_event(session, *k, false);
}

// All strokes are queued before a single XSync, so they reach the server back to back with no
// round trip between them.
void key_events_in_one_flush(const XSession& session, const std::vector<KeyStroke>& strokes) {
    for (const KeyStroke& s : strokes)
        XTestFakeKeyEvent(session.display(), s.keycode, s.down ? True : False, CurrentTime);
    XSync(session.display(), False);
}

void pointer_to(const XSession& session, Window window, int x, int y) {
    const WindowGeometry g = window_geometry(session, window);
    // Screen -1 means the pointer's current screen. Window-relative x, y are offset by the
    // window's root position.
    XTestFakeMotionEvent(session.display(), -1, g.x + x, g.y + y, CurrentTime);
    XSync(session.display(), False);
}

void pointer_move_by(const XSession& session, int dx, int dy) {
    XTestFakeRelativeMotionEvent(session.display(), dx, dy, CurrentTime);
    XSync(session.display(), False);
}

void button_event(const XSession& session, unsigned button, bool down) {
    XTestFakeButtonEvent(session.display(), button, down ? True : False, CurrentTime);
    XSync(session.display(), False);
}

// A window manager may take focus away again, so it retries up to 100 times, 10 ms apart, and
// gives up silently after about 1 s.
void focus_window(const XSession& session, Window window) {
    Display* d = session.display();
    for (int i = 0; i < 100; ++i) {
        XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        if (focus == window) return;
        pause_ms(10);
    }
}
