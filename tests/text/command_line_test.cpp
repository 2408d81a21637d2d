// The command line and the directories start-up hands the program.
#include "runtime/text/command_line.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The folder is everything before the last '\' or '/'. With no separator, a drive prefix such as
// "D:" is kept and a bare name gives an empty folder.
TEST(Startup, ExecutableFolderCutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\game.exe", "C:"},  // the drive's current directory, not its root
        {"C:\\games\\shooter\\game.exe", "C:\\games\\shooter"},
        {"/usr/local/bin/game", "/usr/local/bin"},
        {"/game", ""},
        {"D:game.exe", "D:"},
        {"game", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(executable_folder(c.path), c.folder) << c.path;
}

// Everything after argv[0] is joined with single spaces, and "b c" is copied unquoted. An argc of
// 1 or 0 gives an empty line.
TEST(Startup, CommandLineJoinsTheArgumentsAfterTheProgramName) {
    std::vector<std::string> words{"game", "a", "b c", "d"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    EXPECT_EQ(command_line_text(4, argv.data()), "a b c d");
    EXPECT_EQ(command_line_text(1, argv.data()), "");
    EXPECT_EQ(command_line_text(0, argv.data()), "");
}

TEST(Startup, CurrentDirectoryReadGivesATemporaryCopyOfTheDirectory) {
    emulated_memory_clear();
    string_storage_init();
    // The count taken before the read lets string_cleanup_temporaries release the temporary copy
    // afterwards.
    const uint32_t mark = string_temporary_count();
    RtString* dir = current_directory_read();
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir->data, size_t(dir->length)), expected);
    EXPECT_TRUE(dir->temporary);
    string_cleanup_temporaries(mark, 0);
}

// The directories outlive the statements: the first statement's clean-up and
// the strings made after it leave them as they were read.
TEST(Startup, DirectoriesAreHeldAsPermanentStrings) {
    emulated_memory_clear();
    string_storage_init();
    char before[4096];
    // The working directory before and after directories_init differs: afterwards it is the
    // executable's folder, and chdir restores the old one for later tests.
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const uint32_t mark = string_temporary_count();
    directories_init();
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    ASSERT_EQ(chdir(before), 0);
    string_cleanup_temporaries(mark, 0);
    // Twenty new 44-byte temporaries fill the space the clean-up freed; the directory strings must
    // still read as before.
    for (int i = 0; i < 20; ++i) string_temporary_copy("a string that takes the place of a freed one", 44);
    const struct {
        RtString* value;
        const char* want;
    } cases[] = {{startup_directory, before}, {executable_directory, after}};
    for (const auto& c : cases) {
        ASSERT_NE(c.value, nullptr);
        EXPECT_FALSE(c.value->temporary);
        EXPECT_EQ(std::string(c.value->data, size_t(c.value->length)), c.want);
    }
    EXPECT_EQ(std::string(after), executable_folder(platform_executable_path()));
    string_cleanup_temporaries(mark, 0);
}

}  // namespace
