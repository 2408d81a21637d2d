// What an unchanged screen costs: the test card runs in a window on a private
// Xvfb, and its whole process's CPU time over 10 s is read from /proc, as a
// percentage of one core, with the window thread's share beside it (the
// rest is the main-loop, timer and program threads polling).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// utime + stime of a process or thread, in clock ticks.
long cpu_ticks(const std::string& stat_path) {
    std::ifstream f(stat_path);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

std::string programs_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    std::string exe(path);
    const size_t slash = exe.rfind('/');
    const std::string bench_dir = exe.substr(0, slash);
    return bench_dir.substr(0, bench_dir.rfind('/')) + "/programs";
}

pid_t start_xvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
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

pid_t start_program(const std::string& path, const std::string& display) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}

void BM_TestCardIdleCpu(benchmark::State& state) {
    std::string display;
    const pid_t server = start_xvfb(display);
    if (server < 0) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const pid_t card = start_program(programs_dir() + "/testcard", display);
    // Start-up, the mode change and the window's snap are over well before this.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string stat = "/proc/" + std::to_string(card) + "/stat";
    const std::string window_thread = "/proc/" + std::to_string(card) + "/task/" + std::to_string(card) + "/stat";
    const double hz = double(sysconf(_SC_CLK_TCK));
    double percent = 0, window_percent = 0;
    for (auto _ : state) {
        const long before = cpu_ticks(stat), window_before = cpu_ticks(window_thread);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * double(cpu_ticks(stat) - before) / hz / seconds;
        window_percent = 100.0 * double(cpu_ticks(window_thread) - window_before) / hz / seconds;
    }
    if (cpu_ticks(stat) < 0) state.SkipWithError("the test card did not run");
    state.counters["cpu_percent_of_one_core"] = percent;
    state.counters["window_thread_percent"] = window_percent;
    stop(card);
    stop(server);
}
BENCHMARK(BM_TestCardIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
