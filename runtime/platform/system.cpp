// Threads, time, the mutex, paths and process control on Linux.
#include "platform.h"
#include "test_seams.h"

#include <limits.h>
#include <sched.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace {

uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Taken when the library is loaded, so clock readings count from process start.
const uint64_t process_start_ms = monotonic_ms();

std::atomic<bool> test_clock_set{false};
std::atomic<uint64_t> test_clock_value{0};
// Set only while no other thread reads the clock (before test_clock_set).
std::function<uint64_t()> test_clock_source;

}  // namespace

struct PlatformMutex {
    std::mutex m;
};

void platform_thread_start(void (*fn)()) {
    // Linux threads inherit the normal scheduling class; nothing to raise.
    std::thread(fn).detach();
}

void platform_sleep_ms(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

uint64_t platform_clock_ms() {
    if (test_clock_set.load(std::memory_order_acquire))
        return test_clock_source ? test_clock_source() : test_clock_value.load(std::memory_order_relaxed);
    return monotonic_ms() - process_start_ms;
}

int64_t platform_calendar_seconds() {
    time_t t = time(nullptr);
    return t == time_t(-1) ? -1 : int64_t(t);
}

int64_t platform_local_day_ms(int64_t calendar_seconds) {
    time_t t = time_t(calendar_seconds);
    tm local{};
    if (!localtime_r(&t, &local)) return -1;
    return (int64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 1000;
}

PlatformMutex* platform_mutex_new() { return new (std::nothrow) PlatformMutex; }
void platform_mutex_lock(PlatformMutex* m) { m->m.lock(); }
void platform_mutex_unlock(PlatformMutex* m) { m->m.unlock(); }

std::string platform_executable_path() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return {};
    return std::string(buf, size_t(n));
}

uint32_t platform_current_directory(char* buf, uint32_t size) {
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return 0;
    size_t len = strlen(cwd);
    uint32_t result;
    if (buf == nullptr || len + 1 > size) {
        result = uint32_t(len + 1);
    } else {
        memcpy(buf, cwd, len + 1);
        result = uint32_t(len);
    }
    free(cwd);
    return result;
}

int platform_change_directory(const char* path) { return chdir(path); }

void platform_fpu_extended_precision() {
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw = fpu_control_t((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(cw);
#endif
}

void platform_on_arithmetic_fault(void (*handler)(int)) { signal(SIGFPE, handler); }

namespace {
void exit_guard(int status, void*) {
    // Other threads keep running while exit() works through the handlers; the
    // window library's own handler and the static destructors would race them.
    // Flush what the program printed and leave at once with the same status.
    fflush(nullptr);
    _exit(status);
}
}  // namespace

void platform_exit_guard_install() { on_exit(exit_guard, nullptr); }

void platform_exit(int code) {
    // Straight out, without the exit handlers: the GL driver registers its own
    // clean-up when the window is made, after any guard of ours, and it would
    // free what the window thread is still drawing with.
    fflush(nullptr);
    _exit(code);
}

void platform_test_set_clock_ms(uint64_t ms) {
    // Readers on other threads keep seeing a set clock while only its value changes.
    if (test_clock_source) {
        test_clock_set.store(false, std::memory_order_release);
        test_clock_source = nullptr;
    }
    test_clock_value.store(ms, std::memory_order_relaxed);
    test_clock_set.store(true, std::memory_order_release);
}

void platform_test_set_clock_source(std::function<uint64_t()> source) {
    test_clock_set.store(false, std::memory_order_release);
    test_clock_source = std::move(source);
    test_clock_set.store(true, std::memory_order_release);
}

void platform_test_clear_clock() {
    test_clock_set.store(false, std::memory_order_release);
    test_clock_source = nullptr;
}
