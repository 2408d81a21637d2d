// The test card: mode 9, a title line and sixteen colour bars, then it waits
// for keys for ever. A person or a test can compare the window with the
// screen it was drawn from.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

void program_main(int) {
    program_prologue();
    chain_check();
    STATEMENT(10) { screen_set_mode(9, 0, 0, screen_mode_given); }
    STATEMENT(20) { text_print(string_temporary_copy("TESTCARD", 8), true); }
    STATEMENT(30) {
        for (int c = 0; c < 16; ++c)
            for (int y = 100; y <= 149; ++y)
                for (int x = 40 * c; x <= 40 * c + 39; ++x) pixel_set(float(x), float(y), c, pixel_colour_given);
    }
    LABEL(40);
    STATEMENT(41) { wait_seconds(0, false); }
    goto label_40;
}
