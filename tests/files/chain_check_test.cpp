// The start-of-program chain check: which command lines start it, what a
// valid chain file restores, and that no chain file, however damaged, makes
// it read or write outside its buffers, crash, or delete another file.
#include "files_fixture.h"

#include "chain_writer.h"
#include "runtime/display/frames.h"
#include "runtime/files/chain_file.h"
#include "runtime/platform/test_seams.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/text/command_line.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A std::string copy of chain_tag, so that the tests can join it to names and command lines with
// the + operator.
const std::string tag = chain_tag;

// Everything of one image that a restore must bring back.
struct ImageState {
    // Compared as bytes, so every field of the record counts, including fields that no other check
    // in these tests looks at.
    std::vector<uint8_t> record;  // the 176-byte form
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
    bool operator==(const ImageState&) const = default;
};

// Copies everything a restore must reproduce for one image number, so that two screens can later
// be compared with a single ==.
ImageState image_state(int32_t number) {
    // The number must name an existing image, because the result of image_record is dereferenced
    // without a check.
    const ImageRecord& r = *image_record(number);
    ImageState s;
    s.record.resize(image_record_bytes);
    image_record_to_bytes(r, s.record.data());
    // Width × height × bytes per pixel bytes are read from r.pixels. A 640 × 350 page of 1 byte
    // per pixel gives 224000 bytes.
    s.pixels.assign(r.pixels, r.pixels + size_t(r.width) * r.height * r.bytes_per_pixel);
    // A palette is copied only when the image has one, and then as 256 entries; an image without a
    // palette leaves the vector empty.
    if (r.palette) s.palette.assign(r.palette, r.palette + 256);
    return s;
}

// The whole screen: every page, and which are active and shown.
struct ScreenSnapshot {
    // Holds only pages that have an image, in page order. Slots whose number is 0 are skipped.
    std::vector<ImageState> pages;
    // Positions in the page list, not image numbers, so the comparison depends on which page is
    // active or shown and not on the numbers those images carry. -1 when no page holds the image.
    int32_t active = 0, visual = 0;
    bool is_image = false;
    bool operator==(const ScreenSnapshot&) const = default;
};

// A linear search through the screen's pages for the one whose image number is number. Returns -1
// if no page has it.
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

// Each test starts in scratch_ as its current folder. Several checks rely on this: relative file
// names, current_folder() == scratch_, and the chain name on the command line, which carries no
// folder.
class ChainCheckTest : public FilesTest {
protected:
    std::vector<std::string> alerts;

    void SetUp() override {
        FilesTest::SetUp();
        // Clears the frame slots before every test, so that frames produced by one test do not
        // carry over into the next.
        frame_slots_reset();
        // Every dialog the runtime would show is answered with 1 and recorded as "caption: text".
        // screen_used then fails if any dialog was raised.
        platform_test_set_dialog_responder([this](const DialogCall& call) {
            alerts.push_back(call.caption + ": " + call.text);
            return 1;
        });
    }
    void TearDown() override {
        // Removes the responder so that no later test calls a lambda that captured this fixture.
        platform_test_set_dialog_responder({});
        FilesTest::TearDown();
    }

    // What a program does first with the screen it was handed, as the game
    // does: a frame of it, a clear, a few lines printed, another frame. The
    // error of the restore, if any, has been reported by then.
    void screen_used(const std::string& what) {
        // Clears any error left by the restore before the screen is used, so that the check below
        // sees only errors caused by drawing and printing on the restored screen.
        PendingError.store(0);
        frame_produce();
        text_clear(0, 0, 0);
        // Three lines of different lengths, the last one longer than a 40-column row, so that
        // printing also wraps on narrow text screens.
        for (const std::string line : {"FIRST LINE", "SECOND LINE", "A THIRD LINE THAT IS SOMEWHAT LONGER"})
            text_print_bytes(line.data(), uint32_t(line.size()), true);
        frame_produce();
        EXPECT_EQ(take_error(), 0u) << what;
        // Shows only the first alert in the message. The list is then cleared so that the next
        // case starts without any.
        EXPECT_TRUE(alerts.empty()) << what << ": " << (alerts.empty() ? "" : alerts.front());
        alerts.clear();
    }

