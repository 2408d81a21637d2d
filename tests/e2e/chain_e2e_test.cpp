// A program started with the chain tag and a chain file: its window shows
// the handed-over screen pixel for pixel, the file is gone and the process
// works in the folder the file named. The game started with a file whose
// page record its screen cannot take reports error 75 and plays on.
#include "game_screens.h"

#include "chain_writer.h"
#include "game/game.h"
#include "runtime/files/chain_file.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image_ops.h"
#include "runtime/text/strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>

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
    // A name for the chain file in the programs' folder, where start-up takes it.
    std::string chain_name() {
        char name[16];
        snprintf(name, sizeof name, "chain%03d.tmp", int(getpid() % 1000));
        chain_path = std::string(PROGRAMS_DIR) + "/" + name;
        return name;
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

    const std::string name = chain_name();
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

TEST_F(ChainedProgram, TheGameReportsARecordItsScreenCannotTakeAndDrawsItsTitle) {
    struct BadRecord {
        const char* what;
        std::function<void(ImageRecord&)> edit;
    };
    const BadRecord cases[] = {
        {"32 bits per pixel", [](ImageRecord& r) { r.bits_per_pixel = 32; }},
        {"a viewport from -1 to the largest int",
         [](ImageRecord& r) {
             r.view_x1 = r.view_y1 = -1;
             r.view_x2 = r.view_y2 = INT_MAX;
             r.coordinate_mode = 1;
         }},
    };
    // The title as the game draws it on a mode-9 screen of its own.
    string_storage_init();
    const Screenshot title = game_title_expected();

    for (const BadRecord& c : cases) {
        SCOPED_TRACE(c.what);
        // A mode-9 screen with a picture on it, its record then damaged.
        screen_from_zero();
        screen_set_mode(9, 0, 0, screen_mode_given);
        screen_pattern_draw("NOT SHOWN");
        ImageRecord record = *image_display();
        c.edit(record);
        const std::string name = chain_name();
        ASSERT_TRUE(ChainFileBuilder().header(folder).mode(9).page(0, record).end().write(chain_path));

        ProgramProcess p(x, "v3900", {std::string(chain_tag) + name});
        const Window box = find_window(x, "Unhandled Error #75", 15000);
        ASSERT_NE(box, 0u) << "no error box; " << p.stderr_text();
        press_key(x, box, "Return");  // Yes: go on with the next statement
        Window w = 0;
        ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return same(s, title); }, 5000);
        if (!same(got, title)) write_ppm(got, "chain_game_title_got.ppm");
        EXPECT_TRUE(same(got, title)) << difference(got, title);
        EXPECT_EQ(p.stderr_text().find("Sanitizer"), std::string::npos) << p.stderr_text();
        EXPECT_EQ(p.stderr_text().find("runtime error"), std::string::npos) << p.stderr_text();
        closes_cleanly(p, w);
    }
}

}  // namespace
