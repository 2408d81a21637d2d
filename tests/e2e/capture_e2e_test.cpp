// Print Screen and Shift+Print Screen in a real window: the saved PNG is the
// frame pixel for pixel (read back with libpng), carries the 4:3 pixel
// aspect only when asked, never replaces a file, and a folder that cannot be
// written costs one line and nothing else; the clipboard holds the text
// screen as UTF-8 (Latin-1 for older programs) and a graphics screen (the
// game's too) as a PNG, large ones in pieces.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>
#include "tests/support/screen_from_zero.h"

#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/strings.h"

#include "game_screens.h"
#include "window_checks.h"

#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

struct Png {
    Screenshot picture;
    bool has_phys = false;
    uint32_t phys_x = 0, phys_y = 0;
};

// Reads a PNG from memory with libpng, as any viewer would.
bool png_read(const std::string& bytes, Png& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    out.picture.width = int(image.width);
    out.picture.height = int(image.height);
    out.picture.pixels.clear();
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.picture.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    // The simplified reader hides pHYs: look for the chunk itself.
    const size_t at = bytes.find("pHYs");
    out.has_phys = at != std::string::npos && at + 12 <= bytes.size();
    if (out.has_phys) {
        auto word = [&](size_t p) {
            return uint32_t(uint8_t(bytes[p])) << 24 | uint32_t(uint8_t(bytes[p + 1])) << 16 |
                   uint32_t(uint8_t(bytes[p + 2])) << 8 | uint32_t(uint8_t(bytes[p + 3]));
        };
        out.phys_x = word(at + 4);
        out.phys_y = word(at + 8);
    }
    return true;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> pngs_in(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".png") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Files in the folder, waiting up to timeout_ms for count of them.
std::vector<std::string> pngs_once_there_are(const std::string& folder, size_t count, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> found = pngs_in(folder);
    while (found.size() < count && Clock::now() < deadline) {
        pause_ms(20);
        found = pngs_in(folder);
    }
    return found;
}


Screenshot noise_expected() {
    screen_set_mode(12, 0, 0, screen_mode_given);
    uint32_t state = 12345;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            state = state * 1103515245u + 12345u;
            pixel_set(float(x), float(y), int32_t((state >> 16) & 15), pixel_colour_given);
        }
    return indexed_expected(*image_display());
}

struct Capture : WindowTest {
    // The program's window once it has the size given (0: any) and shows the
    // expected picture.
    Window showing(const ProgramProcess& p, const Screenshot& want, int width, int height) {
        const Window w = find_window(x, "Untitled", 10000);
        EXPECT_NE(w, 0u) << p.stderr_text();
        if (!w) return 0;
        if (width) {
            EXPECT_TRUE(window_size_is(x, w, width, height, 5000));
        }
        if (want.width == width && want.height == height) {
            const Screenshot shot = shot_until(x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
            EXPECT_TRUE(same(shot, want)) << difference(shot, want);
        }
        focus_window(x, w);
        return w;
    }
    void print_screen(bool shift) {
        if (shift) key_event(x, keycode::left_shift, true);
        key_chord(x, {keycode::print});
        if (shift) key_event(x, keycode::left_shift, false);
    }
    // The selection's content for a target, once the program owns it.
    // How the last such wait went, for a failure's message: the number of
    // reads and the longest (a read that never ends is a transfer that hung;
    // many short ones, a selection nobody owned).
    std::string last_selection_reads;
    std::string selection(const std::string& which, const std::string& target, int timeout_ms) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::string got;
        int reads = 0;
        double longest_ms = 0;
        do {
            const auto start = Clock::now();
            got = x.output({"xclip", "-o", "-selection", which, "-t", target}, timeout_ms);
            ++reads;
            longest_ms =
                std::max(longest_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!got.empty()) break;
            pause_ms(50);
        } while (Clock::now() < deadline);
        if (got.empty())
            last_selection_reads = std::to_string(reads) + " reads of " + target + ", the longest " +
                                   std::to_string(int(longest_ms)) + " ms; TARGETS then: " +
                                   x.output({"xclip", "-o", "-selection", which, "-t", "TARGETS"}, 2000);
        return got;
    }
};

