// What the window's own hooks report, handed to the input subsystem in its
// terms: the Pause key is KeyCode 100019, and Break (Ctrl+Pause) 100318.
#include "window.h"

#include "runtime/input/window_input.h"
#include "runtime/platform/platform.h"

namespace {

constexpr uint32_t pause_code = 100019;
constexpr uint32_t break_code = 100318;

void pause_key(bool down, bool break_key) {
    const uint32_t code = break_key ? break_code : pause_code;
    if (down)
        key_press(code);
    else
        key_release(code);
}

}  // namespace

void window_input_hooks_install() {
    platform_input_hooks_install(
        PlatformInputSink{pause_key, keyboard_device_scan_code, mouse_raw_motion, keys_release_held});
}
