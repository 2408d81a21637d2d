// The emulated machine's clock and memory, built by start-up and read by
// every layer.
#include "machine.h"

#include "error.h"
#include "runtime/platform/platform.h"

#include <cstdlib>
#include <cstring>

uint32_t clock_ms_at_start = 0;
uint32_t day_ms_at_start = 0;
uint8_t* memory_image = nullptr;

uint64_t clock_ms() { return platform_clock_ms(); }

void emulated_memory_clear() {
    if (!memory_image) {
        memory_image = static_cast<uint8_t*>(calloc(1, emulated_memory_size));
        if (!memory_image) error_raise(503);
        return;
    }
    memset(memory_image, 0, emulated_memory_size);
}

void time_base_set(int64_t calendar_seconds, int64_t began_clock_ms) {
    // Kept modulo 2^32 like every reading taken from it: a second that began
    // before the process did gives a base that wraps, and the unsigned
    // differences of the clock and the tick count still come out right.
    clock_ms_at_start = uint32_t(began_clock_ms);
    int64_t day_ms = platform_local_day_ms(calendar_seconds);
    day_ms_at_start = day_ms < 0 ? 0 : uint32_t(day_ms);
}

void time_base_init() {
    const PlatformCalendarSecond now = platform_calendar_second_now();
    // An unreadable calendar counts from calendar time 0.
    time_base_set(now.seconds == -1 ? 0 : now.seconds, now.began_clock_ms);
}
