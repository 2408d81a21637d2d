// Asks for the random seed on a graphics screen, then shows the seed it got
// and the first numbers of the sequence, on the screen and on standard
// output. Given a number on the command line it seeds with that number
// directly instead of asking, so a test can compare the two sequences.
// Then it waits for keys until the window is closed.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/text/command_line.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One line on the screen and on standard output.
void report(const std::string& text) {
    text_print(string_temporary_copy(text.data(), int32_t(text.size())), true);
    printf("%s\n", text.c_str());
    fflush(stdout);
}

}  // namespace

void program_main(int) {
    program_prologue();
    chain_check();
    const std::string given = command_line ? std::string(command_line->data, size_t(command_line->length)) : "";
    STATEMENT(10) { screen_set_mode(9, 0, 0, screen_mode_given); }
    if (given.empty()) {
        STATEMENT(20) { random_seed(0, 0); }
    } else {
        STATEMENT(30) { random_seed_integer(atoi(given.c_str())); }
    }
    STATEMENT(40) { report("seed " + std::to_string(int16_t(random_state_get() >> 8))); }
    for (int i = 0; i < 5; ++i) {
        STATEMENT(50) {
            char number[32];
            snprintf(number, sizeof number, "%.8f", double(random_next(0, false)));
            report(number);
        }
    }
    LABEL(60);
    STATEMENT(61) { wait_seconds(0, false); }
    goto label_60;
}
