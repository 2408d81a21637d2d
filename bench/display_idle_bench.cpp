// What an unchanged screen costs: the test card runs in a window on a private
// Xvfb, and its whole process's CPU time over 10 s is read from /proc, as a
// percentage of one core, with the window thread's share beside it (the
// rest is the main-loop thread's 16 ms heartbeat; the program thread's wait,
// the window thread and the timer thread sleep until something happens).
#include "support/x_programs.h"

#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Nanoseconds a thread has run (the scheduler's own count, not the 10 ms
// ticks of /proc/PID/stat, which an idle process rarely meets); -1 when gone.
int64_t thread_cpu_ns(const std::string& task_dir) {
    std::ifstream f(task_dir + "/schedstat");
    int64_t ns = -1;
    f >> ns;
    return f ? ns : -1;
}

// The same summed over every thread of the process.
int64_t process_cpu_ns(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    int64_t sum = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') sum += std::max<int64_t>(0, thread_cpu_ns(tasks + "/" + entry->d_name));
    closedir(dir);
    return sum;
}

bool still_running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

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
    const std::string window_thread = "/proc/" + std::to_string(card) + "/task/" + std::to_string(card);
    double percent = 0, window_percent = 0;
    for (auto _ : state) {
        const int64_t before = process_cpu_ns(card), window_before = thread_cpu_ns(window_thread);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        percent = 100.0 * double(process_cpu_ns(card) - before) * 1e-9 / seconds;
        window_percent = 100.0 * double(thread_cpu_ns(window_thread) - window_before) * 1e-9 / seconds;
    }
    // A card that failed to open its window would idle at a perfect 0 %.
    if (!still_running(card)) state.SkipWithError("the test card did not run");
    state.counters["cpu_percent_of_one_core"] = percent;
    state.counters["window_thread_percent"] = window_percent;
    stop(card);
    stop(server);
}
BENCHMARK(BM_TestCardIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