    void set_command_line(const std::string& line) {
        // Replaces the runtime's command_line with a permanent string. chain_check reads this
        // value and shortens it.
        command_line = string_permanent_copy(line.data(), int32_t(line.size()));
    }
    // Builds the string from the stored length, not from a terminator, so an emptied command line
    // comes back as "".
    std::string command_line_value() const { return std::string(command_line->data, size_t(command_line->length)); }

    // A folder to change to, with a file in it that must survive.
    std::string target_folder() {
        // Both the folder and its keep.tmp go inside scratch_. A restore that changed to this
        // folder must not remove anything in it.
        const std::string folder = scratch_ + "/target";
        // The result is ignored. Each test that uses the folder makes it once.
        mkdir(folder.c_str(), 0755);
        write_file(folder + "/keep.tmp", "keep");
        return folder;
    }
    // Writes the chain file, leaves a file beside it that must survive, runs
    // the check with the tag and name after "level2", and returns the error.
    uint32_t run(const ChainFileBuilder& file, const std::string& name = "chain123.tmp") {
        // The file is written by full path. The command line names it with no folder, so
        // chain_check finds it only because the current folder is scratch_.
        EXPECT_TRUE(file.write(scratch_ + "/" + name));
        // chain124.tmp differs from the chain file's name by one digit. Every caller checks that
        // it survives, which shows that the check deletes only the file it was given.
        write_file(scratch_ + "/chain124.tmp", "another program's");
        // The tag comes directly before the name with no space, after the argument "level2", which
        // a successful check must leave alone.
        set_command_line("level2 " + tag + name);
        chain_check();
        return take_error();
    }
};

TEST_F(ChainCheckTest, ValidFileRestoresScreenChangesFolderAndDropsTheTag) {
    const std::string folder = target_folder();
    // Passing the flag screen_mode_given is what makes the first argument count as a mode.
    screen_set_mode(9, 0, 0, screen_mode_given);
    screen_pattern_draw("LEVEL 1");
    // Records the current screen, with folder as the place to change to, into a chain file held in
    // memory. The snapshot is taken right after, so both describe the same screen.
    const ChainFileBuilder file = chain_file_of_screen(folder);
    const ScreenSnapshot saved = screen_snapshot();

    // The screen is reset before the check, so the equality below can only hold if the file really
    // brought the screen back.
    screen_from_zero();
    EXPECT_EQ(run(file), 0u);
    EXPECT_TRUE(screen_snapshot() == saved);
    EXPECT_EQ(current_folder(), folder);
    // The tag, the chain name and the space before them are all removed. For example, "level2 " +
    // tag + "chain123.tmp" becomes "level2".
    EXPECT_EQ(command_line_value(), "level2");
    EXPECT_FALSE(exists(scratch_ + "/chain123.tmp"));
    EXPECT_TRUE(exists(scratch_ + "/chain124.tmp"));
    EXPECT_TRUE(exists(folder + "/keep.tmp"));
    EXPECT_EQ(file_free_number(), 1) << "the chain file was closed";
}

TEST_F(ChainCheckTest, CommandLinesWithoutTheTagChangeNothing) {
    const std::string folder = target_folder();
    // A file whose restore would change both the folder and the mode. Nothing may change at all,
    // because none of the lines below names it correctly.
    const ChainFileBuilder file = ChainFileBuilder().header(folder).mode(9).end();
    // A relative name, so the file lands in scratch_, the current folder. The loop later checks
    // that it is still there after every line.
    ASSERT_TRUE(file.write("chain123.tmp"));
    const std::string lines[] = {
        "level2 and a name that is long.tmp",         // .tmp and long enough, but no tag
        tag.substr(1) + "chain123.tmp",               // 31 characters
        "level2 " + tag + "chain123.tm",              // no .tmp
        "level2 (unique-tag:=/@*$+-)chain123.tmp x",  // the tag not at the end
        "level2 (unique-tag:=/@*$+-)chair123.tmp",    // not a chain file name
    };
    const ScreenSnapshot before = screen_snapshot();
    // Each line is checked against the same snapshot taken before the loop, so if one line changed
    // the screen, every line after it would fail as well.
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
    // The tag and the name are the whole command line, with no argument before them.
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
    // A missing chain file must not be created by the check, and neither may any other file in
    // scratch_.
    EXPECT_TRUE(listing(".").empty());
    EXPECT_EQ(current_folder(), scratch_);
    // Even when the file is missing, the tag and name are removed from the command line, leaving
    // "x".
    EXPECT_EQ(command_line_value(), "x");
}

