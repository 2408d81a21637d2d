// On the start-up text screen: one character with the blink bit in its
// attribute and a visible cursor, then it waits for keys for ever.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/screen/console.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

void program_main(int) {
    program_prologue();
    chain_check();
    // Foreground 14 + 16 (blinking yellow) on blue, at row 3, column 5.
    STATEMENT(10) { colour_set(30, 1, colour_foreground_given | colour_background_given); }
    STATEMENT(20) { text_locate(3, 5, 0, 0, 0, locate_row_given | locate_column_given); }
    STATEMENT(30) { text_print(string_temporary_copy("B", 1), false); }
    STATEMENT(40) { colour_set(7, 0, colour_foreground_given | colour_background_given); }
    // The cursor: visible, rows 0 to 15 would fill the cell; 6 and 7 give a
    // bar of a few rows (see the cursor-shape table).
    STATEMENT(50) {
        text_locate(
            10, 20, 1, 6, 7,
            locate_row_given | locate_column_given | locate_visible_given | locate_start_given | locate_stop_given);
    }
    LABEL(60);
    STATEMENT(61) { wait_seconds(0, false); }
    goto label_60;
}
