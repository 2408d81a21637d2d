// The platform layer's own connections and descriptors under a real X
// server: an X error on the raw-mouse reader's connection stops the reader
// and nothing else, and a dialog process inherits no open file of the
// program's.
#include <gtest/gtest.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/x11_internal.h"
#include "x_session.h"

#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> movements{0};
void count_movement(int32_t, int32_t) { movements.fetch_add(1); }

// The movement the reader has queued so far, as the window thread takes it.
int movements_delivered() {
    raw_mouse_deliver(count_movement);
    return movements.load();
}

// Runs in a child of the test (a death test): the reader's X error must not
// end that process. The reader's wake-ups go to a window that is gone, so
// its first wake-up fails on the server.
void reader_meets_an_x_error(const std::string& display_name) {
    // Xlib's own handlers, as in a program: the session's, which ignores
    // every error, came along with the fork.
    XSetErrorHandler(nullptr);
    Display* mover = XOpenDisplay(display_name.c_str());
    if (!mover) _exit(10);
    const Window gone = XCreateSimpleWindow(mover, DefaultRootWindow(mover), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(mover, gone);
    XSync(mover, False);
    x11_window_focused.store(true);
    raw_mouse_start(display_name.c_str(), gone, XInternAtom(mover, "RAW_MOTION_WAKE", False));
    // Moved until the reader, once connected, has queued a movement.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (movements_delivered() == 0) {
        if (Clock::now() > deadline) _exit(11);
        XTestFakeRelativeMotionEvent(mover, 3, 0, CurrentTime);
        XSync(mover, False);
        pause_ms(20);
    }
    // The failed wake-up has stopped the reader: movement from now on is not
    // read. (The error's answer comes at once; this pause only lets it
    // arrive.)
    pause_ms(300);
    const int before = movements_delivered();
    for (int i = 0; i < 10; ++i) {
        XTestFakeRelativeMotionEvent(mover, 3, 0, CurrentTime);
        XSync(mover, False);
        pause_ms(20);
    }
    pause_ms(300);
    if (movements_delivered() != before) _exit(12);
    platform_raw_mouse_stop();
    _exit(0);
}

TEST(RawMouseReader, AnXErrorOnItsConnectionStopsTheReaderAndTheProgramGoesOn) {
    XSession x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // 10: no connection; 11: no movement read; 12: the reader went on after the error.
    EXPECT_EXIT(reader_meets_an_x_error(x.name()), ::testing::ExitedWithCode(0), "");
}

// The processes whose parent is pid.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* e = readdir(proc)) {
        const pid_t candidate = pid_t(atoi(e->d_name));
        if (candidate <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(candidate) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(candidate);
    }
    closedir(proc);
    return children;
}

std::vector<int> descriptors_of(pid_t pid) {
    std::vector<int> fds;
    DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!d) return fds;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') fds.push_back(atoi(e->d_name));
    closedir(d);
    return fds;
}

std::string target_of(pid_t pid, int fd) {
    char buf[512];
    const ssize_t n =
        readlink(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : "?";
}

// Whether the two descriptors are one open file (one inherited from the
// other), not merely the same object opened twice; -1 when the kernel will
// not say.
int same_open_file(pid_t a, int fd_a, pid_t b, int fd_b) {
    const long same = syscall(SYS_kcmp, a, b, KCMP_FILE, fd_a, fd_b);
    return same < 0 ? -1 : same == 0;
}

// Whether the descriptor is closed when its process starts another program.
bool close_on_exec(pid_t pid, int fd) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            unsigned long flags = 0;
            info >> std::oct >> flags;
            return (flags & O_CLOEXEC) != 0;
        }
    }
    return false;
}

// The harness starts the program with its standard streams alone, so every
// other descriptor it holds is the runtime's (or a library's it uses).
TEST(DialogProcess, InheritsNoOpenFileOfTheProgramBeyondItsStandardStreams) {
    XSession x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ProgramProcess p(x, "error_demo");
    ASSERT_NE(find_window(x, "Unhandled Error #5", 15000), 0u) << p.stderr_text();
    const std::vector<pid_t> dialogs = children_of(p.pid());
    ASSERT_EQ(dialogs.size(), 1u) << "the dialog process";
    const pid_t dialog = dialogs[0];
    // The program has its window, its raw-mouse reader and its own
    // connections by now.
    const std::vector<int> program_fds = descriptors_of(p.pid());
    std::string inheritable;
    for (int fd : program_fds)
        if (fd > 2 && !close_on_exec(p.pid(), fd))
            inheritable += " " + std::to_string(fd) + " (" + target_of(p.pid(), fd) + ")";
    EXPECT_EQ(inheritable, "") << "descriptors of the program that a program it starts would inherit";
    std::string leaked;
    for (int fd : descriptors_of(dialog)) {
        if (fd <= 2) continue;  // the request, the answer and the program's standard error
        for (int mine : program_fds) {
            const int same = same_open_file(dialog, fd, p.pid(), mine);
            if (same < 0) GTEST_SKIP() << "the kernel does not compare open files here: " << strerror(errno);
            if (same) leaked += " " + std::to_string(fd) + " (" + target_of(dialog, fd) + ")";
        }
    }
    EXPECT_EQ(leaked, "") << "descriptors of the program open in its dialog process";
}

}  // namespace
