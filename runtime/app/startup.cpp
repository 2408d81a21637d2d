// The process's start-up sequence on the window thread, in its fixed order:
// each subsystem's state is built before anything that relies on it, the
// worker threads start, and only then does the window appear.
#include "app.h"

#include "main_loop.h"
#include "runtime/core/error.h"
#include "runtime/core/handle_list.h"
#include "runtime/core/machine.h"
#include "runtime/core/program.h"
#include "runtime/core/timed_events.h"
#include "runtime/display/frames.h"
#include "runtime/display/hardware.h"
#include "runtime/files/files.h"
#include "runtime/input/devices.h"
#include "runtime/input/held_keys.h"
#include "runtime/input/key_traps.h"
#include "runtime/input/lock_keys.h"
#include "runtime/input/mouse.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/settings.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/line_input.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"
#include "window.h"

namespace {

// Lists this program never fills but that the runtime keeps for its callers.
HandleList* memory_block_list = nullptr;
HandleList* network_list = nullptr;

void program_thread_main() {
    program_main(0);
    // A program that runs off its end stops here like one asked to stop.
    program_park();
}

}  // namespace

int runtime_main(int argc, char** argv) {
    // Exit paths must stay clean while other threads run, from the first step.
    platform_exit_guard_install();

    frame_slots_reset();  // 1
    render_cache_reset();
    mouse_lists_create();  // 2
    file_lists_create();
    memory_block_list = handle_list_new(16, false);
    network_list = handle_list_new(16, false);
    hardware_lists_create();
    mouse_queue_default_create();  // 3
    key_traps_reset();             // 4
    timed_events_init();
    font_table_init();  // 5
    image_table_init();
    scan_code_history_init();  // 6
    variable_store_init();     // 7
    emulated_memory_clear();   // 8
    string_storage_init();
    directories_init();             // 9
    command_line_init(argc, argv);  // 10
    time_base_init();               // 11
    lock_keys_record_at_startup();  // 12
    keyboard_startup();             // 13
    fonts_palettes_load();          // 14
    screen_startup_mode();          // 15
    startup_images_create();        // 16
    devices_init();                 // 17
    // The random generator's asking mode puts its question on the screen.
    random_seed_prompt_install();
    // The person's settings shape the window, so they are read before it
    // exists; a bad one is reported here and never stops the start.
    display_settings_load();

    error_boxes_follow_window();
    platform_thread_start(program_thread_main);  // 18
    platform_thread_start(timer_thread_main);
    runtime_flags.threads_started.store(1);
    platform_thread_start(main_loop_thread_main);

    window_create_and_run(argc, argv);  // 19 to 21
    return 0;
}
