// The V-3900 shooter: its state, its flow and what it draws.
//
// The flow (flow.cpp) is the program itself, statement by statement, with its
// numbered labels; the drawing (drawing.cpp) holds the sprite pictures and the
// texts. Every number of the game is a single-precision float holding a whole
// number; every text is a runtime string.
#pragma once

#include "runtime/text/strings.h"

#include <cstdint>
#include <cstring>
#include <functional>

struct PlayerShip {
    RtString* material;
    float hull, lazer_power, x, y;
};

struct Drifter {
    float active, x, y;
};

struct HostileShip {
    float active, x, y;
    RtString* material;
    float hull, lazer_power, fire_request;
};

// A shot's (x, y) is its head, the pixel at its right end.
struct Shot {
    float in_flight, x, y, style;
};

struct MaterialDrop {
    RtString* material;
    float colour, x, y;
};

struct InputLoop {
    float poll_count;
    RtString* key;  // the last key read
};

// The results of the random draws, kept like every other number of the game.
struct RandomDraws {
    float drifter_entry;  // d, 0 ... 54
    float hostile_entry;  // s, 0 ... 2999
    float hostile_type;   // t, 0 ... 52
    float drop;           // r, 0 ... 49
};

// The sprite colour tables, set at the title screen. The ship's rows 8 to 14
// mirror rows 6 down to 0, so only rows 0 to 7 are kept.
struct SpriteColours {
    float ship[8][8];
    float drifter[8][7];
};

struct GameState {
    PlayerShip player;
    Drifter drifters[3];
    HostileShip hostile;
    Shot hostile_shot;
    Shot player_shot;
    MaterialDrop drop;
    InputLoop input;
    RandomDraws draws;
    SpriteColours colours;
};

// ---- the flow ------------------------------------------------------------------

// The game program: prologue, chain check, then the game for ever. Returns
// only when the test frame hook asks it to stop.
void v3900_program();
// The game's variables: allocated (all zero, strings empty) through the
// variable store the first time, kept from then on.
GameState& game_state_allocate();
// The game's variables, or null before the program allocated them.
GameState* game_state();
// Test only: forgets the variables, so the next run allocates them anew.
void game_state_forget();
// Test only: called on the program thread at the play phase's frame label,
// before each game frame; returning true stops the program there. Never set
// by the product.
void game_test_set_frame_hook(std::function<bool(GameState&)> hook);

// ---- materials -----------------------------------------------------------------

struct Material {
    const char* name;
    float hull, lazer_power, shot_style, drop_colour;
};
// The material a hostile ship's type draw (0 ... 52) selects, or null (2).
const Material* material_of_type_draw(float t);
// The material a drop draw (0 ... 49) selects, or null (26 ... 49).
const Material* material_of_drop_draw(float r);
// The material a string names, or null when it names none of the seven.
const Material* material_named(const RtString* name);

// A constant text as a runtime string: read-only and never temporary, so the
// statement using it has nothing to free.
inline RtString constant_text(const char* text) {
    RtString s{};
    s.data = const_cast<char*>(text);
    s.length = int32_t(strlen(text));
    s.read_only = 1;
    return s;
}

// ---- drawing -------------------------------------------------------------------

// Copies the sprite pictures into the game's colour tables.
void sprite_colours_set(SpriteColours& colours);
// Each sets every pixel of its picture, colour 0 included, at (x + column,
// y + row); pixels off the screen are skipped.
void draw_ship(const SpriteColours& colours, float x, float y);
void draw_drifter(const SpriteColours& colours, float x, float y);
void draw_shot(float style, float x, float y);
void draw_drop(float colour, float x, float y);

// The texts, each line printed item by item and ended.
constexpr int title_line_count = 3;
constexpr int game_over_line_count = 16;
void title_line_print(int index);
void game_over_line_print(int index);
void status_line_print(const PlayerShip& player);
