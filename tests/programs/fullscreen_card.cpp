// The test card, switched to full screen with the aspect kept after three
// seconds and back to a window four seconds later, as the full-screen key
// would do it.
#include "runtime/core/program.h"
#include "runtime/display/frames.h"
#include "runtime/display/renderer.h"
#include "runtime/files/files.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"

static void request(int32_t mode) {
    fullscreen_request.store(mode);
    force_frame.store(1);
}

void program_main(int) {
    program_prologue();
    chain_check();
    STATEMENT(10) { screen_set_mode(9, 0, 0, screen_mode_given); }
    STATEMENT(20) { text_print_bytes("TESTCARD", 8, true); }
    STATEMENT(30) {
        for (int c = 0; c < 16; ++c)
            for (int y = 100; y <= 149; ++y)
                for (int x = 40 * c; x <= 40 * c + 39; ++x) pixel_set(float(x), float(y), c, pixel_colour_given);
    }
    STATEMENT(40) { wait_seconds(3, true); }
    STATEMENT(50) { request(2); }
    STATEMENT(60) { wait_seconds(4, true); }
    STATEMENT(70) { request(0); }
    LABEL(80);
    STATEMENT(81) { wait_seconds(0, false); }
    goto label_80;
}
