// The writing side of the chain file: what a chaining program leaves for the
// program it starts. The builder puts down words and sections as they are
// given, right or wrong, so tests can also make damaged files; the screen
// writer describes this process's current screen the way a chaining program
// hands its screen over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImageRecord;

class ChainFileBuilder {
public:
    ChainFileBuilder& word(uint32_t value);
    ChainFileBuilder& bytes(const void* data, size_t length);
    // The format word and the folder to change to.
    ChainFileBuilder& header(const std::string& folder, uint32_t format = 512);
    // The same with a path length that need not match the bytes that follow.
    ChainFileBuilder& header_with_length(int32_t length, const std::string& folder, uint32_t format = 512);
    ChainFileBuilder& mode(int32_t mode);
    ChainFileBuilder& text_size(int32_t columns, int32_t rows);  // right after mode()
    ChainFileBuilder& image(int32_t mode, int32_t width, int32_t height);
    ChainFileBuilder& font(int32_t font);
    // A page: its number, width x height x bytes-per-pixel pixel bytes and
    // the record in its 176-byte form.
    ChainFileBuilder& page(int32_t number, const ImageRecord& record);
    ChainFileBuilder& pages(int32_t active, int32_t visual);
    ChainFileBuilder& palette(const uint32_t colours[256]);
    // The end marker and the end word.
    ChainFileBuilder& end();

    const std::vector<uint8_t>& data() const { return data_; }
    // Writes the bytes to path; false when it cannot.
    bool write(const std::string& path) const;

private:
    std::vector<uint8_t> data_;
};

// Draws a picture on the destination from which any lost, moved or
// recoloured pixel shows: every pixel's colour depends on its place; on a
// text screen, every cell's character and attribute. Then prints label.
void screen_pattern_draw(const std::string& label);

// The current screen of this process as a chain file that changes to folder:
// the mode (or the image that is the screen) with its text grid, the font,
// every page made so far (the active one last, so that the
// restore ends on it), the active and visual pages and page 0's palette.
ChainFileBuilder chain_file_of_screen(const std::string& folder);
