// The timed-event table and the timer thread that fires its events.
#pragma once

#include <atomic>
#include <cstdint>

struct TimerRecord {
    std::atomic<uint8_t> in_use{0};
    std::atomic<int32_t> handler{0};  // the program's handler number; 0 = none
    std::atomic<uint8_t> state{0};    // 0 off, 1 on, other values stopped
    std::atomic<uint8_t> fired{0};    // 1 while an event waits for dispatch
    double interval = 0.0;            // seconds between events
    double last_time = 0.0;           // seconds of the last event; 0 = not armed
};

// Sets up the table with record 0 in use and idle.
void timed_events_init();
TimerRecord* timed_event_table();
uint32_t timed_event_count();
// The table owner's pause request: 1 asks the timer thread to pause, which
// answers 2; 0 lets it run. Call timed_events_wake after each change.
extern std::atomic<int32_t> timed_events_pause_request;
// The timer thread sleeps until the next event is due: whoever changes a
// record, the pause request or stop_requested wakes it with this. Any thread.
void timed_events_wake();
// The clock_ms() reading at which the next pass will fire or arm a record;
// platform_no_deadline when no record can.
uint64_t timed_events_next_due_ms();

// One pass of the timer thread over the table at time now_s (seconds); false
// when a pause request cut it short.
bool timed_events_service(double now_s);
// The timer thread's entry: passes over the table when an event is due or it
// is woken, until stop_requested.
void timer_thread_main();
// Runs the program handler of each fired record (program thread).
void timed_events_dispatch();
// The program's handler call for a timed event; the program sets it when it
// arms any handler (the game arms none).
extern void (*program_event_handler)(int32_t handler);