// Screens of every kind the restore rebuilds, each saved and restored byte
// for byte: pixels, records and palettes of every page.
struct RoundTrip {
    // Printed with every failed expectation so that the failing kind of screen can be identified.
    const char* what;
    std::function<void()> make;
};

TEST_F(ChainCheckTest, EveryKindOfScreenComesBackByteForByte) {
    const RoundTrip cases[] = {
        {"mode 9, 43 rows, own colours",
         [] {
             screen_set_mode(9, 0, 0, screen_mode_given);
             // An 80 × 43 text grid on mode 9, a size other than the mode's default.
             screen_set_text_size(0, 80, 43, text_size_rows_given | text_size_columns_given);
             // Two palette entries with their own values, one of them above 15, so a restore that
             // copied only part of the palette would show a difference.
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
             // screen_mode_given is absent, so the first argument does not change the mode. Page 2
             // becomes the active page and page 0 stays shown.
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
             // A new 200 × 120 image with 32 bits per pixel. Its number is then given as the mode,
             // so the screen is an ordinary image rather than a numbered mode.
             const int32_t image = image_new(200, 120, 32, true);
             screen_set_mode(image, 0, 0, screen_mode_given);
             screen_pattern_draw("IMAGE");
         }},
        {"mode 9, page 11 active and page 8 shown",
         [] {
             screen_set_mode(9, 0, 0, screen_mode_given);
             screen_pattern_draw("PAGE 0");
             screen_set_mode(0, 8, 0, screen_active_given);
             screen_pattern_draw("PAGE 8");
             // Page 11 is made active while page 8 is shown. The snapshot keeps both positions,
             // and the page list grows far enough to hold page 11.
             screen_set_mode(0, 11, 8, screen_active_given | screen_visual_given);
             screen_pattern_draw("PAGE 11");
         }},
        {"80 x 25 text, page 9 active",
         [] {
             // A text screen whose active and shown page are both 9, without page 0 being the
             // shown one.
             screen_set_mode(0, 9, 9, screen_active_given | screen_visual_given);
             screen_pattern_draw("TEXT PAGE 9");
         }},
        // No statement of this runtime sets a viewport or a window, but a
        // program that chains to this one may have had them.
        {"mode 13 with a viewport, a window, its own colours and the cursor moved",
         [] {
             screen_set_mode(13, 0, 0, screen_mode_given);
             screen_pattern_draw("MODE 13");
             // The fields are written straight into the active page's record, so the restore must
             // carry every one of them.
             ImageRecord& r = *image_destination();
             r.view_x1 = 10, r.view_y1 = 20, r.view_x2 = 309, r.view_y2 = 179;
             r.view_origin_x = 10, r.view_origin_y = 20;
             r.coordinate_mode = 2;
             r.window_x1 = -1, r.window_y1 = 1, r.window_x2 = 1, r.window_y2 = -1;
             // These values agree with the viewport: (309 − 10) / (1 − (−1)) = 149.5 and (179 −
             // 20) / (−1 − 1) = −79.5.
             r.window_scale_x = 149.5f, r.window_scale_y = -79.5f;
             r.window_offset_x = 149.5f, r.window_offset_y = 79.5f;
             r.graphics_x = 0.25f, r.graphics_y = -0.5f;
             r.foreground = 200, r.background = 17, r.draw_colour = 4000, r.transparent_colour = 255;
             r.print_mode = 1;
             r.print_top = 3, r.print_bottom = 20;
             r.cursor_row = 25, r.cursor_column = 40, r.wrap_pending = 1;
             r.cursor_visible = 1, r.cursor_start = 31, r.cursor_stop = 0;
             r.draw_angle = 90, r.draw_scale = 2;
         }},
    };
    for (const RoundTrip& c : cases) {
        // Every case begins from the same fresh start. Otherwise a case could inherit pages or
        // palette entries left behind by the case before it.
        screen_from_zero();
        startup_images_create();
        c.make();
        ASSERT_EQ(take_error(), 0u) << c.what;
        // The header names scratch_, so the restore changes to the folder the test is already in.
        const ChainFileBuilder file = chain_file_of_screen(scratch_);
        const ScreenSnapshot saved = screen_snapshot();
        // Reset again before the check, so that the comparison below only passes if the file
        // itself rebuilt the screen.
        screen_from_zero();
        startup_images_create();
        EXPECT_EQ(run(file), 0u) << c.what;
        EXPECT_TRUE(screen_snapshot() == saved) << c.what;
        // Drawing and printing on the restored screen must work without raising an error or a
        // dialog.
        screen_used(c.what);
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

// A file whose page-0 record, of a screen of the mode with a picture on it,
// is changed by edit.
ChainFileBuilder file_with_record(const std::string& folder, int32_t mode,
                                  const std::function<void(ImageRecord&)>& edit) {
    // The screen the record comes from has a picture drawn on it. That way a refused record
    // leaving the pixels alone can be told apart from the file's picture being drawn.
    screen_from_zero();
    startup_images_create();
    screen_set_mode(mode, 0, 0, screen_mode_given);
    screen_pattern_draw("REFUSED");
    ImageRecord record = *image_destination();
    edit(record);
    // page() ends with the page's record and end() has not been called yet, so the record is the
    // last image_record_bytes bytes of the data.
    ChainFileBuilder file = ChainFileBuilder().header(folder).mode(mode).page(0, *image_destination());
    // Replace the record bytes at the end with the edited ones.
    std::vector<uint8_t> bytes = file.data();
    // Drops the unedited record so that the edited one can take its place.
    bytes.resize(bytes.size() - image_record_bytes);
    uint8_t raw[image_record_bytes];
    image_record_to_bytes(record, raw);
    ChainFileBuilder edited;
    // The same bytes with the edited record in place of the original, followed by the end marker.
    edited.bytes(bytes.data(), bytes.size()).bytes(raw, sizeof raw).end();
    // Reset so that the caller's check starts from a fresh screen rather than the one the file was
    // taken from.
    screen_from_zero();
    startup_images_create();
    return edited;
}

// The mode-9 form used by most cases.
ChainFileBuilder file_with_record(const std::string& folder, const std::function<void(ImageRecord&)>& edit) {
    return file_with_record(folder, 9, edit);
}

struct BadFile {
    const char* what;
    std::function<ChainFileBuilder(const std::string& folder)> make;
    // The number that run() must return for this file. 0 means the check must not report an error.
    uint32_t error;
    int32_t record_mode = -1;  // a page record of a screen of this mode that must be refused
};

// A record edit that the restore must refuse, on a screen of the mode.
struct BadRecord {
    const char* what;
    int32_t mode;
    std::function<void(ImageRecord&)> edit;
};

// constexpr so that the NaN and infinity can be used inside the captureless lambdas of the table
// below.
constexpr float nan_float = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite_float = std::numeric_limits<float>::infinity();

// Every field a page record brings, each pushed out of what its page allows.
const BadRecord bad_records[] = {
    {"32 bits per pixel on a mode-9 page", 9, [](ImageRecord& r) { r.bits_per_pixel = 32; }},
    {"8 bits per pixel on a mode-9 page", 9, [](ImageRecord& r) { r.bits_per_pixel = 8; }},
    {"a colour mask of 8 bits on a mode-9 page", 9, [](ImageRecord& r) { r.colour_mask = 0xFF; }},
    {"a viewport from -1 to the largest int", 9,
     [](ImageRecord& r) {
         // The viewport and coordinate mode are set together, so the viewport is refused on its
         // own values and not because it is unused.
         r.view_x1 = r.view_y1 = -1;
         r.view_x2 = r.view_y2 = INT_MAX;
         r.coordinate_mode = 1;
     }},
    {"a viewport one pixel past the right edge", 9, [](ImageRecord& r) { r.view_x2 = 640; }},
    {"a viewport one pixel past the bottom", 9, [](ImageRecord& r) { r.view_y2 = 350; }},
    {"a viewport upside down", 9, [](ImageRecord& r) { r.view_y1 = 100, r.view_y2 = 50; }},
    {"a viewport origin left of the page", 9, [](ImageRecord& r) { r.view_origin_x = -5; }},
    {"a viewport origin below the page", 9, [](ImageRecord& r) { r.view_origin_y = 350; }},
    {"coordinate mode 3", 9, [](ImageRecord& r) { r.coordinate_mode = 3; }},
    {"a window scale of NaN", 9, [](ImageRecord& r) { r.window_scale_x = nan_float, r.coordinate_mode = 2; }},
    {"a window scale of 0", 9, [](ImageRecord& r) { r.window_scale_y = 0, r.coordinate_mode = 2; }},
    {"an infinite window offset", 9, [](ImageRecord& r) { r.window_offset_x = infinite_float; }},
    {"an infinite window corner", 9, [](ImageRecord& r) { r.window_y2 = -infinite_float; }},
    {"a graphics cursor of NaN", 9, [](ImageRecord& r) { r.graphics_x = nan_float; }},
    {"a draw scale of NaN", 9, [](ImageRecord& r) { r.draw_scale = double(nan_float); }},
    {"the cursor past the last column", 9, [](ImageRecord& r) { r.cursor_column = 81; }},
    {"the cursor in column 0", 9, [](ImageRecord& r) { r.cursor_column = 0; }},
    {"the cursor past the last row", 9, [](ImageRecord& r) { r.cursor_row = 26; }},
    {"the cursor in row -1", 9, [](ImageRecord& r) { r.cursor_row = -1; }},
    {"a print window past the last row", 9, [](ImageRecord& r) { r.print_bottom = 26; }},
    {"a print window from row 0", 9, [](ImageRecord& r) { r.print_top = 0; }},
    {"a print window upside down", 9, [](ImageRecord& r) { r.print_top = 10, r.print_bottom = 5; }},
    {"a foreground outside the 16 colours", 9, [](ImageRecord& r) { r.foreground = 16; }},
    {"a negative foreground", 9, [](ImageRecord& r) { r.foreground = -1; }},
    {"a background outside the 16 colours", 9, [](ImageRecord& r) { r.background = 0xFFFFFFFFu; }},
    {"a transparent colour outside the 16 colours", 9, [](ImageRecord& r) { r.transparent_colour = 16; }},
    {"a transparent colour of -2", 9, [](ImageRecord& r) { r.transparent_colour = -2; }},
    {"print mode 0", 9, [](ImageRecord& r) { r.print_mode = 0; }},
    {"print mode 4", 9, [](ImageRecord& r) { r.print_mode = 4; }},
    {"a line end owed 3 ways", 9, [](ImageRecord& r) { r.wrap_pending = 3; }},
    {"a cursor shape from line 32", 9, [](ImageRecord& r) { r.cursor_start = 32; }},
    {"a cursor shape to line 255", 9, [](ImageRecord& r) { r.cursor_stop = 255; }},
    {"a cursor shown 2 ways", 9, [](ImageRecord& r) { r.cursor_visible = 2; }},
    {"blending off 2 ways", 9, [](ImageRecord& r) { r.no_blend = 2; }},
    {"a text cell of 32 bits", 0, [](ImageRecord& r) { r.bits_per_pixel = 32; }},
    {"the text cursor past the last column", 0, [](ImageRecord& r) { r.cursor_column = 81; }},
    {"the text cursor past the last row", 0, [](ImageRecord& r) { r.cursor_row = 26; }},
    {"a text print window past the last row", 0, [](ImageRecord& r) { r.print_bottom = 26; }},
    {"a text foreground past blinking white", 0, [](ImageRecord& r) { r.foreground = 32; }},
    {"a text background outside the 16 colours", 0, [](ImageRecord& r) { r.background = 16; }},
    {"a text page in another font than its screen", 0, [](ImageRecord& r) { r.font = 8; }},
    {"a mode-13 foreground outside the palette", 13, [](ImageRecord& r) { r.foreground = 256; }},
};

// Every damaged file must still be deleted. The file beside it and the target folder's file must
// survive, and the screen left behind must still draw without errors.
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
        {"page past the last page a screen can have",
         [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(65536).end(); }, 5},
        {"page 2^31-1",
         [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(0x7FFFFFFF).end(); }, 5},
        {"page -1", [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(~0u).end(); },
         5},
        {"a page with no record after it",
         [](auto& f) { return ChainFileBuilder().header(f).mode(9).word(chain_tag_page).word(8).end(); }, 75},
        {"record of another width", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.width = 2000; }); },
         75, 9},
        {"record of another height",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.height = 480; }); }, 75, 9},
        {"record of another depth",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.bytes_per_pixel = 4; }); }, 75, 9},
        {"record of another mode", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.mode = 13; }); }, 75,
         9},
        {"record of a text image", [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.is_text = 1; }); },
         75, 9},
        {"record with a font that does not exist",
         [](auto& f) { return file_with_record(f, [](ImageRecord& r) { r.font = 5; }); }, 75, 9},
        {"record claiming storage it does not own",
         [](auto& f) {
             // Flags of 0 and a lock_id of 9 must not be taken into the page. The checks after
             // each run require the shown image to keep image_is_page and a lock_id of 0.
             return file_with_record(f, [](ImageRecord& r) {
                 r.flags = 0;
                 r.lock_id = 9;
             });
         },
         0},
        {"active page -1", [](auto& f) { return ChainFileBuilder().header(f).mode(9).pages(-1, 0).end(); }, 5},
        {"visual page -3", [](auto& f) { return ChainFileBuilder().header(f).mode(9).pages(0, -3).end(); }, 5},
        {"visual page 65536", [](auto& f) { return ChainFileBuilder().header(f).mode(9).pages(0, 65536).end(); }, 5},
        {"palette of a 32-bit screen",
         [](auto& f) {
             // A palette of 256 zero entries on a 32-bit image must give 5.
             uint32_t colours[256] = {};
             return ChainFileBuilder().header(f).image(32, 64, 64).palette(colours).end();
         },
         5},
    };
    // The table cases come first, then one case per bad record, each expecting 75 and a check that
    // the page was left as the mode made it.
    std::vector<BadFile> all(std::begin(cases), std::end(cases));
    for (const BadRecord& b : bad_records)
        all.push_back({b.what, [&b](auto& f) { return file_with_record(f, b.mode, b.edit); }, 75, b.mode});
    // Made once for every case. keep.tmp must survive every case in turn.
    const std::string folder = target_folder();
    for (const BadFile& c : all) {
        const ChainFileBuilder file = c.make(folder);
        // A refused record leaves the page as the mode made it: its record
        // and its pixels (the file's picture is not drawn).
        ImageState as_made;
        if (c.record_mode >= 0) {
            // c.make has already reset the screen, so setting the mode here gives the page exactly
            // as a fresh screen of that mode has it.
            screen_set_mode(c.record_mode, 0, 0, screen_mode_given);
            as_made = image_state(image_display_number());
            // Reset again, so the check itself starts from a fresh screen and not from this
            // reference page.
            screen_from_zero();
            startup_images_create();
        }
        EXPECT_EQ(run(file), c.error) << c.what;
        EXPECT_FALSE(exists(scratch_ + "/chain123.tmp")) << c.what;
        EXPECT_TRUE(exists(scratch_ + "/chain124.tmp")) << c.what;
        EXPECT_TRUE(exists(folder + "/keep.tmp")) << c.what;
        if (c.record_mode >= 0) {
            EXPECT_TRUE(image_state(image_display_number()) == as_made) << c.what;
        }
        // Checked on every case, whatever its error, because a partial restore could leave the
        // shown image in any state.
        const ImageRecord& shown = *image_display();
        EXPECT_TRUE(shown.flags & image_is_page) << c.what;
        EXPECT_EQ(shown.lock_id, 0u) << c.what;
        screen_used(c.what);
        // A header that was read may already have changed the folder, so each case moves back to
        // scratch_ before the next one.
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
        screen_from_zero();
        startup_images_create();
    }
}

