// Waits a long time in one statement, the way the game sleeps between frames,
// so a close request arrives while the program is inside a wait.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"

#include <cstdio>

void program_main(int) {
    program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        fputs("waiting\n", stdout);
        fflush(stdout);
    }
    STATEMENT(30) { wait_seconds(3600.0, true); }
    goto label_10;
}
