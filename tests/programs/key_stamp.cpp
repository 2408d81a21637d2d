// Reads keys the way the game does (a key read, which yields, on every pass)
// and writes each key's first code with the steady clock's reading in
// nanoseconds the moment it came out of the ring: "97 123456789". The
// key-latency benchmark sets that against the moment it sent the key.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <chrono>
#include <cstdio>

void program_main(int) {
    // Each key read is a temporary string; like the game, the program lets
    // go of it after use, or millions of reads a second pile up.
    const uint32_t temporary_mark = program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        const RtString* key = key_read();
        if (key && key->length) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            printf("%u %lld\n", unsigned(uint8_t(key->data[0])),
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            fflush(stdout);
        }
        string_cleanup_temporaries(temporary_mark, 0);
    }
    goto label_10;
}