TEST_F(ChainCheckTest, PagesAreMadeOnFirstUseUpToTheLastAScreenCanHave) {
    struct Pages {
        int32_t active, visual;
    };
    // 65535 is the highest visual page used, since the cases above refuse 65536. Page 0 with 9
    // shows that a shown page may lie beyond the active one.
    for (const Pages p : {Pages{20, 100}, Pages{8, 65535}, Pages{0, 9}}) {
        const std::string what = "active " + std::to_string(p.active) + ", visual " + std::to_string(p.visual);
        screen_from_zero();
        startup_images_create();
        EXPECT_EQ(run(ChainFileBuilder().header(scratch_).mode(9).pages(p.active, p.visual).end()), 0u) << what;
        // Both pages must have an image after the restore, and their numbers must sit at the page
        // positions that the file named.
        EXPECT_EQ(image_destination_number(), screen_page_number(p.active)) << what;
        EXPECT_EQ(image_display_number(), screen_page_number(p.visual)) << what;
        EXPECT_EQ(image_display()->mode, 9) << what;
        screen_used(what);
    }
}

TEST_F(ChainCheckTest, ATextPageKeepsItsOwnGraphicsState) {
    // Text pages draw no graphics: what a record says there is not taken.
    const ChainFileBuilder file = file_with_record(scratch_, 0, [](ImageRecord& r) {
        r.view_x1 = r.view_y1 = -1;
        r.view_x2 = r.view_y2 = INT_MAX;
        r.coordinate_mode = 1;
        r.window_scale_x = nan_float;
        r.cursor_row = 5;
    });
    // Taken from the fresh screen that file_with_record leaves, with only cursor_row changed.
    // Every other byte of the restored record must match it.
    ImageRecord want = *image_destination();
    want.cursor_row = 5;
    EXPECT_EQ(run(file), 0u);
    uint8_t got_bytes[image_record_bytes], want_bytes[image_record_bytes];
    image_record_to_bytes(*image_destination(), got_bytes);
    image_record_to_bytes(want, want_bytes);
    // Compared as the byte form of the records, so that padding and NaN fields cannot make an
    // equal-looking record differ.
    EXPECT_EQ(memcmp(got_bytes, want_bytes, sizeof got_bytes), 0);
    screen_used("text page");
}

