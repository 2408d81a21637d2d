// What the game draws, pixel for pixel: each sprite picture (colour-0 pixels
// included, over a screen filled with another colour so they show), ships cut
// at the screen's edges, and the three text screens against the glyphs of the
// mode-9 font. A whole game frame is kept as a snapshot picture too.
#include "game/game.h"
#include "screen/screen_fixture.h"
#include "screen/snapshot.h"

#include <string>
#include <vector>

namespace {

constexpr uint8_t backdrop = 5;  // a colour no picture uses

// A picture as rows of characters: '.' colour 0, a hex digit that colour.
using Art = std::vector<std::string>;

const Art ship_art = {
    "...77...", ".7777...", "..7777..", "7777777.", ".777777.", ".77..77.", ".77..77.", ".777777.",
    ".77..77.", ".77..77.", ".777777.", "7777777.", "..7777..", ".7777...", "...77...",
};
const Art drifter_art = {
    "..666..", ".66666.", "6666666", "6666666", "6666666", "6666666", ".66666.", "..666..",
};

uint8_t art_colour(char c) { return c == '.' ? 0 : uint8_t(std::stoi(std::string(1, c), nullptr, 16)); }

class GameScreens : public ScreenTest {
protected:
    SpriteColours colours{};

    void SetUp() override {
        ScreenTest::SetUp();
        string_storage_init();
        screen_set_mode(9, 0, 0, screen_mode_given);
        sprite_colours_set(colours);
    }

    static void fill_backdrop() { rect_fill(0, 0, 639, 349, backdrop); }

    // The art with its top-left pixel at (left, top), and one pixel of
    // backdrop all around it.
    static void expect_art_at(const Art& art, int left, int top) {
        const int width = int(art[0].size()), height = int(art.size());
        for (int y = top - 1; y <= top + height; ++y)
            for (int x = left - 1; x <= left + width; ++x) {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height;
                const uint8_t want = inside ? art_colour(art[size_t(y - top)][size_t(x - left)]) : backdrop;
                ASSERT_EQ(pixel(dest(), x, y), want) << "at (" << x << ", " << y << ")";
            }
    }

    // The columns around art drawn at (left, top), over the screen's whole
    // height: the art's rows that fall on the screen, backdrop elsewhere.
    static void expect_art_clipped(const Art& art, int left, int top) {
        const int width = int(art[0].size()), height = int(art.size());
        for (int y = 0; y < 350; ++y)
            for (int x = left - 1; x <= left + width; ++x) {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height;
                const uint8_t want = inside ? art_colour(art[size_t(y - top)][size_t(x - left)]) : backdrop;
                ASSERT_EQ(pixel(dest(), x, y), want) << "at (" << x << ", " << y << ")";
            }
    }

    // Text lines as the mode-9 font draws them, white on black, from the top
    // left; the rest of the screen black.
    static void expect_text_screen(const std::vector<std::string>& lines) {
        const int cw = 8, ch = 14;
        ASSERT_EQ(font_table.height[dest().font], ch);
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x) {
                const size_t row = size_t(y / ch), column = size_t(x / cw);
                const char c = row < lines.size() && column < lines[row].size() ? lines[row][column] : ' ';
                const uint8_t* glyph = font_glyph(dest().font, uint8_t(c));
                const uint8_t want = glyph[(y % ch) * 8 + x % cw] ? 15 : 0;
                ASSERT_EQ(pixel(dest(), x, y), want) << "at (" << x << ", " << y << "), character '" << c << "'";
            }
    }
};

