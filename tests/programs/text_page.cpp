// A text screen of 80 x 25 with characters beyond ASCII: a box drawn with
// the double-line pieces, accented letters and a trailing run of spaces,
// then it waits for keys for ever. For the clipboard and window-size tests.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/text/program_scope.h"
#include "runtime/screen/console.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

void program_main(int) {
    program_prologue();
    chain_check();
    // Corner, line, corner in CP437; then "Caf" e-acute, "Gr" u-umlaut "n" and
    // a pound sign, with spaces after it that a copy drops.
    STATEMENT(10) { text_print(string_temporary_copy("\xC9\xCD\xCD\xBB", 4), true); }
    STATEMENT(20) { text_print(string_temporary_copy("\xBA" "Caf\x82 Gr\x81n \x9C   ", 15), true); }
    STATEMENT(30) { text_print(string_temporary_copy("\xC8\xCD\xCD\xBC", 4), true); }
    LABEL(40);
    STATEMENT(41) { wait_seconds(0, false); }
    goto label_40;
}
