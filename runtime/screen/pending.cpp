// Named calls of the screen subsystem that have not been built yet.
#include "runtime/core/startup_steps.h"

void font_table_init() {}
void image_table_init() {}
void fonts_palettes_load() {}
void screen_startup_mode() {}
void startup_images_create() {}
