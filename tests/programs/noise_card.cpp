// Mode 12 (640 x 480, 16 colours) filled with noise from a fixed sequence,
// then it waits for keys for ever: a picture that stays large as a PNG.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/text/program_scope.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/random_clock.h"

#include <cstdint>

void program_main(int) {
    program_prologue();
    chain_check();
    STATEMENT(10) { screen_set_mode(12, 0, 0, screen_mode_given); }
    STATEMENT(20) {
        uint32_t state = 12345;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                state = state * 1103515245u + 12345u;
                pixel_set(float(x), float(y), int32_t((state >> 16) & 15), pixel_colour_given);
            }
    }
    LABEL(40);
    STATEMENT(41) { wait_seconds(0, false); }
    goto label_40;
}
