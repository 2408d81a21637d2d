// Screen hot paths, each next to a plain-memory baseline measured in the same
// run, so the figures read as ratios: pixel_set against one byte store, the
// status line against drawing its pixels with plain stores, clearing against
// memset, a scroll against memmove, the blend tables against memset.
#include "runtime/core/error.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "tests/support/screen_from_zero.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string status_line = "type: steel | hull: 36 | lazer power: 3 ";
constexpr size_t screen_bytes = 640 * 350;

void mode9_screen() {
    static bool started = false;
    if (!started) {
        screen_from_zero();
        started = true;
    }
    PendingError.store(0);
    screen_set_mode(9, 0, 0, screen_mode_given);
    text_clear(0, 0, 0);
}

void BM_PixelSet_Mode9(benchmark::State& state) {
    mode9_screen();
    int32_t i = 0;
    for (auto _ : state) {
        pixel_set(float(i & 511), float((i >> 9) & 255), 12, pixel_colour_given);
        ++i;
    }
    benchmark::DoNotOptimize(image_destination()->pixels[0]);
}
BENCHMARK(BM_PixelSet_Mode9);

void BM_Baseline_ByteStore(benchmark::State& state) {
    std::vector<uint8_t> bytes(screen_bytes);
    uint8_t* p = bytes.data();
    uint32_t i = 0;
    for (auto _ : state) {
        p[(i & 511) + ((i >> 9) & 255) * 640] = 12;
        benchmark::ClobberMemory();
        ++i;
    }
}
BENCHMARK(BM_Baseline_ByteStore);

void BM_StatusLine_Mode9(benchmark::State& state) {
    mode9_screen();
    for (auto _ : state) {
        image_destination()->cursor_row = 1;
        image_destination()->cursor_column = 1;
        text_print_bytes(status_line.data(), uint32_t(status_line.size()), false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StatusLine_Mode9);

// The same 40 cells of 8 x 14 pixels written with plain byte stores from the
// glyph bytes: the least any glyph drawing has to do.
void BM_Baseline_StatusLinePlainStores(benchmark::State& state) {
    mode9_screen();
    std::vector<uint8_t> bytes(screen_bytes);
    for (auto _ : state) {
        for (size_t i = 0; i < status_line.size(); ++i) {
            const uint8_t* glyph = font_glyph(14, uint8_t(status_line[i]));
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 8; ++x) bytes[y * 640 + i * 8 + x] = glyph[y * 8 + x] ? 15 : 0;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(bytes.data());
}
BENCHMARK(BM_Baseline_StatusLinePlainStores);

void BM_TextClear_Mode9(benchmark::State& state) {
    mode9_screen();
    for (auto _ : state) {
        text_clear(0, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextClear_Mode9);

void BM_Baseline_Memset224000(benchmark::State& state) {
    std::vector<uint8_t> bytes(screen_bytes);
    for (auto _ : state) {
        memset(bytes.data(), 0, bytes.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_Memset224000);

void BM_Scroll_Mode9(benchmark::State& state) {
    mode9_screen();
    for (auto _ : state) {
        image_destination()->cursor_row = 24;  // the window's bottom: the next line end scrolls
        text_newline();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Scroll_Mode9);

// Rows 2 to 24 of 14 pixel rows each move up by one text row.
void BM_Baseline_MemmoveWindow(benchmark::State& state) {
    std::vector<uint8_t> bytes(screen_bytes);
    const size_t row = 14 * 640;
    for (auto _ : state) {
        memmove(bytes.data(), bytes.data() + row, 23 * row);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_MemmoveWindow);

void BM_BlendTablesBuild(benchmark::State& state) {
    auto* mix = static_cast<uint8_t*>(malloc(size_t(256) * 65536));
    auto* alpha = static_cast<uint8_t*>(malloc(65536));
    for (auto _ : state) {
        blend_tables_fill(mix, alpha);
        benchmark::ClobberMemory();
    }
    free(mix);
    free(alpha);
}
BENCHMARK(BM_BlendTablesBuild)->Unit(benchmark::kMillisecond);

void BM_Baseline_Memset16MB(benchmark::State& state) {
    auto* mix = static_cast<uint8_t*>(malloc(size_t(256) * 65536));
    auto* alpha = static_cast<uint8_t*>(malloc(65536));
    for (auto _ : state) {
        memset(mix, 1, size_t(256) * 65536);
        memset(alpha, 1, 65536);
        benchmark::ClobberMemory();
    }
    free(mix);
    free(alpha);
}
BENCHMARK(BM_Baseline_Memset16MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
