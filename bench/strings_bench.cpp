// The string patterns a program runs for nearly every statement, next to a
// memcpy of the same bytes and a malloc/free pair measured in the same run.
// Every C heap call made inside a timed loop is counted: the steady state of
// these patterns must make none (the "heap_calls" counter, per iteration).
#include "runtime/core/machine.h"
#include "runtime/text/number_text.h"
#include "runtime/text/strings.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

// ---- counting the C heap ------------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<uint64_t> heap_calls{0};
}

extern "C" void* malloc(size_t size) {
    heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    heap_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void free(void* p) {
    if (p) heap_calls.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}

namespace {

const char line_text[] = "Hull: 100   Lazer power: 3   Material: none";
constexpr int32_t line_length = sizeof line_text - 1;

void storage_fresh() {
    emulated_memory_clear();
    string_storage_init();
}

// Runs the loop body once outside the timing so growth on first use is not
// counted, then counts the heap calls of the timed iterations.
template <typename Body>
void timed(benchmark::State& state, Body body) {
    body();
    const uint64_t before = heap_calls.load();
    for (auto _ : state) body();
    state.counters["heap_calls"] =
        benchmark::Counter(double(heap_calls.load() - before), benchmark::Counter::kAvgIterations);
}

// ---- baselines --------------------------------------------------------------------------

void BM_baseline_memcpy_line(benchmark::State& state) {
    char destination[64];
    timed(state, [&] {
        benchmark::DoNotOptimize(line_text);
        memcpy(destination, line_text, line_length);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_baseline_memcpy_line);

void BM_baseline_memcpy_number(benchmark::State& state) {
    char destination[16];
    const char number[] = " 100 ";
    timed(state, [&] {
        benchmark::DoNotOptimize(number);
        memcpy(destination, number, 5);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_baseline_memcpy_number);

void BM_baseline_malloc_free(benchmark::State& state) {
    for (auto _ : state) {
        void* p = malloc(line_length);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_baseline_malloc_free);

// ---- the statement patterns -----------------------------------------------------------

// A literal line: a permanent string, the literal assigned, freed, cleanup.
void BM_print_literal_line(benchmark::State& state) {
    storage_fresh();
    const uint32_t mark = string_temporary_count();
    timed(state, [&] {
        RtString* line = string_new(0, false);
        string_assign(line, string_literal(line_text, line_length));
        benchmark::DoNotOptimize(line->data);
        string_free(line);
        string_cleanup_temporaries(mark, 0);
    });
}
BENCHMARK(BM_print_literal_line);

// A number and a space, as the status line prints them.
void BM_number_then_space(benchmark::State& state) {
    storage_fresh();
    const uint32_t mark = string_temporary_count();
    float value = float(state.range(0)) / 4;  // 100 or 12.25
    timed(state, [&] {
        RtString* text = string_concat(single_to_text(value), string_from_text(" "));
        benchmark::DoNotOptimize(text->data);
        string_cleanup_temporaries(mark, 0);
    });
}
BENCHMARK(BM_number_then_space)->Arg(400)->Arg(49);

// A key compare: the variable against a literal, through the cleanup.
void BM_key_compare(benchmark::State& state) {
    storage_fresh();
    const uint32_t mark = string_temporary_count();
    RtString* key = string_permanent_copy("8", 1);
    timed(state, [&] {
        int32_t equal = string_cleanup_temporaries(mark, string_equal(key, string_literal("4", 1)));
        benchmark::DoNotOptimize(equal);
    });
}
BENCHMARK(BM_key_compare);

// A computed value assigned to a variable: the variable takes the bytes over.
void BM_take_over_assignment(benchmark::State& state) {
    storage_fresh();
    const uint32_t mark = string_temporary_count();
    RtString* variable = string_new(0, false);
    timed(state, [&] {
        RtString* value = string_new(16, true);
        string_assign(variable, value);
        benchmark::DoNotOptimize(variable->data);
        string_cleanup_temporaries(mark, 0);
    });
}
BENCHMARK(BM_take_over_assignment);

}  // namespace

BENCHMARK_MAIN();
