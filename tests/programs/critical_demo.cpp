// Runs out of memory on purpose: a critical error, whose box ends the process
// with code 0 once it is answered.
#include "runtime/core/error.h"
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/text/program_scope.h"

#include <cstdio>

void program_main(int) {
    program_prologue();
    chain_check();
    STATEMENT(10) {
        fputs("started\n", stdout);
        fflush(stdout);
    }
    STATEMENT(20) { error_raise(502); }
    STATEMENT(30) {
        fputs("not ended\n", stdout);
        fflush(stdout);
    }
}
