// The start-of-program chain check: which command lines start it, what a
// valid chain file restores, and that no chain file, however damaged, makes
// it read or write outside its buffers, crash, or delete another file.
#include "files_fixture.h"

#include "chain_writer.h"
#include "runtime/files/chain_file.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/text/command_line.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

const std::string tag = chain_tag;

// Everything of one image that a restore must bring back.
struct ImageState {
    std::vector<uint8_t> record;  // the 176-byte form
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
    bool operator==(const ImageState&) const = default;
};

ImageState image_state(int32_t number) {
    const ImageRecord& r = *image_record(number);
    ImageState s;
    s.record.resize(image_record_bytes);
    image_record_to_bytes(r, s.record.data());
    s.pixels.assign(r.pixels, r.pixels + size_t(r.width) * r.height * r.bytes_per_pixel);
    if (r.palette) s.palette.assign(r.palette, r.palette + 256);
    return s;
}

// The whole screen: every page, and which are active and shown.
struct ScreenSnapshot {
    std::vector<ImageState> pages;
    int32_t active = 0, visual = 0;
    bool is_image = false;
    bool operator==(const ScreenSnapshot&) const = default;
};

int32_t page_of(int32_t number) {
    for (uint32_t p = 0; p < screen_page_count(); ++p)
        if (screen_page_number(int32_t(p)) == number) return int32_t(p);
    return -1;
}

ScreenSnapshot screen_snapshot() {
    ScreenSnapshot s;
    for (uint32_t p = 0; p < screen_page_count(); ++p)
        if (const int32_t n = screen_page_number(int32_t(p))) s.pages.push_back(image_state(n));
    s.active = page_of(image_destination_number());
    s.visual = page_of(image_display_number());
    s.is_image = screen_is_image();
    return s;
}

class ChainCheckTest : public FilesTest {
protected:
    void set_command_line(const std::string& line) {
        command_line = string_permanent_copy(line.data(), int32_t(line.size()));
    }
    std::string command_line_value() const { return std::string(command_line->data, size_t(command_line->length)); }

    // A folder to change to, with a file in it that must survive.
    std::string target_folder() {
        const std::string folder = scratch_ + "/target";
        mkdir(folder.c_str(), 0755);
        write_file(folder + "/keep.tmp", "keep");
        return folder;
    }
    // Writes the chain file, leaves a file beside it that must survive, runs
    // the check with the tag and name after "level2", and returns the error.
    uint32_t run(const ChainFileBuilder& file, const std::string& name = "chain123.tmp") {
        EXPECT_TRUE(file.write(scratch_ + "/" + name));
        write_file(scratch_ + "/chain124.tmp", "another program's");
        set_command_line("level2 " + tag + name);
        chain_check();
        return take_error();
    }
};

TEST_F(ChainCheckTest, ValidFileRestoresScreenChangesFolderAndDropsTheTag) {
    const std::string folder = target_folder();
    screen_set_mode(9, 0, 0, screen_mode_given);
    screen_pattern_draw("LEVEL 1");
    const ChainFileBuilder file = chain_file_of_screen(folder);
    const ScreenSnapshot saved = screen_snapshot();

    screen_from_zero();
    EXPECT_EQ(run(file), 0u);
    EXPECT_TRUE(screen_snapshot() == saved);
    EXPECT_EQ(current_folder(), folder);
    EXPECT_EQ(command_line_value(), "level2");
    EXPECT_FALSE(exists(scratch_ + "/chain123.tmp"));
    EXPECT_TRUE(exists(scratch_ + "/chain124.tmp"));
    EXPECT_TRUE(exists(folder + "/keep.tmp"));
    EXPECT_EQ(file_free_number(), 1) << "the chain file was closed";
}

TEST_F(ChainCheckTest, CommandLinesWithoutTheTagChangeNothing) {
    const std::string folder = target_folder();
    const ChainFileBuilder file = ChainFileBuilder().header(folder).mode(9).end();
    ASSERT_TRUE(file.write("chain123.tmp"));
    const std::string lines[] = {
        "level2 and a name that is long.tmp",         // .tmp and long enough, but no tag
        tag.substr(1) + "chain123.tmp",               // 31 characters
        "level2 " + tag + "chain123.tm",              // no .tmp
        "level2 (unique-tag:=/@*$+-)chain123.tmp x",  // the tag not at the end
        "level2 (unique-tag:=/@*$+-)chair123.tmp",    // not a chain file name
    };
    const ScreenSnapshot before = screen_snapshot();
    for (const std::string& line : lines) {
        set_command_line(line);
        chain_check();
        EXPECT_EQ(take_error(), 0u) << line;
        EXPECT_EQ(command_line_value(), line);
        EXPECT_EQ(current_folder(), scratch_) << line;
        EXPECT_TRUE(exists("chain123.tmp")) << line;
        EXPECT_TRUE(screen_snapshot() == before) << line;
    }
}

