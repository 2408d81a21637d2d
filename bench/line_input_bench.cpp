// The validation pass of keyboard line input on a full 255-byte line of 16
// numeric fields, next to the C library's strtod reading the same fields in
// the same run: the pass checks every digit against the targets' limits and
// then reads and stores the number, and should cost at most a few strtods.
#include "runtime/screen/input_fields.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int32_t field_count = 16;

// 16 fields of 15 characters ("-123.4567890123" and its kin) and 15 commas.
std::string full_line() {
    std::string line;
    for (int32_t i = 0; i < field_count; ++i) {
        if (i) line += ',';
        std::string field = "-" + std::to_string(100 + i * 53) + ".";
        for (int32_t d = 0; field.size() < 15; ++d) field += char('0' + (i * 7 + d * 3) % 10);
        line += field;
    }
    return line;
}

double values[field_count + 1];

void targets_set(uint32_t type) {
    for (int32_t i = 1; i <= field_count; ++i) {
        input_targets.input_address[i] = &values[i];
        input_targets.input_type[i] = type;
    }
}

// Argument 1: every field checked and stored, as after typing the whole line
// field by field; 0: what the editor does after a key (split the whole line,
// check the last field).
void BM_ValidationPass(benchmark::State& state) {
    const std::string line = full_line();
    if (line.size() != 255) state.SkipWithError("the line is not 255 bytes");
    const bool every_field = state.range(0) != 0;
    targets_set(64 | input_floating);
    for (auto _ : state) {
        const bool accepted = input_line_check(line.data(), uint32_t(line.size()), field_count, every_field);
        benchmark::DoNotOptimize(accepted);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_ValidationPass)->ArgName("every_field")->Arg(1)->Arg(0);

// Baseline: strtod over the same 16 fields, storing each.
void BM_StrtodBaseline(benchmark::State& state) {
    const std::string line = full_line();
    for (auto _ : state) {
        const char* p = line.c_str();
        for (int32_t i = 1; i <= field_count; ++i) {
            char* end;
            values[i] = strtod(p, &end);
            p = *end == ',' ? end + 1 : end;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_StrtodBaseline);

}  // namespace

BENCHMARK_MAIN();
