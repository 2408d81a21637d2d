// Timed events: the timer thread arms and fires them, the program thread's
// event dispatch runs their handlers.
#include "timed_events.h"

#include "flags.h"
#include "runtime.h"
#include "runtime/platform/platform.h"

#include <cmath>

std::atomic<int32_t> timed_events_pause_request{0};
void (*program_event_handler)(int32_t) = nullptr;

namespace {
// One record is all the program can have; the table never grows.
constexpr uint32_t table_count = 1;
TimerRecord table[table_count];
}  // namespace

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
        if (r.in_use && r.handler != 0 && r.state != 0 && r.fired == 0 && now_s - r.last_time > r.interval) {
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

void timer_thread_main() {
    while (!runtime_flags.stop_requested.load()) {
        int32_t expected = 1;
        timed_events_pause_request.compare_exchange_strong(expected, 2);
        // A pause request in the middle of a pass answers at once, without a sleep.
        if (timed_events_pause_request.load() == 0 && !timed_events_service(double(clock_ms()) * 0.001)) continue;
        platform_sleep_ms(1);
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
            runtime_flags.key_activity.store(1);
        }
    }
}
