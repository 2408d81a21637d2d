// Named calls of the input subsystem that have not been built yet.
#include "runtime/core/startup_steps.h"

void mouse_lists_create() {}
void mouse_queue_default_create() {}
void key_traps_reset() {}
void scan_code_history_init() {}
void lock_keys_record_at_startup() {}
void keyboard_startup() {}
void devices_init() {}
void lock_keys_follow() {}
void key_char_down(unsigned char, int, int) {}
void key_char_up(unsigned char, int, int) {}
void key_special_down(int, int, int) {}
void key_special_up(int, int, int) {}
void mouse_button(int, int, int, int) {}
void mouse_motion(int, int) {}
void mouse_passive_motion(int, int) {}
void mouse_wheel(int, int, int, int) {}
