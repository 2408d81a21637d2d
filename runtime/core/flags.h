// The shared words through which the four threads co-ordinate. Each has one
// clearing party (or only ever goes from 0 to non-zero), so no lock guards
// them; they are atomics so every thread sees whole, current values.
#pragma once

#include <atomic>
#include <cstdint>

struct RuntimeFlags {
    // Process life (start-up, shutdown).
    std::atomic<uint8_t> exit_requested{0};    // the process is to end
    std::atomic<uint32_t> close_requested{0};  // bit 0: the window's close button
    std::atomic<uint8_t> stop_requested{0};    // every worker thread must stop
    std::atomic<uint32_t> threads_ended{0};    // bit 1 program parked, bit 2 timer ended
    std::atomic<uint32_t> threads_started{0};
    std::atomic<uint32_t> window_created{0};
    std::atomic<uint64_t> window_handle{0};  // X window id; 0 until the window exists

    // The statement frame's events.
    std::atomic<int32_t> event_flag{0};  // run event_check after this statement
    std::atomic<int32_t> retry_flag{0};
    std::atomic<int32_t> retry_request{0};
    std::atomic<uint8_t> pause_flags{0};  // bit 0 while paused; pause_held_by_window below
    std::atomic<int32_t> events_suppressed{0};
    std::atomic<int32_t> key_activity{0};  // ends a wait for a key

    // A program-thread wait sleeps on this count instead of polling; raising
    // the event flag or the key activity bumps it (and wakes a waiter).
    std::atomic<uint32_t> program_wake{0};
    std::atomic<uint32_t> program_waiting{0};  // a wait may be asleep on program_wake
    // Bumped by the program thread before each sleep of a wait and when the
    // wait ends, after any drawing it did: while program_waiting holds and
    // this has not moved, the program has drawn nothing.
    std::atomic<uint32_t> program_sleeps{0};
};

// The pause bit of the person's pause_when setting: the program held while
// its window is minimised or unfocused, beside bit 0 of the Pause key.
constexpr uint8_t pause_held_by_window = 2;

extern RuntimeFlags runtime_flags;

// Any thread: wakes a program-thread wait to look at the flags again.
void program_thread_wake();

// Any thread may raise the event flag; only the program thread clears it.
inline void event_flag_raise() {
    runtime_flags.event_flag.store(1, std::memory_order_release);
    program_thread_wake();
}

// The program thread, in a wait that ends when the process is ending:
// whether it is. The stopping thread raises the event flag only after it has
// asked for the stop, so a wait that sees the stop raises the flag itself:
// the statement that waited then ends in the event check that parks the
// thread, and the statements after it never run.
inline bool program_stop_seen() {
    if (runtime_flags.stop_requested.load() == 0) return false;
    event_flag_raise();
    return true;
}

// Any thread: a key was pressed (or a trapped event ran); ends a running wait.
// A flag that is already up needs no raising: a wait clears it before it
// looks and sleeps, so any wait that began has seen it, and a press that
// comes before that clear is lost by design. A held key's repeats, and every
// key of a program that never waits, then cost no wake-up.
inline void key_activity_raise() {
    if (runtime_flags.key_activity.load(std::memory_order_relaxed) != 0) return;
    runtime_flags.key_activity.store(1, std::memory_order_release);
    program_thread_wake();
}

// The program thread's side: take the count before looking at the flags,
// then sleep until it moves or the deadline (a platform_clock_ms() reading)
// passes; a raise in between makes the sleep return at once.
uint32_t program_wait_begin();
void program_wait(uint32_t seen, uint64_t deadline_ms);
void program_wait_end();
