// The start-of-program chain check. A program that chains to this one leaves
// its folder and its screen in a chain file and starts this executable with
// the tag and the file's name at the end of the command line. The program's
// first statement calls chain_check, which reads the file through the file
// layer, rebuilds the screen through the screen operations, deletes the file,
// changes to the folder and takes the tag off command_line.
//
// The file comes from outside: every count, mode, font, page and palette
// value is checked before it is used, so no file can make a read or a write
// leave its buffer. A refused value is error 75 ("Path/File access error");
// values the screen operations check themselves get their errors.
#include "chain_file.h"
#include "file_table.h"
#include "files.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t pages_given = screen_active_given | screen_visual_given;

// The chain file's words, read in order. While an error is pending the file
// layer reads nothing, and every word reads as 0, which starts no section:
// the restore then runs out at once.
struct ChainReader {
    int32_t number;

    uint32_t word() {
        uint32_t value = 0;
        file_read(number, {&value, sizeof value});
        return error_pending() ? 0 : value;
    }
    template <size_t n>
    void words(uint32_t (&values)[n]) {
        file_read(number, {values, sizeof values});
    }
    void bytes(void* address, uint64_t length) { file_read(number, {address, length}); }
};

// Raises error 75 when bad; returns bad.
bool refuse(bool bad) {
    if (bad) error_raise(75);
    return bad;
}

bool page_allowed(int64_t page) {
    if (page < 0) return false;
    if (page < chain_pages_max) return true;
    return page < int64_t(screen_page_count()) && screen_page_number(int32_t(page)) != 0;
}

uint64_t mode_bytes_per_pixel(int64_t mode) { return mode == 32 ? 4 : mode == 0 ? 2 : 1; }

// A text grid the screen operation would refuse anyway passes here; one it
// would accept is refused when its storage is more than a page may take.
bool text_size_too_large(int64_t columns, int64_t rows) {
    if (columns < 1 || rows < 1 || columns > 0xFFFF || rows > 0xFFFF) return false;
    const ImageRecord& d = *image_destination();
    if (d.mode == 0) return uint64_t(columns * rows) * 2 > chain_page_bytes_max;
    if (d.mode != 32 && d.mode != 256) return false;  // the pixel size of modes 1 to 13 stays
    const int64_t width = columns * std::max(image_char_width(d), 1);
    const int64_t height = rows * std::max(image_char_height(d), 1);
    return uint64_t(width * height) * d.bytes_per_pixel > chain_page_bytes_max;
}

// Tag 256: the mode, then optionally tag 258 with the text grid. Returns the
// tag after the section.
uint32_t mode_section(ChainReader& in) {
    const int32_t mode = int32_t(in.word());
    // A negative mode would name an image by the saving process's handle.
    if (mode < 0) error_raise(5);
    if (mode > 0) screen_set_mode(mode, 0, 0, screen_mode_given);
    uint32_t tag = in.word();
    if (tag != chain_tag_text_size) return tag;
    uint32_t grid[2] = {};
    in.words(grid);
    if (error_pending()) return 0;
    const int32_t columns = int32_t(grid[0]), rows = int32_t(grid[1]);
    if (refuse(text_size_too_large(columns, rows))) return 0;
    screen_set_text_size(0, columns, rows, text_size_columns_given | text_size_rows_given);
    return in.word();
}

// Tag 257: an image of the saving program's was the screen; a new one of
// the same mode and size takes its place.
void image_section(ChainReader& in) {
    uint32_t values[3] = {};
    in.words(values);
    if (error_pending()) return;
    const int32_t mode = int32_t(values[0]), width = int32_t(values[1]), height = int32_t(values[2]);
    const bool size_valid = width >= 1 && height >= 1 && width <= 0xFFFF && height <= 0xFFFF;
    if (refuse(size_valid && uint64_t(width) * uint64_t(height) * mode_bytes_per_pixel(mode) > chain_page_bytes_max))
        return;
    const int32_t handle = image_new(width, height, mode, true);
    if (error_pending()) return;
    if (handle == -1) {
        error_raise(7);
        return;
    }
    screen_set_mode(handle, 0, 0, screen_mode_given);
}

// Whether a record read from the file may stand for the page: it must
// describe storage of the same shape, and a font that can be drawn.
bool record_fits(const ImageRecord& loaded, const ImageRecord& page) {
    return loaded.width == page.width && loaded.height == page.height &&
           loaded.bytes_per_pixel == page.bytes_per_pixel && loaded.mode == page.mode &&
           loaded.is_text == page.is_text && font_is_builtin(loaded.font);
}