TEST_F(ChainCheckTest, OnlyTheEndMarkerRestoresNothingButChangesFolder) {
    const std::string folder = target_folder();
    const ScreenSnapshot before = screen_snapshot();
    ASSERT_TRUE(ChainFileBuilder().header(folder).end().write("chain001.tmp"));
    set_command_line(tag + "chain001.tmp");
    chain_check();
    EXPECT_EQ(take_error(), 0u);
    EXPECT_TRUE(screen_snapshot() == before);
    EXPECT_EQ(current_folder(), folder);
    EXPECT_EQ(command_line_value(), "") << "no argument, so no separating space to drop";
    EXPECT_FALSE(exists(scratch_ + "/chain001.tmp"));
}

TEST_F(ChainCheckTest, MissingChainFileChangesNothingAndLeavesNoFile) {
    set_command_line("x " + tag + "chain404.tmp");
    chain_check();
    EXPECT_EQ(take_error(), 0u);
    EXPECT_TRUE(listing(".").empty());
    EXPECT_EQ(current_folder(), scratch_);
    EXPECT_EQ(command_line_value(), "x");
}

// Screens of every kind the restore rebuilds, each saved and restored byte
// for byte: pixels, records and palettes of every page.
struct RoundTrip {
    const char* what;
    std::function<void()> make;
};

TEST_F(ChainCheckTest, EveryKindOfScreenComesBackByteForByte) {
    const RoundTrip cases[] = {
        {"mode 9, 43 rows, own colours",
         [] {
             screen_set_mode(9, 0, 0, screen_mode_given);
             screen_set_text_size(0, 80, 43, text_size_rows_given | text_size_columns_given);
             palette_set_entry(3, 0x00123456, 0, true);
             palette_set_entry(200, 0x00ABCDEF, 0, true);
             image_destination()->foreground = 12;
             screen_pattern_draw("MODE 9");
         }},
        {"mode 13",
         [] {
             screen_set_mode(13, 0, 0, screen_mode_given);
             screen_pattern_draw("MODE 13");
         }},
        {"mode 12 with page 2 active",
         [] {
             screen_set_mode(12, 0, 0, screen_mode_given);
             screen_pattern_draw("PAGE 0");
             screen_set_mode(0, 2, 0, screen_active_given | screen_visual_given);
             screen_pattern_draw("PAGE 2");
         }},
        {"40-column text, page 3 active",
         [] {
             screen_set_text_size(0, 40, 25, text_size_columns_given | text_size_rows_given);
             screen_set_mode(0, 3, 0, screen_active_given | screen_visual_given);
             screen_pattern_draw("TEXT");
         }},
        {"a 32-bit image as the screen",
         [] {
             const int32_t image = image_new(200, 120, 32, true);
             screen_set_mode(image, 0, 0, screen_mode_given);
             screen_pattern_draw("IMAGE");
         }},
    };
    for (const RoundTrip& c : cases) {
        screen_from_zero();
        startup_images_create();
        c.make();
        ASSERT_EQ(take_error(), 0u) << c.what;
        const ChainFileBuilder file = chain_file_of_screen(scratch_);
        const ScreenSnapshot saved = screen_snapshot();
        screen_from_zero();
        startup_images_create();
        EXPECT_EQ(run(file), 0u) << c.what;
        EXPECT_TRUE(screen_snapshot() == saved) << c.what;
    }
}

// The mode-9 file of the tests: a pattern page, a text grid, a palette.
ChainFileBuilder valid_mode9_file(const std::string& folder) {
    screen_from_zero();
    startup_images_create();
    screen_set_mode(9, 0, 0, screen_mode_given);
    screen_pattern_draw("VALID");
    ChainFileBuilder file = chain_file_of_screen(folder);
    screen_from_zero();
    startup_images_create();
    return file;
}

// A mode-9 page record changed by edit, in its file form.
ChainFileBuilder file_with_record(const std::string& folder, const std::function<void(ImageRecord&)>& edit) {
    screen_from_zero();
    startup_images_create();
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord record = *image_destination();
    edit(record);
    ChainFileBuilder file = ChainFileBuilder().header(folder).mode(9).page(0, *image_destination());
    // Replace the record bytes at the end with the edited ones.
    std::vector<uint8_t> bytes = file.data();
    bytes.resize(bytes.size() - image_record_bytes);
    uint8_t raw[image_record_bytes];
    image_record_to_bytes(record, raw);
    ChainFileBuilder edited;
    edited.bytes(bytes.data(), bytes.size()).bytes(raw, sizeof raw).end();
    screen_from_zero();
    startup_images_create();
    return edited;
}

struct BadFile {
    const char* what;
    std::function<ChainFileBuilder(const std::string& folder)> make;
    uint32_t error;
    bool record_case = false;  // a page record that must be refused
};

