/*
 * Turns screen images into indexed pictures and compares them with PNG snapshots kept in a
 * snapshots folder beside this source file. picture_of_graphics copies one byte per pixel;
 * picture_of_text draws each 16-bit text cell with a font's 8-pixel-wide glyphs. snapshot_matches
 * reads the expected PNG with libpng, compares the sizes, then each pixel's index and the colour
 * it maps to. A match deletes any old .actual.png, and a difference writes the actual picture
 * there and fails naming the first differing pixel.
 */
#include "snapshot.h"

#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// The folder is taken from this source file's own path, cut after its last '/'.
std::string snapshot_dir() {
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/')) + "/snapshots/";
}

bool png_write(const std::string& path, const IndexedPicture& p) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the structures and file are released and the write
    // reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    // Up to 16 colours are stored at 4 bits per pixel, otherwise 8.
    const int depth = p.palette.size() <= 16 ? 4 : 8;
    png_set_IHDR(png, info, p.width, p.height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Each 0xRRGGBB colour is split into its three bytes; png_byte keeps only the low byte of each
    // shift.
    for (uint32_t c : p.palette) colours.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Packing lets each row be handed over as one index per byte while libpng packs 4-bit pixels
    // two to a byte.
    png_set_packing(png);
    for (int y = 0; y < p.height; ++y) png_write_row(png, p.indexes.data() + size_t(y) * p.width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // The fclose result counts, so a failed final flush reports failure.
    return fclose(f) == 0;
}

bool png_read(const std::string& path, IndexedPicture& p) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Only palette PNGs are accepted, since the comparison works on indexes.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    // Packing unpacks 4-bit and smaller pixels to one index per byte, matching the byte layout of
    // indexes.
    png_set_packing(png);
    png_read_update_info(png, info);
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    p.palette.clear();
    for (int i = 0; i < count; ++i)
        p.palette.push_back(uint32_t(colours[i].red) << 16 | uint32_t(colours[i].green) << 8 | colours[i].blue);
    p.indexes.assign(size_t(p.width) * p.height, 0);
    for (int y = 0; y < p.height; ++y) png_read_row(png, p.indexes.data() + size_t(y) * p.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

}  // namespace

IndexedPicture picture_of_graphics(const ImageRecord& image, int colours) {
    IndexedPicture p;
    p.width = image.width;
    p.height = image.height;
    p.indexes.assign(image.pixels, image.pixels + size_t(image.width) * image.height);
    // The top byte of each palette entry is masked off, leaving 0xRRGGBB.
    for (int i = 0; i < colours; ++i) p.palette.push_back(image.palette[i] & 0xFFFFFF);
    return p;
}

IndexedPicture picture_of_text(const ImageRecord& image, int font) {
    // Each cell becomes an 8-pixel-wide, ch-pixel-high block, so an 80 x 25 screen with font 16
    // gives 640 x 400.
    const int ch = font_table.height[font];
    IndexedPicture p;
    p.width = image.width * 8;
    p.height = image.height * ch;
    p.indexes.assign(size_t(p.width) * p.height, 0);
    const auto* cells = reinterpret_cast<const uint16_t*>(image.pixels);
    for (int row = 0; row < image.height; ++row)
        for (int column = 0; column < image.width; ++column) {
            const uint16_t cell = cells[row * image.width + column];
            // The high byte is the attribute: bits 8-11 give the foreground and bits 12-14 the
            // background; bit 15 is ignored. For example, cell 0x1F41 draws glyph 0x41 in colour
            // 15 on colour 1.
            const uint8_t fg = cell >> 8 & 15, bg = cell >> 12 & 7;
            // Glyph bytes run 8 per glyph row, one per pixel; any non-zero byte takes the
            // foreground.
            const uint8_t* glyph = font_glyph(font, cell & 0xFF);
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < 8; ++x)
                    p.indexes[size_t(row * ch + y) * p.width + column * 8 + x] = glyph[y * 8 + x] ? fg : bg;
        }
    for (int i = 0; i < 16; ++i) p.palette.push_back(MasterPalette[i] & 0xFFFFFF);
    return p;
}

::testing::AssertionResult snapshot_matches(const std::string& name, const IndexedPicture& actual) {
    const std::string expected_path = snapshot_dir() + name + ".png";
    const std::string actual_path = snapshot_dir() + name + ".actual.png";
    IndexedPicture expected;
    std::string difference;
    if (!png_read(expected_path, expected)) {
        difference = "no readable snapshot " + expected_path;
    } else if (expected.width != actual.width || expected.height != actual.height) {
        difference = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
                     std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        // The scan stops at the first difference, so the message names only that pixel.
        for (size_t i = 0; i < actual.indexes.size() && difference.empty(); ++i) {
            const uint8_t a = actual.indexes[i], e = expected.indexes[i];
            // An index past the palette maps to 0xFFFFFFFF, a value no masked 0xRRGGBB entry can
            // hold.
            const uint32_t ac = a < actual.palette.size() ? actual.palette[a] : 0xFFFFFFFFu;
            const uint32_t ec = e < expected.palette.size() ? expected.palette[e] : 0xFFFFFFFFu;
            // Equal indexes still differ when the palettes give them different colours.
            if (a != e || ac != ec)
                difference = "first difference at x " + std::to_string(i % actual.width) + ", y " +
                             std::to_string(i / actual.width) + ": index " + std::to_string(a) + ", expected " +
                             std::to_string(e);
        }
    }
    if (difference.empty()) {
        // A match removes any .actual.png left by an earlier failing run.
        std::remove(actual_path.c_str());
        return ::testing::AssertionSuccess();
    }
    png_write(actual_path, actual);
    return ::testing::AssertionFailure() << name << ": " << difference << "; actual picture written to " << actual_path;
}
