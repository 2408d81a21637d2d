// Named calls of the input subsystem that have not been built yet.
#include "runtime/core/startup_steps.h"
#include "keyboard_ring.h"

void mouse_lists_create() {}
void mouse_queue_default_create() {}
void key_traps_reset() {}
void scan_code_history_init() {}
void lock_keys_record_at_startup() {}
// Unlike its neighbours, this step acts. It sets head and tail to hex 1E and clears the byte above
// each. Then keyboard_ring_empty is true, and key_read answers with the shared empty string until
// a key is appended.
void keyboard_startup() { keyboard_ring_reset(); }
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
#include "window_input.h"
void key_press(uint32_t) {}
void key_release(uint32_t) {}
void keyboard_device_scan_code(uint32_t, bool) {}
void mouse_raw_motion(int32_t, int32_t) {}
void keys_release_held() {}
