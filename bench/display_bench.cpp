// The display pipeline's hot paths, each next to its baseline from the same
// run: producing a changed indexed frame against a memcpy of the output
// frame, the unchanged check against a memcmp of the screen and palette, full
// and one-cell text redraws, and (with an X display) one shown frame: upload,
// draw and swap, with a new texture per frame or the texture updated in place;
// and a changed frame in a 2560 x 1400 window: the 4:3 view with nearest and
// with sharp-bilinear, and the window at scale 4 by a scaled blit and by the
// processor.
#include "runtime/core/error.h"
#include "runtime/display/frames.h"
#include "runtime/display/hardware.h"
#include "runtime/display/producer_state.h"
#include "runtime/display/renderer.h"
#include "runtime/display/screen_capture.h"
#include "runtime/display/sharp_bilinear.h"
#include "runtime/display/whole_scale.h"
#include "runtime/platform/settings.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "tests/support/screen_from_zero.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t frame_pixels = 640 * 350;

void fresh_screen(int mode) {
    screen_from_zero();
    frame_slots_reset();
    hardware_lists_create();
    if (mode != 0) screen_set_mode(mode, 0, 0, screen_mode_given);
    ImageRecord& r = *image_display();
    if (mode == 9)
        for (size_t i = 0; i < frame_pixels; ++i) r.pixels[i] = uint8_t((i * 7 + i / 640) & 15);
    frame_tick.store(0);
}

// Keeps slots cycling as a renderer would: the newest frame shown, the rest free.
void consume() {
    int32_t displayed = -1;
    frame_render_select(displayed);
}

void BM_MemcpyOutputFrame(benchmark::State& state) {
    std::vector<uint32_t> from(frame_pixels, 0x12345678), to(frame_pixels);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), frame_pixels * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_pixels) * 4);
}
BENCHMARK(BM_MemcpyOutputFrame);

// A screen's worth of 16-colour indexes, a palette and room for the frame.
struct ConversionInput {
    std::vector<uint8_t> in = std::vector<uint8_t>(frame_pixels);
    std::vector<uint32_t> out = std::vector<uint32_t>(frame_pixels);
    uint32_t palette[256] = {};
    ConversionInput() {
        for (size_t i = 0; i < frame_pixels; ++i) in[i] = uint8_t(i & 15);
        for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | uint32_t(i * 0x010203);
    }
};