TEST_F(GameScreens, EachPictureCoversItsWholeRectangle) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        Art art;
        int left, top;  // of the art, for a sprite drawn at (100, 100)
    };
    const Case cases[] = {
        {"ship", [&] { draw_ship(colours, 100, 100); }, ship_art, 100, 100},
        {"drifter", [&] { draw_drifter(colours, 100, 100); }, drifter_art, 100, 100},
        {"shot style 1", [] { draw_shot(1, 100, 100); }, {"77777"}, 96, 100},
        {"shot style 2", [] { draw_shot(2, 100, 100); }, {"fffffff", "fffffff"}, 94, 100},
        {"shot style 3", [] { draw_shot(3, 100, 100); }, {"2.2.2.2", "2.2.2..", "2.2.2.2"}, 94, 100},
        // Style 4's short second row leaves the backdrop (5) at its right end.
        {"shot style 4", [] { draw_shot(4, 100, 100); }, {"4444444", "4444555"}, 94, 100},
        {"drop", [] { draw_drop(9, 100, 100); }, {".99.", "9999", "9999", ".99."}, 100, 100},
        {"shot style 0", [] { draw_shot(0, 100, 100); }, {"5"}, 100, 100},
        {"shot style 5", [] { draw_shot(5, 100, 100); }, {"5"}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_backdrop();
        c.draw();
        expect_art_at(c.art, c.left, c.top);
    }
}

TEST_F(GameScreens, AShipAtTheBottomOrTopEdgeShowsOnlyTheRowsOnTheScreen) {
    // At y 340 rows 0 to 9 show, at y -5 rows 5 to 14; nothing wraps round.
    for (const int top : {340, -5}) {
        SCOPED_TRACE("ship at y " + std::to_string(top));
        fill_backdrop();
        draw_ship(colours, 300, float(top));
        expect_art_clipped(ship_art, 300, top);
    }
}

TEST_F(GameScreens, TitleScreen) {
    text_clear(0, 0, 0);
    for (int i = 0; i < title_line_count; ++i) title_line_print(i);
    expect_text_screen({"You are the V-3900 ship you must delete", "the bad V-3900's. let's see how long",
                        "you can last! Good luck!"});
}

TEST_F(GameScreens, GameOverScreen) {
    text_clear(0, 0, 0);
    for (int i = 0; i < game_over_line_count; ++i) game_over_line_print(i);
    const std::string bar(55, '_');
    std::vector<std::string> lines(7, bar);
    lines.push_back(std::string(18, '-') + "You were deleted" + std::string(21, '-'));
    lines.insert(lines.end(), 7, bar);
    lines.push_back("press any key to restart game");
    expect_text_screen(lines);
    EXPECT_EQ(lines[7].size(), 55u);
}

TEST_F(GameScreens, StatusLine) {
    struct Case {
        const char* material;
        float hull, lazer_power;
        std::string line;
    };
    const Case cases[] = {
        {"steel", 36, 3, "type: steel | hull: 36 | lazer power: 3 "},
        {"plutonium", 27, 52, "type: plutonium | hull: 27 | lazer power: 52 "},
        {"iron", -16, 4, "type: iron | hull:-16 | lazer power: 4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PlayerShip player{string_permanent_copy(c.material, int32_t(strlen(c.material))), c.hull, c.lazer_power, 512,
                          128};
        text_clear(0, 0, 0);
        status_line_print(player);
        expect_text_screen({c.line});
        // The line end leaves the cursor at the start of row 2.
        EXPECT_EQ(dest().cursor_row, 2);
        EXPECT_EQ(dest().cursor_column, 1);
        string_free(player.material);
    }
    EXPECT_EQ(cases[0].line.size(), 40u);
}

TEST_F(GameScreens, AGameFrameInTheOrderItIsDrawn) {
    // A frame as the game draws it: status line, drifters, hostile ship, its
    // shot, the player's shot, a new drop and the player's ship, each over
    // what came before where they overlap.
    text_clear(0, 0, 0);
    PlayerShip player{string_permanent_copy("graphene", 8), 60, 12, 512, 4};
    status_line_print(player);
    draw_drifter(colours, 40, 6);
    draw_drifter(colours, 300, 200);
    draw_drifter(colours, 518, 343);
    draw_ship(colours, 1, 100);
    draw_shot(4, 12, 103);
    draw_shot(2, 200, 7);
    draw_drop(15, 302, 202);
    draw_ship(colours, player.x, player.y);
    string_free(player.material);
    EXPECT_TRUE(snapshot_matches("game_frame", picture_of_graphics(dest(), 16)));
}

}  // namespace
