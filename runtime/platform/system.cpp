// Threads, time, the mutex, paths and process control on Linux.
#include "platform.h"
#include "test_seams.h"

#include <limits.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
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

int64_t nanoseconds(const timespec& ts) { return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec; }

uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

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

PlatformCalendarSecond platform_calendar_second_now() {
    timespec before{}, calendar{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const int failed = clock_gettime(CLOCK_REALTIME, &calendar);
    clock_gettime(CLOCK_MONOTONIC, &after);
    if (failed) return {-1, int64_t(platform_clock_ms())};
    const int64_t into_second_ns = calendar.tv_nsec;
    if (test_clock_set.load(std::memory_order_acquire))
        return {int64_t(calendar.tv_sec), int64_t(test_clock_value.load()) - into_second_ns / 1000000};
    // The calendar reading lies between the two monotonic ones; their middle
    // is off by at most half a system call.
    const int64_t monotonic_ns = (nanoseconds(before) + nanoseconds(after)) / 2;
    const int64_t began_ms = floor_div(monotonic_ns - into_second_ns, 1000000);
    return {int64_t(calendar.tv_sec), began_ms - int64_t(process_start_ms)};
}

void platform_word_wait(std::atomic<uint32_t>& word, uint32_t expected, uint64_t deadline_ms) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the kernel waits on the plain word");
    timespec until{};
    timespec* timeout = nullptr;
    // Deadlines decades away are as good as none, and would overflow below.
    if (deadline_ms < (uint64_t(1) << 40)) {
        int64_t until_ns;
        if (test_clock_set.load(std::memory_order_acquire)) {
            // A test may move its clock at any moment: look again after a
            // real millisecond (callers loop until their deadline). Its
            // clock is not read here, so no reading is taken from a test
            // that scripts each one.
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            until_ns = nanoseconds(ts) + 1000000;
        } else {
            until_ns = int64_t(process_start_ms + deadline_ms) * 1000000;
        }
        until.tv_sec = time_t(until_ns / 1000000000);
        until.tv_nsec = long(until_ns % 1000000000);
        timeout = &until;
    }
    // The bitset form takes an absolute monotonic deadline, so a wake-up
    // that comes early and waits again does not stretch the total.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected, timeout, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

void platform_word_wake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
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