// The plain per-pixel palette look-up, for comparison with the producer's.
void BM_PlainPaletteLookUp(benchmark::State& state) {
    ConversionInput c;
    for (auto _ : state) {
        const uint8_t* volatile source = c.in.data();
        const uint8_t* s = source;
        for (size_t i = 0; i < frame_pixels; ++i) c.out[i] = c.palette[s[i]];
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPaletteLookUp);

// The producer's conversion alone.
void BM_ConvertIndexed(benchmark::State& state) {
    ConversionInput c;
    for (auto _ : state) {
        frame_convert_indexed(c.out.data(), c.in.data(), frame_pixels, c.palette);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertIndexed);

void BM_ProduceChangedIndexedFrame(benchmark::State& state) {
    fresh_screen(9);
    ImageRecord& r = *image_display();
    uint8_t* last = r.pixels + frame_pixels - 1;
    for (auto _ : state) {
        *last ^= 1;  // the change sits at the very end: the whole screen is compared
        frame_produce();
        consume();
    }
}
BENCHMARK(BM_ProduceChangedIndexedFrame);

void BM_MemcmpScreenAndPalette(benchmark::State& state) {
    std::vector<uint8_t> a(frame_pixels, 3), b(frame_pixels, 3);
    std::vector<uint32_t> pa(16, 7), pb(16, 7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(memcmp(a.data(), b.data(), frame_pixels));
        benchmark::DoNotOptimize(memcmp(pa.data(), pb.data(), 64));
    }
}
BENCHMARK(BM_MemcmpScreenAndPalette);

void BM_ProduceUnchangedIndexedScreen(benchmark::State& state) {
    fresh_screen(9);
    frame_produce();
    consume();
    for (auto _ : state) frame_produce();
}
BENCHMARK(BM_ProduceUnchangedIndexedScreen);

void BM_TextFullRedraw(benchmark::State& state) {
    fresh_screen(0);
    ImageRecord& r = *image_display();
    uint16_t* cells = reinterpret_cast<uint16_t*>(r.pixels);
    for (int i = 0; i < 80 * 25; ++i) cells[i] = uint16_t(((i * 13) & 0x7F) << 8 | ((i * 7 + 33) & 0xFF));
    for (auto _ : state) {
        previous_frame_valid.store(0);
        frame_produce();
        consume();
    }
}
BENCHMARK(BM_TextFullRedraw);

void BM_TextOneCellChanged(benchmark::State& state) {
    fresh_screen(0);
    ImageRecord& r = *image_display();
    uint16_t* cells = reinterpret_cast<uint16_t*>(r.pixels);
    for (int i = 0; i < 80 * 25; ++i) cells[i] = uint16_t(((i * 13) & 0x7F) << 8 | ((i * 7 + 33) & 0xFF));
    frame_produce();
    consume();
    for (auto _ : state) {
        cells[1000] ^= 1;
        frame_produce();
        consume();
    }
}
BENCHMARK(BM_TextOneCellChanged);

// Print Screen's cost on the window thread: the shown frame copied once (and
// its buffer allocated); the baseline is BM_MemcpyOutputFrame above.
void BM_PrintScreenWindowThreadCopy(benchmark::State& state) {
    frame_slots_reset();
    SoftwareFrame& slot = frame_slots[0];
    frame_make_room(slot, 640, 350);
    for (size_t i = 0; i < frame_pixels; ++i) slot.pixels[i] = 0x12345678;
    slot.state.store(frame_shown);
    for (auto _ : state) benchmark::DoNotOptimize(screen_capture_copy_only());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_pixels) * 4);
    frame_slots_reset();
}
BENCHMARK(BM_PrintScreenWindowThreadCopy);

// ---- one shown frame in a real window -----------------------------------------

bool window_made = false;

bool window_ready() {
    if (window_made) return true;
    if (!getenv("DISPLAY")) return false;
    int argc = 1;
    char name[] = "display_bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(640, 350);
    glutCreateWindow("Untitled");
    if (glewInit() != GLEW_OK) return false;
    renderer_set_framebuffer_objects(glewIsSupported("GL_EXT_framebuffer_object"));
    glutDisplayFunc([] {});
    glutReshapeFunc(window_reshaped);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    window_made = true;
    return true;
}