TEST_F(Capture, PrintScreenSavesTheFrameTwiceInASecondWithoutPixelAspect) {
    const Screenshot card = test_card_expected();
    ProgramProcess p(x, "testcard");
    const Window w = showing(p, card, 640, 350);
    ASSERT_NE(w, 0u);
    print_screen(false);
    print_screen(false);
    const std::string folder = p.pictures_folder() + "/testcard";
    const std::vector<std::string> files = pngs_once_there_are(folder, 2, 5000);
    ASSERT_EQ(files.size(), 2u) << p.stderr_text();
    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).filename().string();
        // testcard-YYYYMMDD-HHMMSS-NNN.png
        EXPECT_EQ(name.size(), std::string("testcard-20260101-120000-000.png").size()) << name;
        EXPECT_EQ(name.rfind("testcard-", 0), 0u) << name;
        Png png;
        ASSERT_TRUE(png_read(file_bytes(file), png)) << file;
        EXPECT_TRUE(same(png.picture, card)) << difference(png.picture, card);
        EXPECT_FALSE(png.has_phys);
        // One line each, naming the file.
        EXPECT_NE(p.stderr_once_it_holds(file, 3000).find("screenshot: saved " + file), std::string::npos);
    }
    // Alt+Print Screen is System Request, the keyboard's: no picture.
    key_chord(x, {keycode::left_alt, keycode::print});
    pause_ms(500);
    EXPECT_EQ(pngs_in(folder).size(), 2u);
    // The program goes on drawing and answering.
    closes_cleanly(p, w);
}

TEST_F(Capture, WithAspect43TheFileCarriesThePixelAspect) {
    const Screenshot card = test_card_expected();
    ProgramProcess p(x, "testcard", {}, {"PCSCREEN_ASPECT=4:3"});
    const Window w = showing(p, card, 0, 0);
    pause_ms(200);  // a first frame shown
    ASSERT_NE(w, 0u);
    print_screen(false);
    const std::vector<std::string> files = pngs_once_there_are(p.pictures_folder() + "/testcard", 1, 5000);
    ASSERT_EQ(files.size(), 1u) << p.stderr_text();
    Png png;
    ASSERT_TRUE(png_read(file_bytes(files[0]), png));
    // Still the frame's own pixels; 640 x 350 shown as 640 x 480: each pixel
    // 48:35 as high as wide.
    EXPECT_TRUE(same(png.picture, card)) << difference(png.picture, card);
    ASSERT_TRUE(png.has_phys);
    EXPECT_EQ(png.phys_x * 35, png.phys_y * 48) << png.phys_x << ":" << png.phys_y;
    closes_cleanly(p, w);
}

