// Shows every key it reads as its codes: "97" for a, "0,72" for Up. Each key
// is one line on the text screen, for a person at the window, and the same
// line on standard output, for a test.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/console.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <cstdio>
#include <string>

static void echo_key(const RtString& key) {
    std::string line;
    for (int32_t i = 0; i < key.length; ++i) {
        if (i) line += ',';
        line += std::to_string(uint8_t(key.data[i]));
    }
    text_print_bytes(line.data(), uint32_t(line.size()), true);
    line += '\n';
    fputs(line.c_str(), stdout);
    fflush(stdout);
}

void program_main(int) {
    // Each key read is a temporary string; like the game, the program lets
    // go of it after use, or millions of reads a second pile up.
    const uint32_t temporary_mark = program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        const RtString* key = key_read();
        if (key && key->length)
            echo_key(*key);
        else
            platform_sleep_ms(1);  // nothing waits: leave the machine to others
        string_cleanup_temporaries(temporary_mark, 0);
    }
    goto label_10;
}
