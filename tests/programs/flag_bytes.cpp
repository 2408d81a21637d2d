// Writes the keyboard flag bytes at hex 417 and 418 as its very first
// statement, before anything could have followed the lock keys, then waits to
// be closed.
#include "runtime/core/program.h"
#include "runtime/core/runtime.h"
#include "runtime/core/startup_steps.h"
#include "runtime/platform/platform.h"

#include <cstdio>

void program_main(int) {
    program_prologue();
    STATEMENT(10) {
        printf("417=%u 418=%u\n", unsigned(emulated_memory()[0x417]), unsigned(emulated_memory()[0x418]));
        fflush(stdout);
    }
    LABEL(20);
    STATEMENT(30) { platform_sleep_ms(10); }
    goto label_20;
}
