// The process's start-up sequence on the window thread, in its fixed order:
// each subsystem's state is built before anything that relies on it, the
// worker threads start, and only then does the window appear.
#include "runtime.h"

#include "error.h"
#include "handle_list.h"
#include "main_loop.h"
#include "program.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/settings.h"
#include "runtime/text/strings.h"
#include "startup_steps.h"
#include "timed_events.h"
#include "window.h"

#include <cstdlib>
#include <cstring>

uint32_t clock_ms_at_start = 0;
uint32_t day_ms_at_start = 0;
RtString* command_line = nullptr;
RtString* startup_directory = nullptr;
RtString* executable_directory = nullptr;
int program_argc = 0;
char** program_argv = nullptr;

uint8_t* memory_image = nullptr;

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

// The globals outlive every statement, so they hold permanent copies: the
// temporary that the directory read returns is freed by the first operation
// that consumes it, or by the first statement's clean-up.
static RtString* directory_permanent() {
    RtString* read = current_directory_read();
    if (!read) return nullptr;
    RtString* kept = string_permanent_copy(read->data, read->length);
    string_free(read);
    return kept;
}

void directories_init() {
    startup_directory = directory_permanent();
    // Allocated once for the life of the process, as large as any path.
    static std::string executable_path;
    executable_path = platform_executable_path();
    std::string folder = executable_folder(executable_path);
    if (!folder.empty()) platform_change_directory(folder.c_str());
    executable_directory = directory_permanent();
}

uint64_t clock_ms() { return platform_clock_ms(); }

void emulated_memory_clear() {
    if (!memory_image) {
        memory_image = static_cast<uint8_t*>(calloc(1, emulated_memory_size));
        if (!memory_image) error_raise(503);
        return;
    }
    memset(memory_image, 0, emulated_memory_size);
}

std::string command_line_text(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

std::string executable_folder(const std::string& path) {
    for (size_t i = path.size(); i-- > 0;) {
        char c = path[i];
        if (c == '\\' || c == '/') return path.substr(0, i);
        if (c == ':') return path.substr(0, i + 1);
    }
    return {};
}

RtString* current_directory_read() {
    uint32_t size = platform_current_directory(nullptr, 0);
    char* buf = size ? static_cast<char*>(malloc(size)) : nullptr;
    if (!buf) {
        error_raise(7);
        return nullptr;
    }
    uint32_t length = platform_current_directory(buf, size);
    RtString* result = length == size - 1 ? string_temporary_copy(buf, int32_t(length)) : nullptr;
    free(buf);
    if (!result && length != size - 1) {
        error_raise(51);
        return string_temporary_copy("", 0);
    }
    return result;
}

void time_base_set(int64_t calendar_seconds, int64_t began_clock_ms) {
    // Kept modulo 2^32 like every reading taken from it: a second that began
    // before the process did gives a base that wraps, and the unsigned
    // differences of the clock and the tick count still come out right.
    clock_ms_at_start = uint32_t(began_clock_ms);
    int64_t day_ms = platform_local_day_ms(calendar_seconds);
    day_ms_at_start = day_ms < 0 ? 0 : uint32_t(day_ms);
}

void time_base_init() {
    const PlatformCalendarSecond now = platform_calendar_second_now();
    // An unreadable calendar counts from calendar time 0.
    time_base_set(now.seconds == -1 ? 0 : now.seconds, now.began_clock_ms);
}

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
    directories_init();   // 9
    program_argc = argc;  // 10
    program_argv = argv;
    {
        std::string text = command_line_text(argc, argv);
        command_line = argc < 2 ? string_empty_permanent() : string_permanent_copy(text.data(), int32_t(text.size()));
    }
    time_base_init();               // 11
    lock_keys_record_at_startup();  // 12
    keyboard_startup();             // 13
    fonts_palettes_load();          // 14
    screen_startup_mode();          // 15
    startup_images_create();        // 16
    devices_init();                 // 17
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
