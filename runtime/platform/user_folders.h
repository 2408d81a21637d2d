// Where a person's desktop keeps their settings and pictures, by the XDG
// base-directory and user-directory conventions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The running program's file name without its folder ("v3900"); "program"
// when it cannot be found.
std::string platform_program_name();
// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config; empty
// when there is no home either.
std::string platform_config_home();
// The pictures folder: $XDG_PICTURES_DIR, then XDG_PICTURES_DIR of the
// user's user-dirs.dirs (under the config home), then ~/Pictures; empty when
// none of them can be named.
std::string platform_pictures_folder();
// Makes the folder and any missing parents; true when it exists afterwards.
bool platform_make_folders(const std::string& path);

// Writes a new file named name into folder (empty: the folder the process
// was started in, even after it changed its current directory), never
// replacing one that exists.
enum class PlatformNewFile { written, exists, failed };
PlatformNewFile platform_write_new_file(const std::string& folder, const std::string& name, const void* data,
                                        size_t size, std::string& why);
// "YYYYMMDD-HHMMSS-NNN" of the local time at unix_ms (NNN: its milliseconds).
std::string platform_local_time_stamp(int64_t unix_ms);
// Milliseconds since the Unix epoch, now.
int64_t platform_unix_ms();
