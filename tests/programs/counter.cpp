// Counts while it runs: "tick N" about every 20 ms, and "key" with the codes
// of any key it reads, so a test can see the program held by Pause and which
// key, if any, reached it afterwards.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <cstdio>

// Only the program thread touches these.
static int count;
static uint64_t next_tick_ms;

void program_main(int) {
    // Each key read is a temporary string; like the game, the program lets
    // go of it after use, or millions of reads a second pile up.
    const uint32_t temporary_mark = program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        const RtString* key = key_read();
        if (key && key->length) {
            printf("key");
            for (int32_t i = 0; i < key->length; ++i) printf(" %u", unsigned(uint8_t(key->data[i])));
            printf("\n");
            fflush(stdout);
        }
        string_cleanup_temporaries(temporary_mark, 0);
    }
    STATEMENT(30) {
        if (platform_clock_ms() >= next_tick_ms) {
            next_tick_ms = platform_clock_ms() + 20;
            printf("tick %d\n", ++count);
            fflush(stdout);
        }
    }
    STATEMENT(40) { platform_sleep_ms(1); }
    goto label_10;
}
