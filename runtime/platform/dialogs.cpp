// Message boxes as real desktop dialogs (SDL2), with a scripted stand-in for
// tests.
//
// SDL draws its box in a forked child. Forked from this multi-threaded process
// (the window library, the GL driver and three threads of ours busy with X),
// that child can inherit locks held mid-call and wait for ever. So the box is
// shown by a fresh copy of this executable, started for that one purpose: the
// request goes down a socket, the answer comes back up a pipe. A dialog
// process that has ended before it read the request is a refused box: the
// request is sent without the signal a write to a closed pipe raises, which
// would end the program.
//
// The box is transient for the program's window, so a window manager keeps it
// above that window. The dialog process dies with the program (and so does
// the child SDL forks in it), and the shutdown ends every open box at once.
//
// Only that dialog process loads SDL, when it starts: linked into the program,
// SDL and the sound and desktop libraries it brings would be loaded and
// relocated by every start, before the window can appear.
#include "platform.h"
#include "test_seams.h"
#include "x11_display.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* child_marker = "RUNTIME_DIALOG_CHILD=1";

std::mutex responder_mutex;
std::function<int(const DialogCall&)> responder;

// The three SDL calls the dialog process makes, found in the library it loads.
struct SdlCalls {
    decltype(&::SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&::SDL_CreateWindowFrom) create_window_from = nullptr;
    decltype(&::SDL_ShowMessageBox) show_message_box = nullptr;
};
SdlCalls sdl;

bool sdl_load() {
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    sdl.init_subsystem = reinterpret_cast<decltype(sdl.init_subsystem)>(dlsym(library, "SDL_InitSubSystem"));
    sdl.create_window_from = reinterpret_cast<decltype(sdl.create_window_from)>(dlsym(library, "SDL_CreateWindowFrom"));
    sdl.show_message_box = reinterpret_cast<decltype(sdl.show_message_box)>(dlsym(library, "SDL_ShowMessageBox"));
    return sdl.init_subsystem && sdl.create_window_from && sdl.show_message_box;
}

int show_with_sdl(SDL_Window* parent, const char* text, const char* caption, uint32_t style) {
    const bool yes_no = (style & 0xF) == MB_YESNO;
    SDL_MessageBoxButtonData buttons[2];
    int count;
    if (yes_no) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
        count = 1;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = parent;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (sdl.show_message_box(&data, &pressed) != 0) return 0;
    // Closing the box without a button counts as the Escape choice.
    if (pressed < 0) pressed = yes_no ? IDNO : IDOK;
    return pressed;
}

// The dialog process's answer, on its standard output.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The request, on the program's side: a peer that has gone is a failed send.
bool send_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool send_text(int fd, const char* text) {
    uint32_t length = uint32_t(strlen(text));
    return send_all(fd, &length, sizeof length) && send_all(fd, text, length);
}

bool read_text(int fd, std::string& text) {
    uint32_t length = 0;
    if (!read_all(fd, &length, sizeof length) || length > (1u << 24)) return false;
    text.resize(length);
    return read_all(fd, text.data(), length);
}

// Processes of the dialog process (itself, and the child SDL forks to draw
// the box) end when their parent does: a box must not outlive its program.
void die_with_parent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

// The program's window as SDL sees it, so that SDL marks the box transient
// for it (and centres it there) before the box is mapped; null when SDL's
// video cannot start or the window is gone.
SDL_Window* owner_window(uint64_t owner) {
    if (!owner) return nullptr;
    constexpr uint32_t retry_pauses_ms[] = {20, 80, 200};
    bool video = sdl.init_subsystem(SDL_INIT_VIDEO) == 0;
    for (uint32_t pause : retry_pauses_ms) {
        if (video) break;
        platform_sleep_ms(pause);
        video = sdl.init_subsystem(SDL_INIT_VIDEO) == 0;
    }
    return video ? sdl.create_window_from(reinterpret_cast<void*>(uintptr_t(owner))) : nullptr;
}

