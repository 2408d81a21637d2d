// The end-to-end harness itself: a started program leaves nothing behind in
// the temporary folder.
#include <gtest/gtest.h>

#include "x_session.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Names in the folder other than "." and "..", in directory order; an empty list when the folder
// cannot be opened.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// Each name with a space before it, for the failure message after "left behind:".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += " " + n;
    return out;
}

TEST(Harness, AStartedProgramLeavesNoFileInTheTemporaryFolder) {
    char folder[] = "/tmp/e2e-harness-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // getenv may return null, so before tells an unset TMPDIR from one set to an empty string when
    // it is put back below.
    const char* before = getenv("TMPDIR");
    const std::string kept = before ? before : "";
    setenv("TMPDIR", folder, 1);
    {
        // Without a display the program ends at once with its one line.
        ProgramProcess p("minimal");
        EXPECT_EQ(p.wait_exit(10000), 1);
        EXPECT_NE(p.stderr_text(), "") << "the program's output is read from the folder";
        EXPECT_FALSE(entries(folder).empty()) << "the outputs are in the folder while the program is known";
    }
    // Read after the block, once p has been destroyed, so the check covers what remains after the
    // program object is gone.
    const std::vector<std::string> left = entries(folder);
    EXPECT_TRUE(left.empty()) << "left behind:" << joined(left);
    if (before)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // Leftovers are removed first because rmdir only takes away an empty folder.
    for (const std::string& name : left) unlink((std::string(folder) + "/" + name).c_str());
    rmdir(folder);
}

}  // namespace
