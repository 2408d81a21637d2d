// The emulated machine every layer shares: its clock, the time base the clock
// is read against, and its conventional memory.
#pragma once

#include <cstdint>

// Milliseconds since the process started; any thread.
uint64_t clock_ms();

// The time base: the clock_ms() reading at which a calendar second began
// (modulo 2^32) and that second's milliseconds from local midnight.
extern uint32_t clock_ms_at_start;
extern uint32_t day_ms_at_start;
// Sets the time base as start-up does, from one reading of the clocks: the
// second under way, not the next one, so nothing waits for a boundary.
void time_base_init();
// The time base for a calendar second that began at clock_ms() reading
// began_clock_ms.
void time_base_set(int64_t calendar_seconds, int64_t began_clock_ms);

// The emulated conventional memory, zero-filled at start-up.
constexpr uint32_t emulated_memory_size = 1114099;
// Inline: the key path reads it with every press.
extern uint8_t* memory_image;
inline uint8_t* emulated_memory() { return memory_image; }
void emulated_memory_clear();
