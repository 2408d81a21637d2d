/*
 * Checks the static colour and font tables: chosen MasterPalette entries, EgaColourTable and
 * PseudoColourTable values, the 8-row and 16-row glyph sets, the 14-row glyph view and the font
 * table rows. The glyph sets store one byte per pixel, 8 to a row, so code c starts at byte c * 64
 * in GlyphBitmaps8 and at byte c * 128 in GlyphBitmaps16.
 */
#include "screen_fixture.h"

namespace {

using FontsPalettes = ScreenTest;

// Returns true when every one of the bytes equals value, which includes a count of zero.
bool glyph_all(const uint8_t* glyph, int bytes, uint8_t value) {
    for (int i = 0; i < bytes; ++i)
        if (glyph[i] != value) return false;
    return true;
}

TEST_F(FontsPalettes, MasterPaletteEntriesFollowTheirRule) {
    struct Case {
        int entry;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, 0xFF000000},   {6, 0xFFAA5500},   {9, 0xFF5555FF},   {15, 0xFFFFFFFF},  {16, 0xFF000000}, {23, 0xFF616161},
        {31, 0xFFFFFFFF},  {32, 0xFF0000FF},  {33, 0xFF4100FF},  {36, 0xFFFF00FF},  {38, 0xFFFF007D}, {40, 0xFFFF0000},
        {44, 0xFFFFFF00},  {48, 0xFF00FF00},  {52, 0xFF00FFFF},  {55, 0xFF0041FF},  {56, 0xFF7D7DFF}, {104, 0xFF000071},
        {200, 0xFF202041}, {247, 0xFF2D3141}, {248, 0xFF000000}, {255, 0xFF000000},
    };
    for (const Case& c : cases) EXPECT_EQ(MasterPalette[c.entry], c.colour) << "entry " << c.entry;
}

TEST_F(FontsPalettes, EgaTableAndPseudoColours) {
    EXPECT_EQ(EgaColourTable[6], 0xFFAAAA00u);
    EXPECT_EQ(EgaColourTable[20], 0xFFAA5500u);
    EXPECT_EQ(EgaColourTable[42], 0xFF55AA55u);  // bits 5, 3 and 1
    EXPECT_EQ(EgaColourTable[56], 0xFF555555u);
    EXPECT_EQ(EgaColourTable[63], 0xFFFFFFFFu);
    // Mode 9's sixteen defaults are the sixteen text colours.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(EgaColourTable[ega_default_entries[i]], MasterPalette[i]) << i;

    const uint32_t grey = 0x808080, white = 0xFFFFFF;
    EXPECT_EQ(PseudoColourTable[0][4], grey);
    EXPECT_EQ(PseudoColourTable[1][4], grey);
    EXPECT_EQ(PseudoColourTable[0][6], white);
    EXPECT_EQ(PseudoColourTable[1][6], 0u);
    EXPECT_EQ(PseudoColourTable[0][5], grey);
    EXPECT_EQ(PseudoColourTable[1][5], white);
}

TEST_F(FontsPalettes, GlyphSetsHoldTheBlockAndBlankShapes) {
    // Code 219 is a full block in both sets, while codes 0, 32 and 255 are blank.
    EXPECT_TRUE(glyph_all(GlyphBitmaps8 + 219 * 64, 64, 0xFF));
    EXPECT_TRUE(glyph_all(GlyphBitmaps16 + 219 * 128, 128, 0xFF));
    for (int code : {0, 32, 255}) {
        EXPECT_TRUE(glyph_all(GlyphBitmaps8 + code * 64, 64, 0)) << code;
        EXPECT_TRUE(glyph_all(GlyphBitmaps16 + code * 128, 128, 0)) << code;
    }
    // Every other byte is 0 or 255, and the pictures of control codes are drawn.
    for (int i = 0; i < 256 * 128; ++i) ASSERT_TRUE(GlyphBitmaps16[i] == 0 || GlyphBitmaps16[i] == 0xFF) << i;
    // Codes 1, 3, 176, 178 and 254 each have at least one pixel set.
    for (int code : {1, 3, 176, 178, 254}) EXPECT_FALSE(glyph_all(GlyphBitmaps16 + code * 128, 128, 0)) << code;
}

TEST_F(FontsPalettes, FourteenRowFontIsTheSixteenRowSetWithoutItsEdgeRows) {
    // The 14-row glyph begins 8 bytes, one pixel row, into the 16-row glyph and runs for 14 rows,
    // so the top and bottom rows are dropped. Fonts 15 and 9 return the same glyphs as 14 and 8,
    // and code 0x141 returns the glyph for 0x41.
    EXPECT_EQ(memcmp(font_glyph(14, 1), GlyphBitmaps16 + 1 * 128 + 8, 14 * 8), 0);
    EXPECT_EQ(font_glyph(15, 'A'), font_glyph(14, 'A'));
    EXPECT_EQ(font_glyph(9, 'A'), GlyphBitmaps8 + 'A' * 64);
    EXPECT_EQ(font_glyph(16, 0x141), font_glyph(16, 0x41));  // codes use their low byte
}

TEST_F(FontsPalettes, FontTableRows) {
    struct Row {
        int font, width, height;
    };
    // Fonts 8, 14 and 16 are 8 pixels wide, 9, 15 and 17 are 16 wide, and all six carry flag 0x10.
    // Fonts 10, 31 and 48 are all zero.
    for (const Row& row : {Row{8, 8, 8}, Row{9, 16, 8}, Row{14, 8, 14}, Row{15, 16, 14}, Row{16, 8, 16},
                           Row{17, 16, 16}, Row{10, 0, 0}, Row{31, 0, 0}, Row{48, 0, 0}}) {
        EXPECT_EQ(font_table.width[row.font], row.width) << row.font;
        EXPECT_EQ(font_table.height[row.font], row.height) << row.font;
        EXPECT_EQ(font_table.flags[row.font], row.width ? 0x10 : 0) << row.font;
    }
}

}  // namespace
