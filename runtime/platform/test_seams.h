// Test-only replacements for the dialogs and the clock. The product never
// reads these from its environment; only tests call them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform.h"

struct DialogCall {
    std::string text;
    std::string caption;
    uint32_t style;
};

// While set, every message box is answered by responder instead of a real
// dialog. Pass an empty function to restore real dialogs.
void platform_test_set_dialog_responder(std::function<int(const DialogCall&)> responder);
// While set, platform_clock_ms() returns the value given here.
void platform_test_set_clock_ms(uint64_t ms);
// While set, platform_clock_ms() asks source for every reading, on the
// reading thread: a test can then choose the time each reading sees.
void platform_test_set_clock_source(std::function<uint64_t()> source);
void platform_test_clear_clock();
// While set, platform_keyboard_state() asks state for each key instead of the
// keyboard.
void platform_test_set_key_state(std::function<PlatformKeyState(PlatformKey)> state);
