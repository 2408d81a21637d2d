// Parsing the settings: the file through the INI library, then the
// environment, each value checked by the same rules so both complain alike.
#include "settings.h"

#include "user_folders.h"

#include <ini.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The settings the runtime uses: defaults until display_settings_load replaces them, and
// display_settings_set may overwrite them later.
DisplaySettings in_force;

bool equal_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Case is ignored, so "YES" and "Off" count. When the value is none of the eight words, out keeps
// its old value and the caller learns of it from the false.
bool parse_yes_no(const char* v, bool& out) {
    for (const char* yes : {"yes", "true", "on", "1"})
        if (equal_nocase(v, yes)) return out = true, true;
    for (const char* no : {"no", "false", "off", "0"})
        if (equal_nocase(v, no)) return out = false, true;
    return false;
}

// One setting, known by the same parse rules in the file and in the environment. fallback must
// itself pass parse, because apply parses it after a bad value.
struct Key {
    const char* name;     // in the file
    const char* env;      // its environment variable
    const char* accepts;  // for the complaint
    const char* fallback;
    // Sets the value; false when it is not one of those accepted.
    bool (*parse)(const char* value, DisplaySettings& s);
};

// The environment is applied in this order. All five keys go through the same apply, so a bad
// value gets the same complaint from either source.
const Key keys[] = {
    {"scale", "PCSCREEN_SCALE", "a whole number from 1 to 16, or auto", "1",
     [](const char* v, DisplaySettings& s) {
         // auto is stored as scale 0.
         if (equal_nocase(v, "auto")) return s.scale = 0, true;
         char* end = nullptr;
         errno = 0;
         const long n = strtol(v, &end, 10);
         // end == v rejects an empty value, *end rejects trailing text ("2x" stops at 'x'), and
         // errno catches overflow before the range check against settings_scale_limit.
         if (end == v || *end || errno || n < 1 || n > settings_scale_limit) return false;
         s.scale = int32_t(n);
         return true;
     }},
    {"resizable", "PCSCREEN_RESIZABLE", "no or yes", "no",
     [](const char* v, DisplaySettings& s) { return parse_yes_no(v, s.resizable); }},
    {"aspect", "PCSCREEN_ASPECT", "frame or 4:3", "frame",
     [](const char* v, DisplaySettings& s) {
         if (equal_nocase(v, "frame")) return s.aspect_4_3 = false, true;
         if (equal_nocase(v, "4:3")) return s.aspect_4_3 = true, true;
         return false;
     }},
    {"sharp", "PCSCREEN_SHARP", "nearest or sharp-bilinear", "nearest",
     [](const char* v, DisplaySettings& s) {
         if (equal_nocase(v, "nearest")) return s.sharp_bilinear = false, true;
         if (equal_nocase(v, "sharp-bilinear")) return s.sharp_bilinear = true, true;
         return false;
     }},
    {"pause_when", "PCSCREEN_PAUSE_WHEN", "never, minimised or unfocused", "never",
     [](const char* v, DisplaySettings& s) {
         if (equal_nocase(v, "never")) return s.pause_when = PauseWhen::never, true;
         // Both spellings are accepted, as the complaint names only one.
         if (equal_nocase(v, "minimised") || equal_nocase(v, "minimized"))
             return s.pause_when = PauseWhen::minimised, true;
         if (equal_nocase(v, "unfocused")) return s.pause_when = PauseWhen::unfocused, true;
         return false;
     }},
};

// Null for a name not in keys; the match ignores case.
const Key* key_named(const char* name) {
    for (const Key& k : keys)
        if (equal_nocase(name, k.name)) return &k;
    return nullptr;
}

void complain(std::string& complaints, const std::string& line) { complaints += "settings: " + line + "\n"; }

// A bad value leaves the setting at its default, whatever came before it.
void apply(const Key& key, const char* value, const std::string& where, DisplaySettings& s, std::string& complaints) {
    if (key.parse(value, s)) return;
    // where is the file path or the environment variable's name, so the complaint tells which
    // source holds the bad value.
    complain(complaints, where + ": " + key.name + " = \"" + value + "\" is not " + key.accepts + "; using " +
                             key.fallback);
    key.parse(key.fallback, s);
}

// Passed through the INI library's user pointer, so on_entry can reach the path, the settings and
// the complaints.
struct FileReading {
    const std::string* path;
    DisplaySettings* settings;
    std::string* complaints;
};

// Returning 1 tells ini_parse_file the entry was handled, so an unknown key is never also reported
// as a bad line.
int on_entry(void* user, const char* section, const char* name, const char* value) {
    FileReading& r = *static_cast<FileReading*>(user);
    // Only the [display] section holds settings; the same key under another section is reported as
    // unknown.
    const Key* key = equal_nocase(section, "display") ? key_named(name) : nullptr;
    if (!key) {
        complain(*r.complaints, *r.path + ": unknown setting [" + std::string(section) + "] " + name +
                                    " = \"" + value +
                                    "\"; the settings are scale, resizable, aspect, sharp and pause_when in [display]");
        return 1;
    }
    apply(*key, value, *r.path, *r.settings, *r.complaints);
    return 1;
}

}  // namespace

// Defaults first, then the file, then the environment, so a variable overrides the file. env is
// given as a function so callers can supply something other than getenv.
DisplaySettings settings_read(const std::string& path, const std::function<const char*(const char*)>& env,
                              std::string& complaints) {
    DisplaySettings s;
    if (FILE* file = fopen(path.c_str(), "r")) {
        FileReading reading{&path, &s, &complaints};
        // A positive result is the number of a line the library could not parse.
        const int bad_line = ini_parse_file(file, on_entry, &reading);
        // A folder opens but gives no line; that is a file we cannot read.
        if (ferror(file))
            complain(complaints, path + ": cannot be read (" + strerror(errno) + "); using the defaults");
        else if (bad_line > 0)
            complain(complaints, path + ": line " + std::to_string(bad_line) +
                                     " is neither [section] nor key = value; it is skipped");
        fclose(file);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        // A missing file, or a missing folder on its path, leaves the defaults in place without
        // complaint.
        complain(complaints, path + ": cannot be read (" + strerror(errno) + "); using the defaults");
    }
    for (const Key& key : keys) {
        const char* value = env(key.env);
        // An empty variable counts as unset.
        if (value && *value) apply(key, value, key.env, s, complaints);
    }
    return s;
}

std::string settings_path(const std::string& program_name) {
    const std::string config = platform_config_home();
    // With config home C and program P this gives C/P/settings.ini. An empty result makes fopen
    // fail with ENOENT, so the defaults apply silently.
    return config.empty() ? std::string() : config + "/" + program_name + "/settings.ini";
}

void display_settings_load() {
    std::string complaints;
    in_force = settings_read(settings_path(platform_program_name()), getenv, complaints);
    // Every complaint is written to standard error at once, after all the reading.
    if (!complaints.empty()) fputs(complaints.c_str(), stderr);
}

const DisplaySettings& display_settings() { return in_force; }
// Replaces every setting, without running them through the parse rules.
void display_settings_set(const DisplaySettings& settings) { in_force = settings; }
