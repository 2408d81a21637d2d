// Hello on the PC screen runtime: prints a line, draws a framed square of
// colour bars in graphics mode 12 (640 x 480, 16 colours), prints how many
// pixels it drew, waits for a key, reads it and ends with exit code 0.
//
// docs/writing-programs.md walks through this file.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/number_text.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

// The program's variables live in the runtime's variable store: each one is
// a slot that numeric_variable fills on first use.
static float* x_slot;
static float* y_slot;
static float* drawn_slot;

void program_main(int) {
    const uint32_t temporaries = program_prologue();
    float* x = numeric_variable(x_slot);
    float* y = numeric_variable(y_slot);
    float* drawn = numeric_variable(drawn_slot);
    chain_check();

    STATEMENT(10) { screen_set_mode(12, 0, 0, screen_mode_given); }
    STATEMENT(20) { text_print(string_from_text("Hello from the PC screen runtime!"), true); }

    // A square of sixteen colour bars, one bar per colour, inside a white frame.
    STATEMENT(30) { *y = 100; }
    LABEL(40);
    STATEMENT(50) { *x = 200; }
    LABEL(60);
    STATEMENT(70) {
        const bool frame = *x == 200 || *x == 455 || *y == 100 || *y == 355;
        pixel_set(*x, *y, frame ? 15 : int32_t(*x - 200) / 16, pixel_colour_given);
    }
    STATEMENT(80) { *drawn = *drawn + 1; }
    STATEMENT(90) { *x = *x + 1; }
    if (IF_HOLDS(100, *x <= 455)) goto label_60;
    STATEMENT(110) { *y = *y + 1; }
    if (IF_HOLDS(120, *y <= 355)) goto label_40;

    // A number's text is a temporary string; the concatenation takes it and
    // gives a new temporary, which the print takes in turn.
    STATEMENT(130) {
        text_print(string_concat(string_from_text("Pixels drawn:"), single_to_text(*drawn)), true);
    }
    STATEMENT(140) { text_print(string_from_text("Press any key to end."), true); }
    STATEMENT(150) { wait_seconds(0, false); }
    // The key that ended the wait is still in the keyboard ring. key_read
    // takes it out as a temporary string that no operation consumes here, so
    // the statement lets go of it itself.
    STATEMENT(160) {
        key_read();
        string_cleanup_temporaries(temporaries, 0);
    }
    STATEMENT(170) { program_end(); }
}