// Fills every frame slot with a 640 x 350 pattern, then hands the renderer a
// new ready frame each iteration (a pixel of a free slot flipped), as the
// producer would, without the producer's own cost, and waits for the drawing.
void render_changed_frames(benchmark::State& state) {
    for (SoftwareFrame& slot : frame_slots) {
        frame_make_room(slot, 640, 350);
        for (size_t i = 0; i < frame_pixels; ++i) slot.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    uint64_t number = 1;
    for (auto _ : state) {
        SoftwareFrame* free_slot = nullptr;
        for (SoftwareFrame& slot : frame_slots)
            if (slot.state.load() == frame_free) free_slot = &slot;
        free_slot->pixels[number % frame_pixels] ^= 0xFF;
        free_slot->number.store(++number);
        free_slot->state.store(frame_ready);
        last_completed_number.store(number);
        frame_render();
        glFinish();
    }
}

// The window, a fresh mode-9 screen and a renderer with nothing drawn yet;
// false (the benchmark skipped) without an X display.
bool renderer_ready(benchmark::State& state) {
    if (!window_ready()) {
        state.SkipWithError("no X display (set DISPLAY, e.g. to an Xvfb)");
        return false;
    }
    fresh_screen(9);
    renderer_reset();
    render_cache_reset();
    return true;
}

// A changed frame drawn into the frame's own window size.
void shown_frame(benchmark::State& state, bool in_place) {
    if (!renderer_ready(state)) return;
    window_reshaped(640, 350);
    renderer_set_update_in_place(in_place);
    render_changed_frames(state);
    state.counters["swaps"] = double(renderer_swap_count());
}

void BM_ShownFrameNewTexture(benchmark::State& state) { shown_frame(state, false); }
void BM_ShownFrameTextureInPlace(benchmark::State& state) { shown_frame(state, true); }
BENCHMARK(BM_ShownFrameNewTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShownFrameTextureInPlace)->Unit(benchmark::kMicrosecond);

// A changed frame drawn into a 2560 x 1400 window under the given settings,
// in the given full-screen mode (0 the window, with its size policy).
void frame_2560x1400(benchmark::State& state, const DisplaySettings& settings, int32_t mode) {
    if (!renderer_ready(state)) return;
    display_settings_set(settings);
    glutReshapeWindow(2560, 1400);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    window_reshaped(2560, 1400);
    fullscreen_mode.store(mode);
    render_changed_frames(state);
    display_settings_set(DisplaySettings{});
    renderer_reset();
    glutReshapeWindow(640, 350);
    for (int i = 0; i < 20; ++i) glutMainLoopEvent();
    window_reshaped(640, 350);
}

// The 4:3 view kept (1866 x 1400, each pixel 2.9 x 4): nearest against
// sharp-bilinear, in one pass through its fragment program and in the two
// passes of drivers without one (a whole-scaled texture first). The figures
// are their ratios to nearest. The view that keeps the aspect, sharp: no
// window-size policy runs.
void scaled_frame(benchmark::State& state, bool sharp, bool one_pass = true) {
    DisplaySettings settings;
    settings.aspect_4_3 = true;
    settings.sharp_bilinear = sharp;
    sharp_bilinear_allow_one_pass(one_pass);
    frame_2560x1400(state, settings, 2);
    sharp_bilinear_allow_one_pass(true);
}

void BM_Frame2560x1400Nearest(benchmark::State& state) { scaled_frame(state, false); }
void BM_Frame2560x1400SharpBilinear(benchmark::State& state) { scaled_frame(state, true); }
void BM_Frame2560x1400SharpBilinearTwoPasses(benchmark::State& state) { scaled_frame(state, true, false); }
BENCHMARK(BM_Frame2560x1400Nearest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame2560x1400SharpBilinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame2560x1400SharpBilinearTwoPasses)->Unit(benchmark::kMicrosecond);

// The window at scale 4 (what auto gives 640 x 350 on a 3840 x 2160 screen):
// each frame pixel a 4 x 4 block, by a scaled framebuffer blit against the
// frame scaled on the processor and copied (what a software renderer gets).
void whole_scale_frame(benchmark::State& state, bool on_cpu) {
    DisplaySettings settings;
    settings.scale = 4;
    const bool was = renderer_whole_scale_on_cpu();
    renderer_set_whole_scale_on_cpu(on_cpu);
    frame_2560x1400(state, settings, 0);
    renderer_set_whole_scale_on_cpu(was);
}

void BM_Frame2560x1400WholeScaleBlit(benchmark::State& state) { whole_scale_frame(state, false); }
void BM_Frame2560x1400WholeScaleOnCpu(benchmark::State& state) { whole_scale_frame(state, true); }
BENCHMARK(BM_Frame2560x1400WholeScaleBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame2560x1400WholeScaleOnCpu)->Unit(benchmark::kMicrosecond);

// The baseline for a shown frame: the swap alone.
void BM_SwapOnly(benchmark::State& state) {
    if (!window_ready()) {
        state.SkipWithError("no X display (set DISPLAY, e.g. to an Xvfb)");
        return;
    }
    for (auto _ : state) {
        glutSwapBuffers();
        glFinish();
    }
}
BENCHMARK(BM_SwapOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
