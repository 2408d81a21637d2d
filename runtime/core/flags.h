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
    // The program thread waits for the answer to an error's box: shutdown
    // counts it as parked, since it cannot park before a person answers.
    std::atomic<uint32_t> program_in_dialog{0};
    std::atomic<uint32_t> threads_started{0};
    std::atomic<uint32_t> window_created{0};
    std::atomic<uint64_t> window_handle{0};  // X window id; 0 until the window exists

    // The statement frame's events.
    std::atomic<int32_t> event_flag{0};  // run event_check after this statement
    std::atomic<int32_t> retry_flag{0};
    std::atomic<int32_t> retry_request{0};
    std::atomic<uint8_t> pause_flags{0};  // bit 0 while paused
    std::atomic<int32_t> events_suppressed{0};
    std::atomic<int32_t> key_activity{0};  // ends a wait for a key
};

extern RuntimeFlags runtime_flags;

// Any thread may raise the event flag; only the program thread clears it.
inline void event_flag_raise() { runtime_flags.event_flag.store(1, std::memory_order_release); }
