// The game's frame, each figure next to its baseline from the same run:
// - one game frame (the play phase, its 20000 key reads included) against
//   20000 bare sched_yield calls, the cost the key reads cannot avoid, run by
//   turns;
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
#include "runtime/display/frames.h"
#include "runtime/display/hardware.h"
#include "runtime/display/producer_state.h"
#include "runtime/display/renderer.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/input/window_input.h"
#include "runtime/screen/image.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int key_reads_per_frame = 20000;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void yields() {
    for (int i = 0; i < key_reads_per_frame; ++i) sched_yield();
}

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
        // The title waits for a key, asleep until a key press wakes it: one
        // is typed as the window's key events type it, again until the game
        // has left the title (a press before its wait begins is not seen).
        std::unique_lock<std::mutex> lock(mutex_);
        while (!waiting_) {
            lock.unlock();
            key_press(' ');
            key_release(' ');
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(2));
        }
        // The spaces the game has not read would be its first frames' keys.
        keyboard_ring_reset();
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
    // The processor time the program thread spent in the last frame, in seconds.
    double frame_cpu() const { return cpu_reached_ - cpu_left_; }

private:
    bool at_label(GameState& s) {
        const Clock::time_point now = Clock::now();
        const double cpu_now = thread_cpu_seconds();
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = now;
        cpu_reached_ = cpu_now;
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return go_ || stop_; });
        go_ = false;
        if (stop_) return true;
        busy_scene(s);
        if (one_pass_) s.input.poll_count = key_reads_per_frame - 1;
        cpu_left_ = thread_cpu_seconds();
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
    double cpu_left_ = 0, cpu_reached_ = 0;
    std::thread thread_;
};

// A game frame and 20000 sched_yield calls by turns, so that both meet the
// same load on a shared machine; the time is the frame's. The counters give
// both in milliseconds of wall and processor time, and frame / yields.
void BM_GameFrameAgainstYields(benchmark::State& state) {
    SteppedGame game(false);
    double frame_wall = 0, frame_cpu = 0, yield_wall = 0, yield_cpu = 0;
    for (auto _ : state) {
        const double wall = game.frame();
        state.SetIterationTime(wall);
        frame_wall += wall;
        frame_cpu += game.frame_cpu();
        const Clock::time_point start = Clock::now();
        const double cpu_start = thread_cpu_seconds();
        yields();
        yield_cpu += thread_cpu_seconds() - cpu_start;
        yield_wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double n = double(state.iterations()) / 1000;
    state.counters["frame_ms"] = frame_wall / n;
    state.counters["yields_ms"] = yield_wall / n;
    state.counters["ratio"] = frame_wall / yield_wall;
    state.counters["frame_cpu_ms"] = frame_cpu / n;
    state.counters["yields_cpu_ms"] = yield_cpu / n;
    state.counters["cpu_ratio"] = frame_cpu / yield_cpu;
}
BENCHMARK(BM_GameFrameAgainstYields)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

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
