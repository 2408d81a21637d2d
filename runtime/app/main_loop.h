// The main-loop thread: the runtime's 16 ms heartbeat.
#pragma once

#include <atomic>
#include <cstdint>

// The emulated display-status port's flags. The count of cycles on which a
// frame was due, frame_tick, is a shared word of runtime/core/display_words.h.
extern std::atomic<int32_t> retrace_in_progress;
extern std::atomic<int32_t> retrace_seen;

void main_loop_thread_main();
// One cycle; parity is the thread's own bit. Returns only when the process
// goes on.
void main_loop_cycle(uint32_t& parity);
// Writes the clock tick count (18.2 per second since local midnight) to the
// emulated memory at hex 46C.
void tick_count_update();
