// Writes the keyboard flag bytes at hex 417 and 418 as its very first
// statement, before anything could have followed the lock keys, and again
// whenever the byte at hex 417 changes, until it is closed.
#include "runtime/core/machine.h"
#include "runtime/core/program.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"

#include <cstdio>

namespace {

uint8_t flags_print() {
    const uint8_t flags = emulated_memory()[0x417];
    printf("417=%u 418=%u\n", unsigned(flags), unsigned(emulated_memory()[0x418]));
    fflush(stdout);
    return flags;
}

}  // namespace

void program_main(int) {
    program_prologue();
    static uint8_t shown;
    STATEMENT(10) { shown = flags_print(); }
    LABEL(20);
    STATEMENT(30) { platform_sleep_ms(10); }
    STATEMENT(40) {
        if (emulated_memory()[0x417] != shown) shown = flags_print();
    }
    goto label_20;
}
