// Build-time generator of the runtime's two glyph sets. It renders the
// code-page-437 repertoire from the PC ROM outline fonts with FreeType in
// monochrome, one square per pixel, and writes them as one byte per glyph row
// (bit 7 leftmost). It fails the build when a code has no glyph or a glyph
// reaches outside its 8-pixel-wide cell, so a changed font never slips by.
//
// Usage: fontgen <8x8 font file> <8x16 font file> <output .cpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Unicode code point shown by each code-page-437 position. Position 0 has no
// character and stays blank.
const uint16_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool render_set(FT_Library library, const char* path, int cell_height, std::vector<uint8_t>& rows) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face)) {
        fprintf(stderr, "fontgen: cannot open %s\n", path);
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, cell_height)) {
        fprintf(stderr, "fontgen: %s has no %d-pixel size\n", path, cell_height);
        return false;
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    rows.assign(256 * cell_height, 0);
    bool ok = true;
    for (int code = 1; code < 256; ++code) {
        FT_UInt index = FT_Get_Char_Index(face, cp437[code]);
        if (index == 0) {
            fprintf(stderr, "fontgen: %s has no glyph for code %d (U+%04X)\n", path, code, cp437[code]);
            ok = false;
            continue;
        }
        if (FT_Load_Glyph(face, index,
                          FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME)) {
            fprintf(stderr, "fontgen: %s: code %d does not render\n", path, code);
            ok = false;
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows == 0 || bitmap.width == 0) continue;  // a blank glyph
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            fprintf(stderr, "fontgen: %s: code %d is not monochrome\n", path, code);
            ok = false;
            continue;
        }
        const int top = ascender - slot->bitmap_top;
        const int left = slot->bitmap_left;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const uint8_t* src = bitmap.buffer + y * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                if (!(src[x >> 3] & (0x80 >> (x & 7)))) continue;
                const int cx = left + int(x), cy = top + int(y);
                if (cx < 0 || cx >= 8 || cy < 0 || cy >= cell_height) {
                    fprintf(stderr, "fontgen: %s: code %d has a pixel at (%d, %d), outside the 8 x %d cell\n", path,
                            code, cx, cy, cell_height);
                    ok = false;
                    continue;
                }
                rows[code * cell_height + cy] |= uint8_t(0x80 >> cx);
            }
        }
    }
    FT_Done_Face(face);
    return ok;
}

void write_array(FILE* out, const char* name, const std::vector<uint8_t>& rows) {
    fprintf(out, "extern const uint8_t %s[%zu] = {", name, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) fprintf(out, "%s0x%02X,", i % 16 ? " " : "\n    ", rows[i]);
    fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: fontgen <8x8 font> <8x16 font> <output.cpp>\n");
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        fprintf(stderr, "fontgen: FreeType does not start\n");
        return 1;
    }
    std::vector<uint8_t> rows8, rows16;
    const bool ok = render_set(library, argv[1], 8, rows8) && render_set(library, argv[2], 16, rows16);
    FT_Done_FreeType(library);
    if (!ok) return 1;

    const std::string path = argv[3];
    FILE* out = fopen((path + ".tmp").c_str(), "w");
    if (!out) {
        fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return 1;
    }
    fprintf(out,
            "// Generated at build time by tools/fontgen from the fonts-pc package; do not edit.\n"
            "// One byte per glyph row, bit 7 the leftmost pixel.\n#include <cstdint>\n\n");
    write_array(out, "glyph_rows8", rows8);
    write_array(out, "glyph_rows16", rows16);
    if (fclose(out) != 0 || rename((path + ".tmp").c_str(), path.c_str()) != 0) {
        fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
