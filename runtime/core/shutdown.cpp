// The orderly end: the workers stop at their next statement or wait, files
// close, and the process exits with code 0.
#include "flags.h"
#include "runtime.h"
#include "runtime/platform/platform.h"
#include "startup_steps.h"
#include "timed_events.h"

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
