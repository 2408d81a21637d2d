// The person's pause_when setting: while the window is minimised (or, if
// asked, without the keyboard) the program is held as by the Pause key, and
// it goes on when the window is back, with no key taken for it.
#include "window.h"

#include "runtime/core/flags.h"
#include "runtime/platform/settings.h"
#include "runtime/platform/window_state.h"

namespace {

void window_state_changed(bool shown, bool focused) {
    const PauseWhen when = display_settings().pause_when;
    const bool hold =
        (when == PauseWhen::minimised && !shown) || (when == PauseWhen::unfocused && (!shown || !focused));
    RuntimeFlags& f = runtime_flags;
    if (hold) {
        f.pause_flags.fetch_or(pause_held_by_window);
        // The program stops at its next statement's event check.
        event_flag_raise();
    } else if (f.pause_flags.fetch_and(uint8_t(~pause_held_by_window)) & pause_held_by_window) {
        program_thread_wake();
    }
}

}  // namespace

void window_hold_install() {
    if (display_settings().pause_when == PauseWhen::never) return;
    platform_window_state_hook_install(window_state_changed);
}
