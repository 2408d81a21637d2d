// What start-up, the main loop and shutdown ask of the other subsystems, one
// named call each. Each subsystem defines its own; a subsystem that has not
// landed yet keeps empty bodies in its folder's pending.cpp.
#pragma once

#include <atomic>
#include <cstdint>

struct RtString;

// ---- display -----------------------------------------------------------------
void frame_slots_reset();      // the three frame slots free
void render_cache_reset();     // forget the cached GL state
void hardware_lists_create();  // hardware images (with locks) and commands
void renderer_set_framebuffer_objects(bool available);
void renderer_initial_window_size(int32_t& width, int32_t& height);  // as the settings give it
void frame_produce();                      // main loop: a new frame from the screen
extern std::atomic<int32_t> auto_display;  // 1 continuous, -1 one more frame, 0 none
// Window callbacks.
void frame_render();
void window_reshaped(int width, int height);
// Set when part of the window was uncovered: the frame must be drawn again.
extern std::atomic<uint32_t> window_exposed;
// Window thread: asks the window library to run the display callback soon.
void window_redisplay();

// ---- input -------------------------------------------------------------------
void mouse_lists_create();          // the mouse input queue list
void mouse_queue_default_create();  // the queue window events feed and the program reads
void key_traps_reset();
void scan_code_history_init();
void lock_keys_record_at_startup();  // held keys from the keyboard's lock state
void keyboard_startup();             // empty key-hit queue and keyboard ring
void devices_init();                 // keyboard and mouse device records
void lock_keys_follow();             // main loop: follow Caps, Num, Scroll Lock
// Window callbacks.
void key_char_down(unsigned char key, int x, int y);
void key_char_up(unsigned char key, int x, int y);
void key_special_down(int key, int x, int y);
void key_special_up(int key, int x, int y);
void mouse_button(int button, int state, int x, int y);
void mouse_motion(int x, int y);
void mouse_passive_motion(int x, int y);
void mouse_wheel(int wheel, int direction, int x, int y);

// ---- files -------------------------------------------------------------------
void file_lists_create();  // open files and devices
void file_close_all();     // shutdown
void chain_check();        // the program's first step

// ---- screen ------------------------------------------------------------------
void font_table_init();
void image_table_init();
void fonts_palettes_load();    // glyphs, master palette, EGA and pseudo colours
void screen_startup_mode();    // select text mode 0
void startup_images_create();  // the two small 32-bit images

// ---- strings -----------------------------------------------------------------
void string_storage_init();  // both areas and the two low-memory strings
RtString* string_permanent_copy(const char* bytes, int32_t length);
RtString* string_temporary_copy(const char* bytes, int32_t length);
RtString* string_empty_permanent();
uint32_t string_temporary_count();  // the TemporaryList count, the program's mark
// The low-memory area's BackLink top, kept across the program's idle routine.
uint32_t string_low_area_top();
void string_low_area_set_top(uint32_t top);
