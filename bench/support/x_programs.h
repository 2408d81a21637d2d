// Programs in a window on a private Xvfb, for the benchmarks that time or
// weigh whole processes: the server, the programs beside this benchmark, and
// their start and end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// build/programs, beside build/bench where the benchmark runs from.
inline std::string programs_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    std::string exe(path);
    const std::string bench_dir = exe.substr(0, exe.rfind('/'));
    return bench_dir.substr(0, bench_dir.rfind('/')) + "/programs";
}

// Starts Xvfb on a free display; returns its pid and the display name once
// the server accepts connections, or -1.
inline pid_t start_xvfb(std::string& display, const char* screen = "1280x1024x24") {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    display = ":" + number;
    return number.empty() ? -1 : pid;
}

// Starts the executable at path on the display, its output discarded, with
// an argument and an environment variable ("NAME=value") when given. No
// settings file of the person's reaches it.
inline pid_t start_program(const std::string& path, const std::string& display, const char* argument = nullptr,
                           const char* variable = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
        if (variable) putenv(const_cast<char*>(variable));
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(path.c_str(), path.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

inline void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}