TEST_F(ChainCheckTest, PixelsKeepOnlyTheBitsTheirModeStores) {
    // Each mode takes its own colour_mask from the page's record, so the same byte sequence is
    // checked against each mode's own mask.
    for (const int32_t mode : {9, 10, 2, 13}) {
        const std::string what = "mode " + std::to_string(mode);
        screen_from_zero();
        startup_images_create();
        screen_set_mode(mode, 0, 0, screen_mode_given);
        const ImageRecord& page = *image_destination();
        // Every byte value, over and over, where the page holds colour numbers.
        std::vector<uint8_t> bytes(size_t(page.width) * page.height);
        // 7 is odd, so every run of 256 consecutive values of i covers every byte value exactly
        // once. For example, i = 37 gives 259, which is stored as 3.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
        uint8_t raw[image_record_bytes];
        image_record_to_bytes(page, raw);
        const uint32_t mask = page.colour_mask;
        const ChainFileBuilder file = ChainFileBuilder()
                                          .header(scratch_)
                                          .mode(mode)
                                          .word(chain_tag_page)
                                          .word(0)
                                          .bytes(bytes.data(), bytes.size())
                                          .bytes(raw, sizeof raw)
                                          .end();
        screen_from_zero();
        startup_images_create();
        ASSERT_EQ(run(file), 0u) << what;
        const ImageRecord& restored = *image_destination();
        ASSERT_EQ(size_t(restored.width) * restored.height, bytes.size()) << what;
        size_t wrong = 0;
        // Each stored pixel must equal the file's byte ANDed with the mask. With a mask of 0x0F,
        // for example, 0xB3 would become 0x03.
        for (size_t i = 0; i < bytes.size(); ++i) wrong += restored.pixels[i] != (bytes[i] & mask);
        EXPECT_EQ(wrong, 0u) << what << ": pixels not masked with " << mask;
        screen_used(what);
    }
}

