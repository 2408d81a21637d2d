// The person's display settings: read once at start-up from
// $XDG_CONFIG_HOME/<program>/settings.ini, section [display], then from the
// PCSCREEN_* environment variables, which win. Never from the program's own
// command line: that belongs to the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum class PauseWhen { never, minimised, unfocused };

struct DisplaySettings {
    int32_t scale = 1;  // window = scale x the frame; 0 = auto (fits the monitor)
    bool resizable = false;
    bool aspect_4_3 = false;      // 640 x 350 and friends shown 4:3
    bool sharp_bilinear = false;  // non-whole scales: whole nearest, then bilinear
    PauseWhen pause_when = PauseWhen::never;
    bool operator==(const DisplaySettings&) const = default;
};

// The largest scale accepted; more would not fit any monitor made.
constexpr int32_t settings_scale_limit = 16;

// Reads the settings file at path (a missing file is normal) and then the
// variables that env returns (null: not set), in that order. Every unknown key,
// bad value or unreadable file adds one line to complaints, naming it, what is
// accepted and the default kept.
DisplaySettings settings_read(const std::string& path, const std::function<const char*(const char*)>& env,
                              std::string& complaints);
// The settings file of the named program under the person's config folder.
std::string settings_path(const std::string& program_name);

// Start-up, before the window is made: reads this program's settings from its
// file and the process environment and prints complaints on standard error.
void display_settings_load();
// The settings in force (defaults until loaded); read-only after start-up.
const DisplaySettings& display_settings();
// Tests: the settings in force from now on.
void display_settings_set(const DisplaySettings& settings);
