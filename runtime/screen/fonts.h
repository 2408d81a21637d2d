// Built-in fonts and colour tables: the FontTable, the two glyph sets, the
// 256-colour master palette, the 64-colour table and the pseudo-colours.
#pragma once

#include <cstdint>

constexpr int32_t font_table_size = 49;  // font numbers 0 to 48
constexpr int32_t font_flag_monospace = 0x10;
constexpr int32_t font_flag_sharp = 0x08;
constexpr int32_t font_flag_wide_codes = 0x20;

struct FontTable {
    int32_t height[font_table_size];
    int32_t width[font_table_size];  // 0 for a proportional font
    int32_t flags[font_table_size];
    void* loaded[font_table_size];  // loaded font objects (fonts above 31)
};

// Start-up: an empty FontTable, then the glyphs, the master palette, the
// 64-colour table and the pseudo-colours.
void font_table_init();
void fonts_palettes_load();

// The tables, filled by font_table_init and fonts_palettes_load.
extern FontTable font_table;
extern uint8_t GlyphBitmaps8[256 * 64];    // 8 rows of 8 bytes per glyph, 0 or 255
extern uint8_t GlyphBitmaps16[256 * 128];  // 16 rows of 8 bytes per glyph
extern uint32_t MasterPalette[256];        // 0xAARRGGBB
extern uint32_t EgaColourTable[64];
extern uint32_t PseudoColourTable[2][9];  // [blink phase][pseudo-colour], no alpha

// The 16 entries of the 64-colour table that mode 9 uses as its default colours.
extern const uint8_t ega_default_entries[16];

// True for the fonts whose glyphs come from the built-in sets (8, 9, 14, 15, 16, 17).
bool font_is_builtin(int32_t font);
// The first byte of the glyph of code (low byte used) in a built-in font:
// rows of 8 bytes, font height rows. Double-width fonts share the narrow glyph.
const uint8_t* font_glyph(int32_t font, uint32_t code);
// Whether a font number names a font with a row in the FontTable.
bool font_exists(int32_t font);

// The master palette and the 64-colour table worked out from their rules,
// alpha 0, as the program's constant data holds them.
void master_palette_build(uint32_t out[256]);
void ega_colour_table_build(uint32_t out[64]);
