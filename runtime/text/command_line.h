// What the program is told about how it was started: its arguments and the
// directories, as runtime strings.
#pragma once

#include <cstdint>
#include <string>

struct RtString;

// The arguments after the program name, joined by single spaces.
extern RtString* command_line;
extern RtString* startup_directory;
extern RtString* executable_directory;
// The argument count and vector, kept for the program.
extern int program_argc;
extern char** program_argv;

// Start-up's argument step: keeps argc and argv and builds command_line.
void command_line_init(int argc, char** argv);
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