// No pictures folder can be made (its parent is a file) and the folder the
// program was started in is gone: one line, and the program runs on.
TEST_F(Capture, AFolderThatCannotBeWrittenGivesOneLine) {
    const Screenshot card = test_card_expected();
    char start[] = "/tmp/e2e-start-XXXXXX";
    ASSERT_NE(mkdtemp(start), nullptr);
    const std::string blocker = std::string(start) + ".file";
    std::ofstream(blocker) << "not a folder";
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(start), 0);
    ProgramProcess p(x, "testcard", {}, {"XDG_PICTURES_DIR=" + blocker + "/Pictures"});
    ASSERT_EQ(chdir(here.c_str()), 0);
    const Window w = showing(p, card, 640, 350);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(rmdir(start), 0);
    print_screen(false);
    const std::string err = p.stderr_once_it_holds("screenshot: could not save", 5000);
    unlink(blocker.c_str());
    EXPECT_NE(err.find("screenshot: could not save testcard-"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(p.running());
    closes_cleanly(p, w);
}

TEST_F(Capture, ShiftPrintScreenCopiesTheTextScreenAsUtf8AndLatin1) {
    ProgramProcess p(x, "text_page");
    const Window w = showing(p, Screenshot{}, 640, 400);
    ASSERT_NE(w, 0u);
    // A person copies the text once it is there to see.
    auto drawn = [](const Screenshot& s) {
        return std::any_of(s.pixels.begin(), s.pixels.end(), [](uint32_t c) { return c != 0; });
    };
    ASSERT_TRUE(drawn(shot_until(x, w, drawn, hang_limit_ms))) << "the text never showed";
    focus_window(x, w);
    print_screen(true);
    const std::string blank_rows(22, '\n');
    const std::string utf8 = "╔══╗\n║Café Grün £\n╚══╝\n" + blank_rows;
    // Programs older than UTF-8 get Latin-1: box drawing has no form there.
    const std::string latin1 = "????\n?Caf\xe9 Gr\xfcn \xa3\n????\n" + blank_rows;
    const struct {
        const char *selection, *target;
        const std::string& want;
    } cases[] = {
        {"clipboard", "UTF8_STRING", utf8},
        {"primary", "UTF8_STRING", utf8},
        {"clipboard", "text/plain;charset=utf-8", utf8},
        {"clipboard", "STRING", latin1},
        {"primary", "STRING", latin1},
        {"clipboard", "TEXT", latin1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selection(c.selection, c.target, 5000), c.want) << c.selection << " " << c.target;
    // What a program reads first to choose among them.
    const std::string targets = "\n" + selection("clipboard", "TARGETS", 5000);
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
        EXPECT_NE(targets.find("\n" + std::string(target) + "\n"), std::string::npos)
            << target << " not among" << targets;
    // No file is written for the clipboard.
    EXPECT_TRUE(pngs_in(p.pictures_folder() + "/text_page").empty());
    closes_cleanly(p, w);
}

// The test card, and the game's own title screen, which waits for any key:
// Print Screen is not one the game sees. Shift goes down before the program
// starts: pressed at the title it is a key like any other, and the game would
// start with it.
TEST_F(Capture, ShiftPrintScreenCopiesAGraphicsScreenAsPng) {
    string_storage_init();
    const struct {
        const char* program;
        Screenshot frame;
    } cases[] = {{"testcard", test_card_expected()}, {"v3900", game_title_expected()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        key_event(x, keycode::left_shift, true);
        ProgramProcess p(x, c.program);
        const Window w = showing(p, c.frame, 640, 350);
        ASSERT_NE(w, 0u);
        key_chord(x, {keycode::print});
        key_event(x, keycode::left_shift, false);
        Png png;
        ASSERT_TRUE(png_read(selection("clipboard", "image/png", 5000), png)) << p.stderr_text() << last_selection_reads;
        EXPECT_TRUE(same(png.picture, c.frame)) << difference(png.picture, c.frame);
        // A text target is not offered for a picture.
        EXPECT_EQ(x.output({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}), "");
        // The program did not take the key: the same frame still shows.
        pause_ms(200);
        EXPECT_TRUE(same(screenshot(x, w), c.frame));
        closes_cleanly(p, w);
    }
}

// Noise does not compress: its PNG is larger than one piece and goes by INCR.
TEST_F(Capture, ALargePictureGoesInPieces) {
    const Screenshot noise = noise_expected();
    ProgramProcess p(x, "noise_card");
    const Window w = showing(p, noise, 640, 480);
    ASSERT_NE(w, 0u);
    print_screen(true);
    const std::string bytes = selection("clipboard", "image/png", 10000);
    EXPECT_GT(bytes.size(), 100000u) << last_selection_reads;
    Png png;
    ASSERT_TRUE(png_read(bytes, png)) << p.stderr_text();
    EXPECT_TRUE(same(png.picture, noise)) << difference(png.picture, noise);
    closes_cleanly(p, w);
}

}  // namespace
