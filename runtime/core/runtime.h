// Process start-up, the emulated memory, the clock base and shutdown.
#pragma once

#include <cstdint>
#include <string>

struct RtString;

// The process entry on the window thread: builds the runtime state, starts the
// program, timer and main-loop threads, then creates the window and runs its
// event loop.
int runtime_main(int argc, char** argv);

// Milliseconds since the process started; any thread.
uint64_t clock_ms();

// The time base: the clock_ms() reading at which a calendar second began
// (modulo 2^32) and that second's milliseconds from local midnight.
extern uint32_t clock_ms_at_start;
extern uint32_t day_ms_at_start;
// Sets the time base as start-up does, from one reading of the clocks: the
// second under way, not the next one, so nothing waits for a boundary.
void time_base_init();
// The time base for a calendar second that began at clock_ms() reading
// began_clock_ms.
void time_base_set(int64_t calendar_seconds, int64_t began_clock_ms);

// The arguments after the program name, joined by single spaces.
extern RtString* command_line;
extern RtString* startup_directory;
extern RtString* executable_directory;
// The argument count and vector, kept for the program.
extern int program_argc;
extern char** program_argv;

// The command-line text as start-up builds it (empty with fewer than two
// arguments).
std::string command_line_text(int argc, char** argv);
// The folder to change to for an executable path: cut at the last '\' or '/',
// or just after the last ':'; empty when the path has none of them.
std::string executable_folder(const std::string& path);
// Start-up's directory step: startup_directory, the change to the
// executable's folder, executable_directory (both permanent strings).
void directories_init();
// The current directory as a temporary string; raises 7 (no memory) or 51
// (the directory changed size between the two reads).
RtString* current_directory_read();

// The emulated conventional memory, zero-filled at start-up.
constexpr uint32_t emulated_memory_size = 1114099;
// Inline: the key path reads it with every press.
extern uint8_t* memory_image;
inline uint8_t* emulated_memory() { return memory_image; }
void emulated_memory_clear();

// Runs the shutdown: stop the workers, wait for them, close files, exit(0).
[[noreturn]] void shutdown_run();
