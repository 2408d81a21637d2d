// The 24-bit random generator, the time-of-day clock on the emulated timer's
// 18.2 ticks a second, and waits that keep the program responsive: a wait
// sleeps until its time is up or something raises the event flag or a key,
// and runs the event check then, so a pause, an error dialog or a stop
// request is honoured while it waits.
#include "random_clock.h"

#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/core/program.h"
#include "runtime/platform/platform.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t start_seed = 327680;
// Waits this long or longer have no deadline (it is millions of years away,
// and below it every deadline fits the clock's 64-bit count).
constexpr double endless_ms = 0x1p62;

struct RandomState {
    uint32_t state = start_seed;
} generator;

SeedAsker seed_asker = nullptr;

uint32_t upper_word(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return uint32_t(bits >> 32);
}

}  // namespace

uint32_t random_state_get() { return generator.state; }
void random_state_reset() { generator.state = start_seed; }

double clock_seconds(double accuracy, bool accuracy_given) {
    if (error_pending()) return 0;
    const uint32_t ms = (uint32_t(clock_ms()) - clock_ms_at_start + day_ms_at_start) % 86400000u;
    const double seconds = ms / 1000.0;
    double per_second = 18.2;
    if (accuracy_given) {
        if (!(accuracy > 0)) {
            error_raise(5);
            return 0;
        }
        per_second = 1 / accuracy;
    }
    const double result = double(round_to_int64(seconds * per_second)) / per_second;
    return accuracy_given ? result : double(float(result));
}

void random_seed(double value, int32_t mode) {
    if (error_pending()) return;
    uint32_t low_bits = generator.state & 255;
    uint32_t seed;
    if (mode == 1 || mode == 3) {
        const uint32_t h = upper_word(value);
        seed = (h ^ (h >> 16)) & 65535;
        if (mode == 3) low_bits = start_seed & 255;
    } else {
        // Without a screen to ask on there is no one to answer.
        if (!seed_asker) return;
        const int32_t typed = seed_asker();
        if (error_pending()) return;
        random_seed_integer(typed);
        return;
    }
    generator.state = seed << 8 | low_bits;
}

void random_seed_asker_set(SeedAsker asker) { seed_asker = asker; }

void random_seed_integer(int32_t value) {
    if (error_pending()) return;
    generator.state = (uint32_t(value) & 65535) << 8 | (generator.state & 255);
}

float random_next(float x, bool x_given) {
    if (error_pending()) return 0;
    if (!x_given) x = 1;
    if (x != 0) {
        if (x < 0) {
            uint32_t b;
            memcpy(&b, &x, sizeof b);
            generator.state = (b & 0xFFFFFF) + (b >> 24);
        }
        generator.state = (generator.state * 16598013u + 12820163u) & 0xFFFFFF;
    }
    return float(generator.state) / 16777216.0f;
}

void wait_seconds(double seconds, bool seconds_given) {
    if (error_pending()) return;
    runtime_flags.key_activity.store(0);
    const uint64_t start = seconds_given ? clock_ms() : 0;
    const double target_ms = seconds * 1000;
    for (;;) {
        const uint32_t seen = program_wait_begin();
        event_check(0, 0, nullptr);
        if (runtime_flags.key_activity.load() != 0 || program_stop_seen()) break;
        // Not a number waits for a key like no time at all, and so does a
        // time no deadline can hold (infinity, or beyond the millisecond
        // count): a deadline cut down to fit would pass at once and turn
        // the wait into a spin.
        if (!(target_ms > 0) || target_ms >= endless_ms) {
            program_wait(seen, platform_no_deadline);
            continue;
        }
        const uint64_t now = clock_ms();
        if (now < start) break;
        const double elapsed = double(now - start);
        if (elapsed >= target_ms) break;
        const double remaining = std::trunc(target_ms - elapsed);
        if (remaining < 10) {
            platform_sleep_ms(remaining < 1 ? 1 : uint32_t(remaining));
            break;
        }
        // Until the last short stretch, which is slept out whole.
        program_wait(seen, now + uint64_t(remaining) - 9);
    }
    program_wait_end();
}

int64_t round_to_int64(double x) {
    if (x > 9223372036854775807.0) return int64_t(uint64_t(std::llrint(x - 9223372036854775808.0)) | (1ull << 63));
    return std::llrint(x);
}
