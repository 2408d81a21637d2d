// The key path's hot operations against their baselines in the same run:
// key_read on an empty ring against a bare sched_yield (the read yields
// first, and the game does 20000 of them per frame), and key_press of a
// character against one uncontended mutex lock/unlock pair (the press takes
// the input lock once).
//
// Both are measured in a process that has started a thread, as every process
// of the runtime has: until a process has had a second thread, the C library
// takes and releases a mutex without the bus lock an atomic instruction needs,
// which would make the baseline cheaper than any lock the runtime ever takes.
#include "runtime/core/machine.h"
#include "runtime/input/key_events.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/input/window_input.h"
#include "runtime/text/strings.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <mutex>
#include <thread>

namespace {

const bool process_has_threads = [] {
    std::thread([] {}).join();
    return true;
}();

void input_from_zero() {
    emulated_memory_clear();
    string_storage_init();
    input_init();
}

void BM_BareSchedYield(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sched_yield());
}
BENCHMARK(BM_BareSchedYield);

// Each read's temporary string is freed as the statement that read it ends.
void BM_KeyReadEmptyRing(benchmark::State& state) {
    input_from_zero();
    const uint32_t mark = string_temporary_count();
    for (auto _ : state) {
        benchmark::DoNotOptimize(key_read());
        string_cleanup_temporaries(mark, 0);
    }
}
BENCHMARK(BM_KeyReadEmptyRing);

void BM_MutexLockUnlockPair(benchmark::State& state) {
    std::mutex m;
    for (auto _ : state) {
        m.lock();
        benchmark::ClobberMemory();
        m.unlock();
    }
}
BENCHMARK(BM_MutexLockUnlockPair);

// A held key's repeated presses, each an entry in the ring; the ring is
// emptied whenever it is full.
void BM_KeyPressCharacter(benchmark::State& state) {
    input_from_zero();
    int in_ring = 0;
    for (auto _ : state) {
        key_press('a');
        if (++in_ring == 15) {
            keyboard_ring_reset();
            in_ring = 0;
        }
    }
}
BENCHMARK(BM_KeyPressCharacter);

}  // namespace

BENCHMARK_MAIN();
