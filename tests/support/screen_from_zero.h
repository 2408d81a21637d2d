// The screen subsystem built from zero the way start-up builds it: fonts,
// image table, palettes, console and text mode 0, over a cleared emulated
// memory. Shared by the tests and the benchmarks.
#pragma once

#include "runtime/core/error.h"
#include "runtime/core/runtime.h"
#include "runtime/core/startup_steps.h"
#include "runtime/screen/console.h"

inline void screen_from_zero() {
    PendingError.store(0);
    emulated_memory_clear();
    font_table_init();
    image_table_init();
    fonts_palettes_load();
    console_init();
    screen_startup_mode();
}
