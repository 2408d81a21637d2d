// The person's display settings: the file, the environment over it, and every
// value that is not accepted giving one line and the default, never a refusal
// to start.
#include <gtest/gtest.h>

#include "runtime/platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <vector>

namespace {

// One row of the table: the settings file's text, if any, the variables the lookup answers, the
// settings wanted and, in order, a piece of text each complaint line must contain.
struct SettingsCase {
    const char* name;
    const char* file;  // null: no file at all
    std::map<std::string, std::string> env;
    DisplaySettings want;
    std::vector<std::string> lines;  // what the complaint lines must hold, one entry per line
};

// Builds the wanted settings in field order: scale (0 is what "auto" gives), resizable, 4:3
// aspect, sharp-bilinear, pause.
DisplaySettings with(int32_t scale, bool resizable, bool aspect, bool sharp, PauseWhen pause) {
    return {scale, resizable, aspect, sharp, pause};
}

// Whatever a value-initialised DisplaySettings holds is what every rejected value must fall back
// to.
const DisplaySettings defaults{};

// The rows show that a variable overrides the file key by key, and a rejected variable gives the
// default rather than the file's value.
const SettingsCase settings_cases[] = {
    {"no file, no variables", nullptr, {}, defaults, {}},
    {"file only",
     "; my settings\n[display]\nscale = 3\nresizable = yes\naspect = 4:3\nsharp = sharp-bilinear\n"
     "pause_when = minimised\n",
     {},
     with(3, true, true, true, PauseWhen::minimised),
     {}},
    {"file with auto and other spellings", "[Display]\nSCALE=Auto\nresizable=true\npause_when=unfocused\n", {},
     with(0, true, false, false, PauseWhen::unfocused), {}},
    {"environment only",
     nullptr,
     {{"PCSCREEN_SCALE", "auto"},
      {"PCSCREEN_RESIZABLE", "no"},
      {"PCSCREEN_ASPECT", "4:3"},
      {"PCSCREEN_SHARP", "nearest"},
      {"PCSCREEN_PAUSE_WHEN", "minimized"}},
     with(0, false, true, false, PauseWhen::minimised),
     {}},
    {"both: the environment wins, the file keeps the rest",
     "[display]\nscale = 2\naspect = 4:3\npause_when = unfocused\n",
     {{"PCSCREEN_SCALE", "4"}, {"PCSCREEN_PAUSE_WHEN", "never"}},
     with(4, false, true, false, PauseWhen::never),
     {}},
    {"an empty variable is no setting", "[display]\nscale = 2\n", {{"PCSCREEN_SCALE", ""}},
     with(2, false, false, false, PauseWhen::never), {}},
    {"every bad value in the file: one line each, the defaults",
     "[display]\nscale = 0\nresizable = maybe\naspect = 16:9\nsharp = blurry\npause_when = always\n",
     {},
     defaults,
     {"scale = \"0\"", "resizable = \"maybe\"", "aspect = \"16:9\"", "sharp = \"blurry\"", "pause_when = \"always\""}},
    {"scale out of range or not a number", "[display]\nscale = 17\n", {{"PCSCREEN_SCALE", "2x"}}, defaults,
     {"scale = \"17\"", "PCSCREEN_SCALE: scale = \"2x\""}},
    {"a bad variable does not fall back to the file", "[display]\naspect = 4:3\n", {{"PCSCREEN_ASPECT", "wide"}},
     defaults, {"PCSCREEN_ASPECT: aspect = \"wide\" is not frame or 4:3; using frame"}},
    {"unknown key and key outside [display]", "[display]\nzoom = 2\nscale = 2\n[sound]\nvolume = 3\n", {},
     with(2, false, false, false, PauseWhen::never), {"[display] zoom = \"2\"", "[sound] volume = \"3\""}},
    {"a line that is no setting", "[display]\nscale = 2\nfullscreen\n", {},
     with(2, false, false, false, PauseWhen::never), {"line 3"}},
};

// Each test gets its own folder from mkdtemp, so path_ names nothing until a case writes the file
// or the unreadable-file test puts a folder there.
class SettingsTable : public ::testing::TestWithParam<SettingsCase> {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char folder[] = "/tmp/settings-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        path_ = folder_ + "/settings.ini";
    }
    // Both a file and a folder may sit at path_: unlink removes the one, rmdir the other, and
    // whichever does not apply fails quietly before the outer folder goes.
    void TearDown() override {
        unlink(path_.c_str());
        rmdir(path_.c_str());
        rmdir(folder_.c_str());
    }
    std::string folder_, path_;
};

TEST_P(SettingsTable, ReadsFileThenEnvironment) {
    const SettingsCase& c = GetParam();
    // The temporary stream is flushed and closed at the end of this statement, before
    // settings_read opens the file.
    if (c.file) std::ofstream(path_) << c.file;
    std::string complaints;
    const DisplaySettings got = settings_read(
        path_,
        [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        },
        complaints);
    EXPECT_EQ(got.scale, c.want.scale);
    EXPECT_EQ(got.resizable, c.want.resizable);
    EXPECT_EQ(got.aspect_4_3, c.want.aspect_4_3);
    EXPECT_EQ(got.sharp_bilinear, c.want.sharp_bilinear);
    EXPECT_EQ(got.pause_when, c.want.pause_when);
    // One line per complaint, each naming what it complains of and the file
    // or variable it came from.
    std::vector<std::string> lines;
    // Splits the complaints at each newline: "a\nb\n" gives "a" and "b".
    for (size_t at = 0; at < complaints.size();) {
        const size_t end = complaints.find('\n', at);
        lines.push_back(complaints.substr(at, end - at));
        at = end + 1;
    }
    // The count must match first, so a missing or extra complaint stops the case before the
    // line-by-line checks.
    ASSERT_EQ(lines.size(), c.lines.size()) << complaints;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        // A line not about a PCSCREEN_ variable came from the file and must name its path.
        if (std::string(c.lines[i]).find("PCSCREEN_") == std::string::npos) {
            EXPECT_NE(lines[i].find(path_), std::string::npos) << lines[i];
        }
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "file only" becomes "file_only".
INSTANTIATE_TEST_SUITE_P(Cases, SettingsTable, ::testing::ValuesIn(settings_cases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A settings "file" that cannot be read (here a folder in its place, which
// even root cannot read as a file): one line, the defaults, and the
// environment still counts.
TEST_F(SettingsTable, UnreadableFileGivesOneLineAndTheDefaults) {
    // A folder where the file should be makes opening it for reading fail.
    ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);
    std::string complaints;
    const DisplaySettings got = settings_read(
        path_, [](const char* name) -> const char* { return std::string(name) == "PCSCREEN_SCALE" ? "2" : nullptr; },
        complaints);
    // The variable's scale of 2 still applies over the defaults.
    EXPECT_EQ(got, with(2, false, false, false, PauseWhen::never));
    // Exactly one newline means exactly one complaint line.
    EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1) << complaints;
    EXPECT_NE(complaints.find(path_ + ": cannot be read"), std::string::npos) << complaints;
}

}  // namespace
