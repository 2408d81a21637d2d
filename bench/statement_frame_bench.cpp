// The cost of a statement's frame when nothing is pending, against a bare
// relaxed load and branch of a word like the event flag.
#include "runtime/core/program.h"

#include <benchmark/benchmark.h>

namespace {

// Only ever stored as zero, so the branch below is never taken and the bare loop times just the
// relaxed load and compare.
std::atomic<int32_t> bare_flag{0};

// Kept out of line so the loop holds only a call behind the unlikely branch.
[[gnu::noinline]] void bare_slow_path() { bare_flag.store(0); }

// SetItemsProcessed multiplies iterations by this, so rates read per statement, not per iteration.
constexpr int statements = 1000;

void BM_BareRelaxedLoadAndBranch(benchmark::State& state) {
    int32_t work = 0;
    for (auto _ : state) {
        for (int i = 0; i < statements; ++i) {
            // DoNotOptimize on the running sum keeps the loop from being folded away; each
            // benchmark does this same work.
            benchmark::DoNotOptimize(work += i);
            if (__builtin_expect(bare_flag.load(std::memory_order_relaxed) != 0, 0)) bare_slow_path();
        }
    }
    state.SetItemsProcessed(state.iterations() * statements);
}
BENCHMARK(BM_BareRelaxedLoadAndBranch);

void BM_StatementFrameNothingPending(benchmark::State& state) {
    int32_t work = 0;
    for (auto _ : state) {
        for (int i = 0; i < statements; ++i) {
            // Same body as the bare loop, so the difference in time is what the statement's frame
            // adds.
            STATEMENT(10) { benchmark::DoNotOptimize(work += i); }
        }
    }
    state.SetItemsProcessed(state.iterations() * statements);
}
BENCHMARK(BM_StatementFrameNothingPending);

void BM_LabelFrameNothingPending(benchmark::State& state) {
    int32_t work = 0;
    for (auto _ : state) {
        for (int i = 0; i < statements; ++i) {
            benchmark::DoNotOptimize(work += i);
            label_frame(20);
        }
    }
    state.SetItemsProcessed(state.iterations() * statements);
}
BENCHMARK(BM_LabelFrameNothingPending);

}  // namespace

BENCHMARK_MAIN();
