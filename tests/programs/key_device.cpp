// Shows the keyboard as the device table records it: whenever it changes, a
// line "keys N states M scan S" with the number of keys read from the ring,
// the keyboard device's committed states and the newest key-down's scan code.
// It reads the table without the input lock, as programs do.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/devices.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"

#include <cstdio>

// Only the program thread touches these.
static int keys_read;
static uint32_t shown_states, shown_scan, shown_keys = ~0u;

void program_main(int) {
    // Each key read is a temporary string; like the game, the program lets
    // go of it after use, or millions of reads a second pile up.
    const uint32_t temporary_mark = program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        const RtString* key = key_read();
        if (key && key->length) ++keys_read;
        string_cleanup_temporaries(temporary_mark, 0);
    }
    STATEMENT(30) {
        const DeviceRecord* keyboard = device_record(device_keyboard);
        const uint32_t states = keyboard ? __atomic_load_n(&keyboard->history_used, __ATOMIC_ACQUIRE) : 0;
        const uint32_t scan = keyboard_last_scan_code();
        if (uint32_t(keys_read) != shown_keys || states != shown_states || scan != shown_scan) {
            shown_keys = uint32_t(keys_read);
            shown_states = states;
            shown_scan = scan;
            printf("keys %u states %u scan %u\n", shown_keys, shown_states, shown_scan);
            fflush(stdout);
        }
    }
    STATEMENT(40) { platform_sleep_ms(1); }
    goto label_10;
}
