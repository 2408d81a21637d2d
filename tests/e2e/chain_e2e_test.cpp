// A program started with the chain tag and a chain file: its window shows
// the handed-over screen pixel for pixel, the file is gone and the process
// works in the folder the file named.
#include "window_checks.h"

#include "chain_writer.h"
#include "runtime/files/chain_file.h"
#include "runtime/screen/image_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

struct ChainedProgram : WindowTest {
    std::string folder, chain_path;
    void SetUp() override {
        WindowTest::SetUp();
        char pattern[] = "/tmp/chain_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        unlink(chain_path.c_str());
        rmdir(folder.c_str());
    }
};

std::string process_folder(pid_t pid) {
    char buf[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

TEST_F(ChainedProgram, ShowsTheHandedOverScreenInTheFolderItNames) {
    // The screen a chaining program leaves: a mode-9 pattern with colours of
    // its own in the palette, so a default palette would show.
    screen_set_mode(9, 0, 0, screen_mode_given);
    palette_set_entry(1, 0x00FF8000, 0, true);
    palette_set_entry(14, 0x0000C0FF, 0, true);
    screen_pattern_draw("HANDED OVER");
    const Screenshot want = indexed_expected(*image_display());

    // The file lies in the program's own folder, where start-up takes it.
    char name[16];
    snprintf(name, sizeof name, "chain%03d.tmp", int(getpid() % 1000));
    chain_path = std::string(PROGRAMS_DIR) + "/" + name;
    ASSERT_TRUE(chain_file_of_screen(folder).write(chain_path));

    ProgramProcess p(x, "chainview", {"level2", std::string(chain_tag) + name});
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    const Screenshot got = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
    if (!same(got, want)) write_ppm(got, "chainview_got.ppm");
    ASSERT_TRUE(same(got, want)) << difference(got, want);

    struct stat st {};
    EXPECT_NE(stat(chain_path.c_str(), &st), 0) << "the chain file is still there";
    EXPECT_EQ(process_folder(p.pid()), folder);
    closes_cleanly(p, w);
}

}  // namespace
