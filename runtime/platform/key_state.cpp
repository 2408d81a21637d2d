// Lock and modifier state of the real keyboard.
#include <mutex>

#include "platform.h"
#include "test_seams.h"

namespace {
std::mutex seam_mutex;
std::function<PlatformKeyState(PlatformKey)> test_key_state;
}  // namespace

void platform_test_set_key_state(std::function<PlatformKeyState(PlatformKey)> state) {
    std::lock_guard<std::mutex> hold(seam_mutex);
    test_key_state = std::move(state);
}

PlatformKeyState platform_key_state(PlatformKey key) {
    {
        std::lock_guard<std::mutex> hold(seam_mutex);
        if (test_key_state) return test_key_state(key);
    }
    // Until the X keyboard is asked: nothing held, no lock on.
    return PlatformKeyState{false, false};
}
