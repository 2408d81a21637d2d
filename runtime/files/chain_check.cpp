// The start-of-program chain check. A program that chains to this one leaves
// its folder and its screen in a chain file and starts this executable with
// the tag and the file's name at the end of the command line. The program's
// first statement calls chain_check, which reads the file through the file
// layer, rebuilds the screen through the screen operations, deletes the file,
// changes to the folder and takes the tag off command_line.
//
// The file comes from outside: every count, mode, font, page, palette value
// and page record is checked before it is used, so no file can make a read
// or a write leave its buffer, now or when the program goes on to draw and
// show what was restored. A refused value is error 75 ("Path/File access
// error"); values the screen operations check themselves get their errors.
#include "chain_file.h"
#include "file_table.h"
#include "files.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t pages_given = screen_active_given | screen_visual_given;

// The chain file's words, read in order; a page's record is read before its
// pixels, which come first in the file (page_section), so every read names
// its place. While an error is pending the file layer reads nothing, and
// every word reads as 0, which starts no section: the restore then runs out
// at once.
struct ChainReader {
    int32_t number;
    uint64_t position = 0;  // of the next byte in order, from 0

    uint32_t word() {
        uint32_t value = 0;
        bytes(&value, sizeof value);
        return error_pending() ? 0 : value;
    }
    template <size_t n>
    void words(uint32_t (&values)[n]) {
        bytes(values, sizeof values);
    }
    void bytes(void* address, uint64_t length) {
        bytes_at(position, address, length);
        position += length;
    }
    // Reads at another place; the next read in order is not moved.
    void bytes_at(uint64_t at, void* address, uint64_t length) {
        file_get(number, int64_t(at) + 1, true, {address, length});
    }
};

// Raises error 75 when bad; returns bad.
bool refuse(bool bad) {
    if (bad) error_raise(75);
    return bad;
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

// Each pixel keeps only the bits its mode stores, as drawing keeps them, so
// the program reads and the display shows one of the page's colours. Sixteen
// pixels at a time: a byte loop here costs more than the rest of the restore.
void colour_numbers_mask(uint8_t* pixels, uint64_t count, uint8_t mask) {
    using Sixteen = uint8_t __attribute__((vector_size(16)));
    Sixteen masks;
    for (int k = 0; k < 16; ++k) masks[k] = mask;
    uint64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        Sixteen sixteen;
        memcpy(&sixteen, pixels + i, 16);
        sixteen &= masks;
        memcpy(pixels + i, &sixteen, 16);
    }
    for (; i < count; ++i) pixels[i] &= mask;
}

// Tag 260: one page's pixels and record. The page is made on first use, as
// every screen operation makes it; it takes the pixels and the record only
// when the record fits it (image_record_for_page says which fields come
// from the file), and else stays as it was: the record behind the pixels is
// read and checked first. False when the restore must stop.
bool page_section(ChainReader& in) {
    const int32_t page = int32_t(in.word());
    if (error_pending()) return false;
    // The screen operations' own answer to a negative page; screen_page_get
    // gives it for one past the last page a screen can have.
    if (page < 0) {
        error_raise(5);
        return false;
    }
    const int32_t number = screen_page_get(page);
    if (!number) return false;
    const ImageRecord& current = *image_record(number);
    if (refuse(!current.pixels)) return false;
    const uint64_t pixels_at = in.position;
    const uint64_t bytes = image_storage_bytes(current.width, current.height, current.bytes_per_pixel);
    uint8_t raw[image_record_bytes] = {};
    in.bytes_at(pixels_at + bytes, raw, sizeof raw);
    if (error_pending()) return false;
    ImageRecord loaded;
    if (refuse(!image_record_for_page(raw, current, loaded))) return false;

    screen_set_mode(0, page, 0, pages_given);
    if (error_pending()) return false;
    ImageRecord& r = *image_record(number);
    in.bytes_at(pixels_at, r.pixels, bytes);
    in.position = pixels_at + bytes + sizeof raw;
    if (error_pending()) return false;
    if (r.bytes_per_pixel == 1 && r.colour_mask < 0xFF) colour_numbers_mask(r.pixels, bytes, uint8_t(r.colour_mask));
    r = loaded;
    previous_frame_valid.store(0);
    return true;
}

// Tag 261: the active and visual pages, checked and made on first use by the
// screen operation as for any program.
void pages_section(ChainReader& in) {
    uint32_t pages[2] = {};
    in.words(pages);
    if (error_pending()) return;
    screen_set_mode(0, int32_t(pages[0]), int32_t(pages[1]), pages_given);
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
