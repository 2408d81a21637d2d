// Raises error 5 at line 20, then goes on to statements that show on standard
// output that the program continued past it.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"

#include <cstdio>

static float* step_slot;

static void say(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

void program_main(int) {
    program_prologue();
    float* step = numeric_variable(step_slot);
    chain_check();
    STATEMENT(10) { say("started\n"); }
    STATEMENT(20) {
        error_raise(5);
        // The rest of a failed statement has no effect.
        if (!error_pending()) say("not skipped\n");
    }
    STATEMENT(30) { say("continued\n"); }
    LABEL(40);
    STATEMENT(41) { *step = *step + 1.0f; }
    STATEMENT(42) { platform_sleep_ms(1); }
    goto label_40;
}
