// The game's screens as the end-to-end tests expect them, drawn by the
// game's own drawing code on the runtime's screen and turned into colours the
// plain way.
#pragma once

#include "window_checks.h"

#include "game/game.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"

// The title, which waits for a key, on a mode-9 screen (640 x 350) of its
// own. The string storage must have been set up (string_storage_init).
inline Screenshot game_title_expected() {
    screen_set_mode(9, 0, 0, screen_mode_given);
    text_clear(0, 0, 0);
    for (int i = 0; i < title_line_count; ++i) title_line_print(i);
    return indexed_expected(*image_display());
}
