// Timed events: the timer thread arms and fires them, the program thread's
// event dispatch runs their handlers.
#include "timed_events.h"

#include "flags.h"
#include "machine.h"
#include "runtime/platform/platform.h"

#include <algorithm>
#include <cmath>

std::atomic<int32_t> timed_events_pause_request{0};
void (*program_event_handler)(int32_t) = nullptr;

namespace {
// One record is all the program can have; the table never grows.
constexpr uint32_t table_count = 1;
TimerRecord table[table_count];
// Bumped by every change the sleeping timer thread must look at.
std::atomic<uint32_t> timer_wake{0};

bool record_may_fire(const TimerRecord& r) { return r.in_use && r.handler != 0 && r.state != 0 && r.fired == 0; }
bool record_due(const TimerRecord& r, double now_s) { return now_s - r.last_time > r.interval; }
}  // namespace

void timed_events_wake() {
    timer_wake.fetch_add(1, std::memory_order_release);
    platform_word_wake(timer_wake);
}

void timed_events_init() {
    for (TimerRecord& r : table) {
        r.in_use = 0;
        r.handler = 0;
        r.state = 0;
        r.fired = 0;
        r.interval = 0.0;
        r.last_time = 0.0;
    }
    table[0].in_use = 1;
}

TimerRecord* timed_event_table() { return table; }
uint32_t timed_event_count() { return table_count; }

bool timed_events_service(double now_s) {
    for (uint32_t i = 0; i < table_count; ++i) {
        TimerRecord& r = table[i];
        if (record_may_fire(r) && record_due(r, now_s)) {
            if (r.last_time == 0.0) {
                r.last_time = now_s;  // arming: no event yet
            } else {
                r.last_time += r.interval;
                // More than one interval behind: start counting from now.
                if (std::fabs(now_s - r.last_time) >= r.interval) r.last_time = now_s;
                r.fired.store(1, std::memory_order_release);
                event_flag_raise();
            }
        }
        if (timed_events_pause_request.load() == 1) return false;
    }
    return true;
}

uint64_t timed_events_next_due_ms() {
    uint64_t next = platform_no_deadline;
    for (uint32_t i = 0; i < table_count; ++i) {
        const TimerRecord& r = table[i];
        if (!record_may_fire(r)) continue;
        const double due_s = r.last_time + r.interval;
        if (!(due_s < 1e9)) continue;  // never (not a number) or decades away
        // The first clock reading at which the pass fires, by the pass's own
        // comparison, so rounding cannot leave the thread a millisecond early.
        uint64_t ms = due_s > 0 ? uint64_t(due_s * 1000.0) : 0;
        for (int step = 0; step < 4 && !record_due(r, double(ms) * 0.001); ++step) ++ms;
        next = std::min(next, ms);
    }
    return next;
}

void timer_thread_main() {
    for (;;) {
        const uint32_t seen = timer_wake.load(std::memory_order_acquire);
        if (runtime_flags.stop_requested.load()) break;
        int32_t expected = 1;
        timed_events_pause_request.compare_exchange_strong(expected, 2);
        uint64_t deadline = platform_no_deadline;  // paused, or nothing armed
        if (timed_events_pause_request.load() == 0) {
            const uint64_t now = clock_ms();
            // A pause request in the middle of a pass answers at once.
            if (!timed_events_service(double(now) * 0.001)) continue;
            deadline = std::max(timed_events_next_due_ms(), now + 1);
        }
        // Sleeps until the next event is due or something changes: a record,
        // the pause request, the stop request.
        platform_word_wait(timer_wake, seen, deadline);
    }
    runtime_flags.threads_ended.fetch_or(2);
}

void timed_events_dispatch() {
    for (uint32_t i = 0; i < table_count; ++i) {
        TimerRecord& r = table[i];
        if (r.in_use && r.handler != 0 && r.state == 1 && r.fired.load(std::memory_order_acquire) == 1) {
            r.fired = 2;
            if (program_event_handler) program_event_handler(r.handler);
            r.fired = 0;
            timed_events_wake();  // the record may fire again
            key_activity_raise();
        }
    }
}
