#include "game_fixture.h"

#include "runtime/core/machine.h"
#include "runtime/core/program.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/text/command_line.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t ticks_per_day = 1572480;  // 86400 s at 18.2 ticks a second

// For each of the 65536 seeds the clock can give the generator, a clock
// reading (ms, with the time base at 0) that gives it; -1 where none does.
// Found with the runtime's own clock and seeding.
const std::vector<int64_t>& clock_for_seed() {
    static const std::vector<int64_t> table = [] {
        std::vector<int64_t> t(65536, -1);
        clock_ms_at_start = 0;
        day_ms_at_start = 0;
        for (uint32_t tick = 0; tick < ticks_per_day; ++tick) {
            const int64_t ms = std::llround(tick * 1000 / 18.2);
            platform_test_set_clock_ms(uint64_t(ms));
            random_seed(clock_seconds(0, false), 1);
            const uint32_t seed = (random_state_get() >> 8) & 0xFFFF;
            if (t[seed] < 0) t[seed] = ms;
        }
        platform_test_clear_clock();
        random_state_reset();
        return t;
    }();
    return table;
}

// The generator's next number after seeding with seed over the low byte.
float next_after_seed(uint32_t seed, uint32_t low) {
    const uint32_t state = ((seed << 8 | low) * 16598013u + 12820163u) & 0xFFFFFF;
    return float(state) / 16777216.0f;
}

}  // namespace

uint64_t DrawChooser::reading() {
    Wanted w{0, 0};
    if (!wanted_.empty()) {
        w = wanted_.front();
        wanted_.pop_front();
    }
    // Seeding keeps the generator's low byte.
    const uint32_t low = random_state_get() & 255;
    const std::vector<int64_t>& clock = clock_for_seed();
    for (uint32_t seed = 0; seed < 65536; ++seed) {
        if (clock[seed] < 0) continue;
        const float r = next_after_seed(seed, low);
        const bool fits = w.n == 0 ? r >= 0.9f && r < 0.91f : std::floor(r * float(w.n)) == float(w.value);
        if (fits) return uint64_t(clock[seed]);
    }
    ADD_FAILURE() << "no clock reading draws " << w.value << " of " << w.n;
    return 0;
}

void key_put(char character) {
    // Set-1 scan codes of the digit keys; the game looks only at the character.
    uint8_t code = 0;
    if (character >= '1' && character <= '9') code = uint8_t(character - '0' + 1);
    if (character == '0') code = 0x0B;
    keyboard_ring_append(uint8_t(character), code);
}

void text_set(RtString* variable, const char* text) {
    string_assign(variable, string_literal(text, int32_t(strlen(text))));
}

std::string text_of(const RtString* s) { return std::string(s->data, size_t(s->length)); }

void GameSimulation::SetUp() {
    CoreTest::SetUp();
    draws = DrawChooser{};
    one_pass_input = true;
    clock_for_seed();
    screen_from_zero();
    string_storage_init();
    // The game's variables come from the store's first block, made once.
    if (!variable_store().block_start) variable_store_init();
    keyboard_ring_reset();
    random_state_reset();
    command_line = string_empty_permanent();
    clock_ms_at_start = 0;
    day_ms_at_start = 0;
    game_state_forget();
    platform_test_set_clock_source([this] { return draws.reading(); });
}

void GameSimulation::TearDown() {
    game_test_set_frame_hook({});
    CoreTest::TearDown();
}

void GameSimulation::play(const std::function<bool(int, GameState&)>& script) {
    int frame = 0;
    game_test_set_frame_hook([&](GameState& state) {
        if (script(++frame, state)) return true;
        if (one_pass_input) state.input.poll_count = 19999;
        return false;
    });
    std::atomic<bool> ended{false};
    std::thread program([&] {
        v3900_program();
        ended = true;
    });
    // A person at the keyboard: the waits for a key end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!ended) {
        key_activity_raise();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::chrono::steady_clock::now() > deadline) {
            // The program thread cannot be taken back; nothing else can run.
            fprintf(stderr, "the game did not stop within 3 minutes (frame %d)\n", frame);
            std::abort();
        }
    }
    program.join();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text;
}

void drifters_park(GameState& state) {
    for (int i = 0; i < 3; ++i) state.drifters[i] = Drifter{1, -4000, 3000.0f + 100 * i};
}

uint8_t screen_pixel(int x, int y) {
    const ImageRecord& r = *image_destination();
    return r.pixels[size_t(y) * r.width + x];
}
