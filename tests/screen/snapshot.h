// Snapshot comparison of rendered screens with small checked-in PNG files in
// tests/screen/snapshots. On a difference (or a missing file) the actual
// picture is written beside the expected one as <name>.actual.png.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct ImageRecord;

// An indexed picture: one palette index per pixel and the palette's colours
// (0xRRGGBB; alpha ignored).
struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indexes;
    std::vector<uint32_t> palette;
};

// A graphics image of one byte per pixel with the first colours of its palette.
IndexedPicture picture_of_graphics(const ImageRecord& image, int colours);
// A text image drawn cell by cell with the glyphs of a built-in font
// (foreground = attribute bits 0-3, background bits 4-6) and the 16 text colours.
IndexedPicture picture_of_text(const ImageRecord& image, int font);

::testing::AssertionResult snapshot_matches(const std::string& name, const IndexedPicture& actual);
