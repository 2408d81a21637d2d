// A clean file layer in a scratch folder of its own for each test, with the
// screen and the strings built from zero for the chain check.
#pragma once

#include "runtime/core/error.h"
#include "runtime/files/file_table.h"
#include "runtime/files/files.h"
#include "runtime/screen/image.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <dirent.h>

// Each test runs in a fresh folder made by mkdtemp under /tmp and made current, so the tests'
// relative names land there.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_from_zero();
        startup_images_create();
        string_storage_init();
        file_lists_create();
        // getcwd with a null buffer allocates the string, which is freed once copied.
        char* cwd = getcwd(nullptr, 0);
        home_ = cwd;
        free(cwd);
        char pattern[] = "/tmp/files_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        // A failed ASSERT here stops the test before its body, so no test writes into the starting
        // folder.
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
    }
    void TearDown() override {
        // Clears any code a test left pending and rebuilds the file lists, then returns to the
        // starting folder and deletes the scratch folder.
        PendingError.store(0);
        file_lists_create();
        chdir(home_.c_str());
        std::system(("rm -rf '" + scratch_ + "'").c_str());
    }

    // Returns the pending code and resets it to 0 in one step.
    static uint32_t take_error() { return PendingError.exchange(0); }
    static RtString* text(const std::string& s) { return string_temporary_copy(s.data(), int32_t(s.size())); }
    static void write_file(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static bool exists(const std::string& path) {
        struct stat st {};
        // lstat does not follow links, so a link counts as existing even when its target is gone.
        return lstat(path.c_str(), &st) == 0;
    }
    // The names in a folder, for checking that nothing else went.
    static std::set<std::string> listing(const std::string& folder) {
        std::set<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
    static std::string current_folder() {
        char* cwd = getcwd(nullptr, 0);
        std::string s = cwd ? cwd : "";
        free(cwd);
        return s;
    }

    std::string scratch_, home_;
};