TEST_F(ChainCheckTest, DamagedFilesGiveTheirErrorAndHarmNothing) {
    const BadFile cases[] = {
        {"path length -1", [](auto& f) { return ChainFileBuilder().header_with_length(-1, f).end(); }, 75},
        {"path length 4096", [](auto&) { return ChainFileBuilder().header(std::string(4096, 'a')).end(); }, 75},
        {"path length 2^31-1", [](auto& f) { return ChainFileBuilder().header_with_length(0x7FFFFFFF, f).end(); }, 75},
        {"path longer than the file", [](auto&) { return ChainFileBuilder().header_with_length(4095, "abc"); }, 0},
        {"mode 4", [](auto& f) { return ChainFileBuilder().header(f).mode(4).end(); }, 5},
        {"mode 32 by number", [](auto& f) { return ChainFileBuilder().header(f).mode(32).end(); }, 5},
        {"mode as a handle", [](auto& f) { return ChainFileBuilder().header(f).mode(-2).end(); }, 5},
        {"text grid past a page's storage",
         [](auto& f) { return ChainFileBuilder().header(f).mode(0).text_size(0xFFFF, 0xFFFF).end(); }, 75},
        {"text grid of 0 rows", [](auto& f) { return ChainFileBuilder().header(f).mode(0).text_size(80, 0).end(); }, 5},
        {"image past a page's storage",
         [](auto& f) { return ChainFileBuilder().header(f).image(32, 0xFFFF, 0xFFFF).end(); }, 75},
        {"image of a mode that does not exist",
         [](auto& f) { return ChainFileBuilder().header(f).image(5, 10, 10).end(); }, 5},
        {"font 3", [](auto& f) { return ChainFileBuilder().header(f).mode(9).font(3).end(); }, 258},
        {"page past the last page",
         [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(8).end(); }, 75},
        {"page 2^31-1",
         [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(0x7FFFFFFF).end(); }, 75},
        {"page -1", [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(~0u).end(); },
         75},
        {"record of another width", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.width = 2000; }); },
         75, true},
        {"record of another height",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.height = 480; }); }, 75, true},
        {"record of another depth",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.bytes_per_pixel = 4; }); }, 75, true},
        {"record of another mode", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.mode = 13; }); }, 75,
         true},
        {"record of a text image", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.is_text = 1; }); },
         75, true},
        {"record with a font that does not exist",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.font = 5; }); }, 75, true},
        {"record claiming storage it does not own",
         [](auto& f) {
             return file_with_record(f, [](ImageRecord& r) {
                 r.flags = 0;
                 r.lock_id = 9;
             });
         },
         0},
        {"active page 100", [](auto& f) { return ChainFileBuilder().header(f).mode(9).pages(100, 0).end(); }, 75},
        {"palette of a 32-bit screen",
         [](auto& f) {
             uint32_t colours[256] = {};
             return ChainFileBuilder().header(f).image(32, 64, 64).palette(colours).end();
         },
         5},
    };
    const std::string folder = target_folder();
    for (const BadFile& c : cases) {
        const ChainFileBuilder file = c.make(folder);
        EXPECT_EQ(run(file), c.error) << c.what;
        EXPECT_FALSE(exists(scratch_ + "/chain123.tmp")) << c.what;
        EXPECT_TRUE(exists(scratch_ + "/chain124.tmp")) << c.what;
        EXPECT_TRUE(exists(folder + "/keep.tmp")) << c.what;
        // A refused record leaves the page's own as the mode made it.
        if (c.record_case) {
            uint8_t got[image_record_bytes], want[image_record_bytes];
            image_record_to_bytes(*image_display(), got);
            screen_from_zero();
            startup_images_create();
            screen_set_mode(9, 0, 0, screen_mode_given);
            image_record_to_bytes(*image_display(), want);
            EXPECT_EQ(memcmp(got, want, sizeof got), 0) << c.what;
        }
        const ImageRecord& shown = *image_display();
        EXPECT_TRUE(shown.flags & image_is_page) << c.what;
        EXPECT_EQ(shown.lock_id, 0u) << c.what;
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
        screen_from_zero();
        startup_images_create();
    }
}

TEST_F(ChainCheckTest, TruncatedAnywhereGivesAnErrorOrAPartialRestore) {
    const std::vector<uint8_t> full = valid_mode9_file(scratch_).data();
    // Every cut inside the header and the small sections, and a few inside
    // the pixels and the record.
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 64; ++n) cuts.push_back(n);
    for (size_t n : {size_t(1000), size_t(224000), full.size() - 1200, full.size() - 1100, full.size() - 1040,
                     full.size() - 9, full.size() - 1})
        cuts.push_back(n);
    for (size_t cut : cuts) {
        ChainFileBuilder file;
        file.bytes(full.data(), cut);
        const uint32_t error = run(file);
        EXPECT_TRUE(error == 0 || error == 5 || error == 75 || error == 258) << "cut at " << cut << ": error " << error;
        EXPECT_FALSE(exists(scratch_ + "/chain123.tmp")) << cut;
        EXPECT_TRUE(exists(scratch_ + "/chain124.tmp")) << cut;
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
        screen_from_zero();
        startup_images_create();
    }
}

TEST_F(ChainCheckTest, WildcardNameDeletesOnlyTheFileItNames) {
    const ChainFileBuilder file = ChainFileBuilder().header(scratch_).end();
    write_file("chainABC.tmp", "another program's");
    write_file("chain.tmp", "another program's");
    EXPECT_EQ(run(file, "chain*?*.tmp"), 0u);
    EXPECT_EQ(listing("."), (std::set<std::string>{"chainABC.tmp", "chain.tmp", "chain124.tmp"}));
}

}  // namespace
