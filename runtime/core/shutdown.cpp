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
    auto stopped = [] {
        const uint32_t parked = runtime_flags.program_in_dialog.load() != 0 ? 1u : 0u;
        return (runtime_flags.threads_ended.load() | parked) == 3;
    };
    while (!stopped()) platform_sleep_ms(16);
    file_close_all();
    platform_exit(0);
}
