// The chain-file writer: sections in the order the reader expects them.
#include "chain_writer.h"

#include "runtime/files/chain_file.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"

#include <algorithm>
#include <cstdio>

// Stores the value little-endian, low byte first: 0x01020304 goes down as 04 03 02 01.
ChainFileBuilder& ChainFileBuilder::word(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) data_.push_back(uint8_t(value >> shift));
    return *this;
}

ChainFileBuilder& ChainFileBuilder::bytes(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + length);
    return *this;
}

ChainFileBuilder& ChainFileBuilder::header(const std::string& folder, uint32_t format) {
    return header_with_length(int32_t(folder.size()), folder, format);
}

ChainFileBuilder& ChainFileBuilder::header_with_length(int32_t length, const std::string& folder, uint32_t format) {
    // The length word is written exactly as given, but the bytes that follow are always the
    // folder's own size, so a mismatched length makes a damaged header on purpose.
    return word(format).word(uint32_t(length)).bytes(folder.data(), folder.size());
}

ChainFileBuilder& ChainFileBuilder::mode(int32_t mode) { return word(chain_tag_mode).word(uint32_t(mode)); }

ChainFileBuilder& ChainFileBuilder::text_size(int32_t columns, int32_t rows) {
    return word(chain_tag_text_size).word(uint32_t(columns)).word(uint32_t(rows));
}

ChainFileBuilder& ChainFileBuilder::image(int32_t mode, int32_t width, int32_t height) {
    return word(chain_tag_image).word(uint32_t(mode)).word(uint32_t(width)).word(uint32_t(height));
}

ChainFileBuilder& ChainFileBuilder::font(int32_t font) { return word(chain_tag_font).word(uint32_t(font)); }

ChainFileBuilder& ChainFileBuilder::page(int32_t number, const ImageRecord& record) {
    word(chain_tag_page).word(uint32_t(number));
    // The pixel bytes come before the record. The size is computed in size_t, so a 640 x 480 page
    // of 1 byte per pixel adds 307200 bytes.
    bytes(record.pixels, size_t(record.width) * record.height * record.bytes_per_pixel);
    uint8_t raw[image_record_bytes];
    image_record_to_bytes(record, raw);
    return bytes(raw, sizeof raw);
}

ChainFileBuilder& ChainFileBuilder::pages(int32_t active, int32_t visual) {
    return word(chain_tag_pages).word(uint32_t(active)).word(uint32_t(visual));
}

ChainFileBuilder& ChainFileBuilder::palette(const uint32_t colours[256]) {
    word(chain_tag_palette);
    // The tag plus 256 words makes a section of 1028 bytes.
    for (int i = 0; i < 256; ++i) word(colours[i]);
    return *this;
}

ChainFileBuilder& ChainFileBuilder::end() { return word(chain_end_marker).word(0); }

bool ChainFileBuilder::write(const std::string& path) const {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty file is a valid test case; fwrite may not be handed a null buffer.
    const bool written = data_.empty() || fwrite(data_.data(), 1, data_.size(), f) == data_.size();
    // fclose is always called, even after a short write, and a failed close also counts as
    // failure.
    return fclose(f) == 0 && written;
}

namespace {

// The page number of an image number, or -1 when it is no page.
int32_t page_of(int32_t number) {
    // Searches the page slots in order and returns the slot index, not the image number.
    for (uint32_t p = 0; p < screen_page_count(); ++p)
        if (screen_page_number(int32_t(p)) == number) return int32_t(p);
    return -1;
}

}  // namespace

void screen_pattern_draw(const std::string& label) {
    ImageRecord& r = *image_destination();
    for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            // Each value depends on the pixel's position, e.g. x=1, y=2 gives 7 + 6 + 3 = 16. Text
            // cells keep its low 15 bits, and 4-byte pixels get the alpha byte 0xFF.
            const uint32_t value = uint32_t(x * 7 + y * 3 + (x ^ y));
            if (r.is_text)
                reinterpret_cast<uint16_t*>(r.pixels)[size_t(y) * r.width + x] = uint16_t(value & 0x7FFF);
            else if (r.bytes_per_pixel == 4)
                pixel_write_on(r, x, y, 0xFF000000u | value * 0x10101u);
            else
                pixel_write_on(r, x, y, value);
        }
    // The label is printed after the pattern, so it lies on top of it.
    text_print_bytes(label.data(), uint32_t(label.size()), true);
}

ChainFileBuilder chain_file_of_screen(const std::string& folder) {
    ChainFileBuilder file;
    file.header(folder);
    // The header fields come from the record of page slot 0.
    const ImageRecord& first = *image_record(screen_page_number(0));
    if (screen_is_image()) {
        file.image(first.mode, first.width, first.height);
    } else {
        file.mode(first.mode).text_size(image_columns(first), image_rows(first));
    }
    file.font(first.font);
    // Each page section makes its page the active one: the active page goes
    // last, so the restore ends with it active and its state untouched.
    const int32_t active = std::max(page_of(image_destination_number()), 0);
    for (uint32_t p = 0; p < screen_page_count(); ++p)
        if (const int32_t number = screen_page_number(int32_t(p)); number && int32_t(p) != active)
            file.page(int32_t(p), *image_record(number));
    file.page(active, *image_record(screen_page_number(active)));
    // The visual page is clamped the same way, so a display that is no page is recorded as 0.
    file.pages(active, std::max(page_of(image_display_number()), 0));
    // The palette section appears only when page 0 has a palette.
    if (first.palette) file.palette(first.palette);
    return file.end();
}