// The dialog process: reads one request from standard input, shows the box,
// writes the button number to standard output, and ends.
__attribute__((constructor)) void dialog_process_entry() {
    const char* marker = getenv("RUNTIME_DIALOG_CHILD");
    if (!marker || strcmp(marker, "1") != 0) return;
    const pid_t parent = getppid();
    die_with_parent();
    if (getppid() != parent) _exit(0);
    pthread_atfork(nullptr, nullptr, die_with_parent);
    uint32_t style = 0;
    uint64_t owner = 0;
    std::string caption, text;
    int answer = 0;
    // Without SDL there is no box: the answer 0 says it failed.
    if (read_all(0, &style, sizeof style) && read_all(0, &owner, sizeof owner) && read_text(0, caption) &&
        read_text(0, text) && sdl_load()) {
        // Our own connection, opened with retries and kept open while SDL
        // opens its own beside it.
        Display* display = platform_display_open();
        SDL_Window* over = display ? owner_window(owner) : nullptr;
        // SDL's open is a single try; a dropped one fails the box at once and
        // is simply tried again.
        constexpr uint32_t retry_pauses_ms[] = {20, 80, 200, 400};
        answer = show_with_sdl(over, text.c_str(), caption.c_str(), style);
        for (uint32_t pause : retry_pauses_ms) {
            if (answer != 0) break;
            platform_sleep_ms(pause);
            answer = show_with_sdl(over, text.c_str(), caption.c_str(), style);
        }
    }
    write_all(1, &answer, sizeof answer);
    _exit(0);
}

// Dialog processes showing a box now, and whether the shutdown has ended
// them all (then no new one starts).
struct OpenDialogs {
    std::mutex mutex;
    std::vector<pid_t> pids;
    bool ended = false;
};
OpenDialogs open_dialogs;

bool dialog_register(pid_t pid) {
    std::lock_guard<std::mutex> lock(open_dialogs.mutex);
    if (open_dialogs.ended) {
        kill(pid, SIGKILL);
        return false;
    }
    open_dialogs.pids.push_back(pid);
    return true;
}

void dialog_unregister(pid_t pid) {
    std::lock_guard<std::mutex> lock(open_dialogs.mutex);
    auto& pids = open_dialogs.pids;
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
}

bool dialogs_ended() {
    std::lock_guard<std::mutex> lock(open_dialogs.mutex);
    return open_dialogs.ended;
}

int show_in_dialog_process(uint64_t owner, const char* text, const char* caption, uint32_t style) {
    if (dialogs_ended()) return 0;
    int request[2], reply[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0) return 0;
    if (pipe2(reply, O_CLOEXEC) != 0) {
        close(request[0]);
        close(request[1]);
        return 0;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[0], 0);
    posix_spawn_file_actions_adddup2(&actions, reply[1], 1);
    // The runtime opens its own descriptors close-on-exec; those the program
    // was started with stay behind too.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "RUNTIME_DIALOG_CHILD=", 21) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(child_marker));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};

    pid_t pid = -1;
    int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(request[0]);
    close(reply[1]);
    int answer = 0;
    if (spawned == 0) {
        if (dialog_register(pid) && send_all(request[1], &style, sizeof style) &&
            send_all(request[1], &owner, sizeof owner) && send_text(request[1], caption) &&
            send_text(request[1], text)) {
            close(request[1]);
            request[1] = -1;
            if (!read_all(reply[0], &answer, sizeof answer)) answer = 0;
        }
        // Answered or ended: past this point the shutdown has nothing to end,
        // and the process number is not ours to signal once it is reaped.
        dialog_unregister(pid);
        int status;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }
    if (request[1] >= 0) close(request[1]);
    close(reply[0]);
    return answer;
}

}  // namespace

int platform_message_box(uint64_t owner, const char* text, const char* caption, uint32_t style) {
    text = text ? text : "";
    caption = caption ? caption : "";
    {
        std::lock_guard<std::mutex> lock(responder_mutex);
        if (responder) return responder(DialogCall{text, caption, style});
    }
    int answer = show_in_dialog_process(owner, text, caption, style);
    if (answer != IDOK && answer != IDYES && answer != IDNO) {
        answer = 0;
        // A box the shutdown ended was seen; it needs no second telling.
        if (dialogs_ended()) return 0;
        fprintf(stderr, "%s: %s\n", caption, text);
        fflush(stderr);
    }
    return answer;
}

void platform_test_set_dialog_responder(std::function<int(const DialogCall&)> r) {
    std::lock_guard<std::mutex> lock(responder_mutex);
    responder = std::move(r);
}

void platform_dialogs_end() {
    std::lock_guard<std::mutex> lock(open_dialogs.mutex);
    open_dialogs.ended = true;
    // The box's own process goes with it: it was told to die with its parent.
    for (pid_t pid : open_dialogs.pids) kill(pid, SIGKILL);
}