TEST_F(ChainCheckTest, TruncatedAnywhereGivesAnErrorOrAPartialRestore) {
    // Only the bytes are kept. valid_mode9_file resets the screen afterwards, so every cut starts
    // from a fresh screen.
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
        // A cut may end the file at a point where what has been read so far is still complete, so
        // 0 is accepted alongside the three error numbers.
        EXPECT_TRUE(error == 0 || error == 5 || error == 75 || error == 258) << "cut at " << cut << ": error " << error;
        EXPECT_FALSE(exists(scratch_ + "/chain123.tmp")) << cut;
        EXPECT_TRUE(exists(scratch_ + "/chain124.tmp")) << cut;
        // A header cut after its path may already have changed the folder, so each cut returns to
        // scratch_ before the next.
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
        screen_from_zero();
        startup_images_create();
    }
}

TEST_F(ChainCheckTest, WildcardNameDeletesOnlyTheFileItNames) {
    const ChainFileBuilder file = ChainFileBuilder().header(scratch_).end();
    // Both names match the pattern in the chain name. If the name were expanded as a wildcard,
    // they would be deleted as well.
    write_file("chainABC.tmp", "another program's");
    write_file("chain.tmp", "another program's");
    // The file is really named "chain*?*.tmp", and it is the only file the check may delete.
    EXPECT_EQ(run(file, "chain*?*.tmp"), 0u);
    // The chain file itself is missing from the listing because it was deleted, while chain124.tmp
    // written by run() and both matching files remain.
    EXPECT_EQ(listing("."), (std::set<std::string>{"chainABC.tmp", "chain.tmp", "chain124.tmp"}));
}

}  // namespace
