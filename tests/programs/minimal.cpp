// A few statements in a loop that gives up the time slice on every pass, so
// the process lives until it is asked to stop.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"

#include <cstdio>

static float* counter_slot;

void program_main(int) {
    const uint32_t mark = program_prologue();
    (void)mark;
    float* counter = numeric_variable(counter_slot);
    chain_check();
    LABEL(10);
    STATEMENT(11) { *counter = *counter + 1.0f; }
    STATEMENT(12) { platform_sleep_ms(0); }
    goto label_10;
}
