// Changes the screen mode over and over, each time drawing on the new screen,
// so that a close request arrives in the middle of a mode change.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <cstdio>

static float* round_slot;

void program_main(int) {
    program_prologue();
    float* round = numeric_variable(round_slot);
    chain_check();
    STATEMENT(10) {
        fputs("cycling\n", stdout);
        fflush(stdout);
    }
    LABEL(20);
    STATEMENT(30) { screen_set_mode(9, 0, 0, screen_mode_given); }
    STATEMENT(40) { pixel_set(*round, 10, 14, pixel_colour_given); }
    STATEMENT(50) { screen_set_mode(12, 0, 0, screen_mode_given); }
    STATEMENT(60) { screen_set_mode(0, 0, 0, screen_mode_given); }
    STATEMENT(70) { text_print(string_temporary_copy("MODES", 5), true); }
    STATEMENT(80) { screen_set_mode(13, 0, 0, screen_mode_given); }
    STATEMENT(90) { *round = float(int(*round + 1) % 320); }
    goto label_20;
}