// Tag 260: one page's pixels and record. False when the restore must stop.
bool page_section(ChainReader& in) {
    const int64_t page = int32_t(in.word());
    if (error_pending() || refuse(!page_allowed(page))) return false;
    screen_set_mode(0, int32_t(page), 0, pages_given);
    if (error_pending()) return false;
    ImageRecord& r = *image_destination();
    if (refuse(!r.pixels)) return false;
    in.bytes(r.pixels, uint64_t(r.width) * r.height * r.bytes_per_pixel);
    uint8_t raw[image_record_bytes] = {};
    in.bytes(raw, sizeof raw);
    if (error_pending()) return false;
    ImageRecord loaded = r;
    image_record_from_bytes(raw, loaded);
    // A loaded font (above 31) exists only in the process that loaded it.
    if (loaded.font > 31) loaded.font = r.font;
    if (refuse(!record_fits(loaded, r))) return false;
    // What says where the storage is and who owns it belongs to this
    // process, never to the file: the pointers, the ownership and page
    // flags, the entry's use and lock, and whether it is the console.
    loaded.pixels = r.pixels;
    loaded.palette = r.palette;
    loaded.flags = r.flags;
    loaded.in_use = r.in_use;
    loaded.lock = r.lock;
    loaded.lock_id = r.lock_id;
    loaded.is_console = r.is_console;
    r = loaded;
    previous_frame_valid.store(0);
    return true;
}

// Tag 261: the active and visual pages.
void pages_section(ChainReader& in) {
    uint32_t pages[2] = {};
    in.words(pages);
    if (error_pending()) return;
    const int32_t active = int32_t(pages[0]), visual = int32_t(pages[1]);
    if (refuse(!page_allowed(active) || !page_allowed(visual))) return;
    screen_set_mode(0, active, visual, pages_given);
}

// Tag 262: the 256 colours of page 0's palette.
void palette_section(ChainReader& in) {
    uint32_t colours[256] = {};
    in.words(colours);
    palette_set_entries(0, colours, 256, 0, true);
}

// The screen-state sections, each optional, in their fixed order; the first
// tag out of order is the end marker.
void screen_restore(ChainReader& in) {
    uint32_t tag = in.word();
    if (tag == chain_tag_mode) tag = mode_section(in);
    if (tag == chain_tag_image) {
        image_section(in);
        tag = in.word();
    }
    if (tag == chain_tag_font) {
        font_set(int32_t(in.word()), 0, false);
        tag = in.word();
    }
    while (tag == chain_tag_page) tag = page_section(in) ? in.word() : 0;
    if (tag == chain_tag_pages) {
        pages_section(in);
        tag = in.word();
    }
    if (tag == chain_tag_palette) {
        palette_section(in);
        in.word();  // the end marker
    }
}

bool command_line_chains() {
    if (!command_line || command_line->length < chain_suffix_length) return false;
    const char* end = command_line->data + command_line->length;
    return memcmp(end - 4, ".tmp", 4) == 0 && memcmp(end - chain_suffix_length, chain_tag, chain_tag_length) == 0 &&
           memcmp(end - chain_name_length, "chain", 5) == 0;
}

}  // namespace

void chain_check() {
    if (!command_line_chains()) return;
    const std::string line(command_line->data, size_t(command_line->length));
    const std::string name = line.substr(line.size() - chain_name_length);
    const int32_t number = file_free_number();
    file_open(string_temporary_copy(name.data(), chain_name_length), file_mode_binary, 0, 0, number, 0, false);
    const bool opened = file_record(number) != nullptr;

    ChainReader in{number};
    char path[chain_path_max + 1] = {};
    in.word();  // the format word, not examined
    const int32_t path_length = int32_t(in.word());
    if (!error_pending() && !refuse(path_length < 0 || path_length > chain_path_max)) in.bytes(path, path_length);
    screen_restore(in);
    in.word();  // the end word

    // The file is consumed even when the restore failed, so that neither its
    // descriptor nor the file outlives the hand-over. Deleted by the exact
    // name that was opened: a name from the command line is no pattern.
    if (opened) {
        file_record_close(number);
        file_delete_exact(name);
    }
    platform_change_directory(path);
    size_t kept = line.size() - chain_suffix_length;
    if (kept > 0) --kept;  // the space before the tag
    string_assign(command_line, string_temporary_copy(line.data(), int32_t(kept)));
}
