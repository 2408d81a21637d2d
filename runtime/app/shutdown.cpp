// The orderly end: the workers stop at their next statement or wait, files
// close, and the process exits with code 0.
#include "app.h"
#include "runtime/core/flags.h"
#include "runtime/core/timed_events.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"

void shutdown_run() {
    runtime_flags.stop_requested.store(1);
    timed_events_wake();
    event_flag_raise();
    // A program thread waiting in a box would hold the end for ever.
    platform_dialogs_end();
    while (runtime_flags.threads_ended.load() != 3) platform_sleep_ms(16);
    file_close_all();
    platform_exit(0);
}
