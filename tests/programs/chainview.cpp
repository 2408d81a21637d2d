// Shows the screen a chaining program handed over: its first statement runs
// the chain check, and then it waits for keys for ever. Started with the tag
// and a chain file's name (tools/chainfile writes one), it shows that screen.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"

void program_main(int) {
    program_prologue();
    STATEMENT(10) { chain_check(); }
    LABEL(20);
    STATEMENT(21) { wait_seconds(0, false); }
    goto label_20;
}
