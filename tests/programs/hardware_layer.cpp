// A hardware image on the first hardware layer: a 32-bit image of distinct
// colours is copied to mode 33 and drawn over the mode-9 screen; after
// five seconds the image is freed through the command queue and "freed" is
// printed.
#include "runtime/core/flags.h"
#include "runtime/core/program.h"
#include "runtime/display/frames.h"
#include "runtime/display/hardware.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"

#include <cstdio>

static float* handle_slot;
static float* hardware_slot;

// Queued while the producer waits, so the forced frame is the one the
// command was queued for.
static void queue_with_frame(int32_t (*queue)(int32_t), int32_t image) {
    const bool paused = producer_pause_begin();
    queue(image);
    force_frame.store(1);
    if (paused) producer_resume();
}

static int32_t queue_draw(int32_t image) {
    return hardware_queue_draw(image, 0, 100, 200, 163, 231, 0, 0, 63, 31, false, false);
}

void program_main(int) {
    program_prologue();
    float* handle = numeric_variable(handle_slot);
    float* hardware = numeric_variable(hardware_slot);
    chain_check();
    STATEMENT(10) { screen_set_mode(9, 0, 0, screen_mode_given); }
    STATEMENT(20) { *handle = float(image_new(64, 32, 32, true)); }
    STATEMENT(30) {
        image_set_destination(int32_t(*handle));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                pixel_set(float(x), float(y),
                          int32_t(0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | 0x5A),
                          pixel_colour_given);
        image_set_destination(0);
    }
    STATEMENT(40) { *hardware = float(image_copy(int32_t(*handle), 33, true)); }
    STATEMENT(50) { queue_with_frame(queue_draw, int32_t(*hardware)); }
    STATEMENT(60) { wait_seconds(5, true); }
    STATEMENT(70) { queue_with_frame(hardware_queue_free, int32_t(*hardware)); }
    LABEL(80);
    STATEMENT(81) {
        if (*hardware != 0 && hardware_image(int32_t(*hardware)) == nullptr) {
            fputs("freed\n", stdout);
            fflush(stdout);
            *hardware = 0;
        }
    }
    STATEMENT(82) { platform_sleep_ms(10); }
    goto label_80;
}
