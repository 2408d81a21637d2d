// The game's frame, each figure next to its baseline from the same run:
// - one game frame (the play phase, its 20000 key reads included) against
//   20000 bare sched_yield calls, the cost the key reads cannot avoid;
// - the frame's logic and drawing (the input loop cut to one pass, so one key
//   read) against one frame_produce of the screen the game left.
//
// The game runs in-process on a thread of its own, stopped at its play-phase
// label between frames; each frame is timed on that thread, from leaving the
// label to reaching it again. All three drifters are kept active, so every
// frame runs the play phase alone, and every object is on the screen.
#include "game/game.h"
#include "runtime/core/flags.h"
#include "runtime/core/program.h"
#include "runtime/core/runtime.h"
#include "runtime/core/startup_steps.h"
#include "runtime/display/frames.h"
#include "runtime/display/producer_state.h"
#include "runtime/display/renderer.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/screen/image.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int key_reads_per_frame = 20000;

void runtime_from_zero() {
    screen_from_zero();
    string_storage_init();
    if (!variable_store().block_start) variable_store_init();
    keyboard_ring_reset();
    command_line = string_empty_permanent();
    frame_slots_reset();
    hardware_lists_create();
    game_state_forget();
}

// The game on its thread, one frame at a time.
class SteppedGame {
public:
    explicit SteppedGame(bool one_pass_input) : one_pass_(one_pass_input) {
        runtime_from_zero();
        game_test_set_frame_hook([this](GameState& s) { return at_label(s); });
        thread_ = std::thread(v3900_program);
        // The title waits for a key.
        std::unique_lock<std::mutex> lock(mutex_);
        while (!waiting_) {
            runtime_flags.key_activity = 1;
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    ~SteppedGame() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        game_test_set_frame_hook({});
    }
    // Runs one frame; its length in seconds.
    double frame() {
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = false;
        go_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return waiting_; });
        return std::chrono::duration<double>(reached_ - left_).count();
    }

private:
    bool at_label(GameState& s) {
        const Clock::time_point now = Clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = now;
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return go_ || stop_; });
        go_ = false;
        if (stop_) return true;
        busy_scene(s);
        if (one_pass_) s.input.poll_count = key_reads_per_frame - 1;
        left_ = Clock::now();
        return false;
    }
    // Every object of the game on the screen, set again before each frame so
    // that every frame does the same work and nothing ever ends the game.
    static void busy_scene(GameState& s) {
        for (int i = 0; i < 3; ++i) s.drifters[i] = Drifter{1, 100.0f * (i + 1), 50.0f + 100 * i};
        s.hostile = HostileShip{1, 1, 128, s.hostile.material, 36, 3, 1};
        if (s.hostile.material->length == 0) {
            RtString steel = constant_text("steel");
            string_assign(s.hostile.material, &steel);
        }
        s.hostile_shot = Shot{1, 300, 131, 1};
        s.player_shot = Shot{1, 400, 60, 1};
        s.player.y = 128;
    }

    const bool one_pass_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false, go_ = false, stop_ = false;
    Clock::time_point left_, reached_;
    std::thread thread_;
};

void BM_SchedYield20000(benchmark::State& state) {
    for (auto _ : state)
        for (int i = 0; i < key_reads_per_frame; ++i) sched_yield();
}
BENCHMARK(BM_SchedYield20000)->Unit(benchmark::kMillisecond);

void BM_GameFrame(benchmark::State& state) {
    SteppedGame game(false);
    for (auto _ : state) state.SetIterationTime(game.frame());
}
BENCHMARK(BM_GameFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frame with its input loop cut to one pass: steps 7 to 12 and one key read.
void BM_GameFrameLogicAndDrawing(benchmark::State& state) {
    SteppedGame game(true);
    for (auto _ : state) state.SetIterationTime(game.frame());
}
BENCHMARK(BM_GameFrameLogicAndDrawing)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One frame produced from the screen a game frame left, changed each time
// (its last pixel) so that the whole screen is compared and converted.
void BM_FrameProduceOfTheGameScreen(benchmark::State& state) {
    SteppedGame game(true);
    game.frame();
    uint8_t* last = image_display()->pixels + 640 * 350 - 1;
    int32_t displayed = -1;
    for (auto _ : state) {
        *last ^= 1;
        frame_produce();
        frame_render_select(displayed);
    }
}
BENCHMARK(BM_FrameProduceOfTheGameScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
