// The screen subsystem built from zero the way start-up builds it: fonts,
// image table, palettes, console and text mode 0, over a cleared emulated
// memory, and the seed prompt handed down to the random generator. Shared by
// the tests and the benchmarks.
#pragma once

#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/line_input.h"

inline void screen_from_zero() {
    PendingError.store(0);
    emulated_memory_clear();
    font_table_init();
    image_table_init();
    fonts_palettes_load();
    console_init();
    screen_startup_mode();
    random_seed_prompt_install();
}
