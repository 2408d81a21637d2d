// The game program, statement by statement. Each statement runs in the
// statement frame; the numbered labels are the places its jumps name:
//
//     10    title screen, then the player's ship is set up
//     1000  spawn phase: the screen cleared, drifters may enter
//     2000  play phase: one game frame
//     2400  the hostile ship is drawn and tracks the player
//     2500  the hostile ship's shot
//     5000  game over
//
// A game frame has no timer: its 20000 key reads, each yielding the
// processor, set the game's speed.
#include "game.h"

#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/random_clock.h"

#include <cmath>

namespace {

GameState* state_slot = nullptr;
std::function<bool(GameState&)> frame_hook;

// The seven materials with the draws that select them.
struct MaterialRow {
    Material material;
    float type_first, type_last;  // hostile ship type draws
    float drop_first, drop_last;  // drop draws
};
constexpr MaterialRow materials[] = {
    {{"steel", 36, 3, 1, 7}, 42, 52, 8, 11},    {{"plutonium", 27, 52, 3, 9}, 0, 0, 22, 22},
    {{"uranium", 22, 45, 3, 2}, 1, 1, 21, 21},  {{"graphene", 60, 12, 2, 8}, 3, 6, 12, 14},
    {{"sodium", 17, 17, 4, 15}, 7, 11, 15, 20}, {{"lithium", 20, 9, 2, 7}, 12, 20, 23, 25},
    {{"iron", 29, 4, 1, 8}, 21, 41, 0, 7},
};

// Every random draw seeds the generator from the clock first.
void seed_from_clock() { random_seed(clock_seconds(0, false), 1); }
// floor(random x n), the product rounded to single precision first.
float random_whole(float n) { return std::floor(random_next(0, false) * n); }

void take_material(RtString* material, float& hull, float& lazer_power, const Material& m) {
    RtString name = constant_text(m.name);
    string_assign(material, &name);
    hull = m.hull;
    lazer_power = m.lazer_power;
}

// The shot style of a material; a name that is none of the seven leaves the
// style as it was.
void shot_style_follow(Shot& shot, const RtString* material) {
    if (const Material* m = material_named(material)) shot.style = m->shot_style;
}

bool in_range(float y, float top, float bottom) { return y >= top && y <= bottom; }

const RtString key_up = constant_text("8");
const RtString key_down = constant_text("2");
const RtString key_fire = constant_text("4");

}  // namespace

const Material* material_of_type_draw(float t) {
    for (const MaterialRow& row : materials)
        if (t >= row.type_first && t <= row.type_last) return &row.material;
    return nullptr;
}

const Material* material_of_drop_draw(float r) {
    for (const MaterialRow& row : materials)
        if (r >= row.drop_first && r <= row.drop_last) return &row.material;
    return nullptr;
}

const Material* material_named(const RtString* name) {
    for (const MaterialRow& row : materials) {
        const RtString candidate = constant_text(row.material.name);
        if (string_equal(name, &candidate)) return &row.material;
    }
    return nullptr;
}

GameState& game_state_allocate() {
    if (!state_slot) {
        state_slot = static_cast<GameState*>(variable_alloc(sizeof(GameState)));
        memset(static_cast<void*>(state_slot), 0, sizeof(GameState));
        state_slot->player.material = string_new(0, false);
        state_slot->hostile.material = string_new(0, false);
        state_slot->drop.material = string_new(0, false);
        state_slot->input.key = string_new(0, false);
    }
    return *state_slot;
}

GameState* game_state() { return state_slot; }
void game_state_forget() { state_slot = nullptr; }
void game_test_set_frame_hook(std::function<bool(GameState&)> hook) { frame_hook = std::move(hook); }

void v3900_program() {
    const uint32_t temporary_mark = program_prologue();
    GameState& s = game_state_allocate();
    chain_check();
    STATEMENT(1) { screen_set_mode(9, 0, 0, screen_mode_given); }

    // ---- title screen ----------------------------------------------------------
    LABEL(10);
    STATEMENT(20) { text_clear(0, 0, 0); }
    for (int i = 0; i < title_line_count; ++i) STATEMENT(30 + i) {
            title_line_print(i);
        }
    STATEMENT(40) { wait_seconds(0, false); }
    STATEMENT(50) { text_clear(0, 0, 0); }
    STATEMENT(60) { sprite_colours_set(s.colours); }
    STATEMENT(70) {
        RtString steel = constant_text("steel");
        string_assign(s.player.material, &steel);
    }
    STATEMENT(80) { s.player.hull = 36; }
    STATEMENT(90) { s.player.lazer_power = 3; }
    STATEMENT(100) { s.player.x = 512; }
    STATEMENT(110) { s.player.y = 128; }

    // ---- spawn phase: each drifter that is not active enters with chance 1 in 55
    LABEL(1000);
    STATEMENT(1010) { text_clear(0, 0, 0); }
    for (int i = 0; i < 3; ++i) {
        Drifter& d = s.drifters[i];
        const uint32_t line = 1100 + 100 * uint32_t(i);
        if (IF_HOLDS(line, d.active == 0)) {
            STATEMENT(line + 10) { seed_from_clock(); }
            STATEMENT(line + 20) { s.draws.drifter_entry = random_whole(55); }
            if (IF_HOLDS(line + 30, s.draws.drifter_entry == 1)) {
                STATEMENT(line + 30) { d.active = 1; }
                STATEMENT(line + 30) { d.x = 1; }
                STATEMENT(line + 40) { seed_from_clock(); }
                STATEMENT(line + 50) { d.y = random_whole(512); }
            }
        }
    }

    // ---- play phase: one game frame ------------------------------------------
    LABEL(2000);
    if (frame_hook && frame_hook(s)) return;
    STATEMENT(2010) { text_clear(0, 0, 0); }
    STATEMENT(2020) {
        status_line_print(s.player);
        string_cleanup_temporaries(temporary_mark, 0);
    }

    // Drifters move right; one reaching x 520 leaves and a new frame begins.
    for (int i = 0; i < 3; ++i) {
        Drifter& d = s.drifters[i];
        const uint32_t line = 2100 + 20 * uint32_t(i);
        if (IF_HOLDS(line, d.active == 1)) {
            STATEMENT(line + 5) { draw_drifter(s.colours, d.x, d.y); }
            STATEMENT(line + 10) { d.x = d.x + 1; }
            if (IF_HOLDS(line + 15, d.x == 520)) {
                STATEMENT(line + 15) { d.active = 0; }
                goto label_1000;
            }
        }
    }

    // The hostile ship enters with chance 1 in 3000 at (1, 320).
    STATEMENT(2300) { seed_from_clock(); }
    STATEMENT(2310) { s.draws.hostile_entry = random_whole(3000); }
    if (IF_HOLDS(2320, s.hostile.active == 1)) goto label_2400;
    if (IF_HOLDS(2330, s.draws.hostile_entry != 1)) goto label_2500;
    STATEMENT(2340) { s.hostile.x = 1; }
    STATEMENT(2350) { s.hostile.y = 320; }

    LABEL(2400);
    STATEMENT(2410) { draw_ship(s.colours, s.hostile.x, s.hostile.y); }
    if (IF_HOLDS(2420, s.hostile.active != 1)) {
        STATEMENT(2430) { seed_from_clock(); }
        STATEMENT(2440) { s.draws.hostile_type = random_whole(53); }
        STATEMENT(2450) { s.hostile.active = 1; }
        // A type draw of 2 selects no material: the ship keeps the last one's.
        if (IF_HOLDS(2460, material_of_type_draw(s.draws.hostile_type) != nullptr)) {
            STATEMENT(2460) {
                take_material(s.hostile.material, s.hostile.hull, s.hostile.lazer_power,
                              *material_of_type_draw(s.draws.hostile_type));
            }
        }
    }
    // It follows the player's height and asks to fire when level with it.
    if (IF_HOLDS(2470, s.player.y > s.hostile.y)) STATEMENT(2470) {
            s.hostile.y = s.hostile.y + 1;
        }
    if (IF_HOLDS(2480, s.player.y < s.hostile.y)) STATEMENT(2480) {
            s.hostile.y = s.hostile.y - 1;
        }
    if (IF_HOLDS(2490, s.player.y == s.hostile.y)) STATEMENT(2490) {
            s.hostile.fire_request = 1;
        }

    // ---- the hostile ship's shot flies right to x 520 -------------------------
    LABEL(2500);
    if (IF_HOLDS(2505, s.hostile.fire_request == 1)) {
        if (IF_HOLDS(2510, s.hostile_shot.in_flight == 0)) {
            STATEMENT(2510) { s.hostile_shot.in_flight = 1; }
            STATEMENT(2510) { s.hostile_shot.x = s.hostile.x + 8; }
            STATEMENT(2510) { s.hostile_shot.y = s.hostile.y + 3; }
        }
        if (IF_HOLDS(2520, s.hostile_shot.x == 520)) {
            STATEMENT(2520) { s.hostile_shot.in_flight = 0; }
            STATEMENT(2520) { s.hostile.fire_request = 0; }
        }
        // A "plutonium" ship's shot takes that material's style like every
        // other, so that a shot that hits is also seen.
        STATEMENT(2530) { shot_style_follow(s.hostile_shot, s.hostile.material); }
        STATEMENT(2540) { draw_shot(s.hostile_shot.style, s.hostile_shot.x, s.hostile_shot.y); }
        STATEMENT(2550) { s.hostile_shot.x = s.hostile_shot.x + 1; }
        // The shot is not removed by a hit: it flies on to x 520.
        if (IF_HOLDS(2560, in_range(s.hostile_shot.y, s.player.y, s.player.y + 16) && s.hostile_shot.x == s.player.x)) {
            STATEMENT(2560) { s.player.hull = s.player.hull - s.hostile.lazer_power; }
            if (IF_HOLDS(2570, s.player.hull <= 0)) goto label_5000;
        }
    }

    // ---- the player's shot flies left to x 0 ---------------------------------
    if (IF_HOLDS(2600, s.player_shot.in_flight == 1)) {
        STATEMENT(2610) { shot_style_follow(s.player_shot, s.player.material); }
        STATEMENT(2620) { draw_shot(s.player_shot.style, s.player_shot.x, s.player_shot.y); }
        STATEMENT(2630) { s.player_shot.x = s.player_shot.x - 1; }
        // Only a shot level with or below the drop's top is tested against the
        // drop and the drifters.
        if (IF_HOLDS(2640, s.player_shot.y >= s.drop.y)) {
            if (IF_HOLDS(2650, s.player_shot.y <= s.drop.y + 3 && s.player_shot.x == s.drop.x)) {
                if (IF_HOLDS(2660, material_named(s.drop.material) != nullptr)) {
                    STATEMENT(2660) {
                        take_material(s.player.material, s.player.hull, s.player.lazer_power,
                                      *material_named(s.drop.material));
                    }
                    STATEMENT(2670) { s.drop.x = -50; }
                    STATEMENT(2670) { s.drop.y = -50; }
                }
            }
            // A hit drifter keeps its place and can be hit there again; the
            // first one hit ends the frame, with the shot still in flight.
            for (int i = 0; i < 3; ++i) {
                Drifter& d = s.drifters[i];
                const uint32_t line = 2700 + 20 * uint32_t(i);
                if (IF_HOLDS(line, in_range(s.player_shot.y, d.y - 2, d.y + 12) && s.player_shot.x == d.x + 3)) {
                    STATEMENT(line + 2) { d.active = 0; }
                    STATEMENT(line + 4) { seed_from_clock(); }
                    STATEMENT(line + 6) { s.draws.drop = random_whole(50); }
                    if (IF_HOLDS(line + 8, material_of_drop_draw(s.draws.drop) != nullptr)) {
                        STATEMENT(line + 10) {
                            RtString name = constant_text(material_of_drop_draw(s.draws.drop)->name);
                            string_assign(s.drop.material, &name);
                        }
                        STATEMENT(line + 12) { s.drop.colour = material_of_drop_draw(s.draws.drop)->drop_colour; }
                        STATEMENT(line + 14) { s.drop.x = d.x; }
                        STATEMENT(line + 14) { s.drop.y = d.y; }
                        STATEMENT(line + 16) { draw_drop(s.drop.colour, s.drop.x, s.drop.y); }
                    }
                    goto label_1000;
                }
            }
        }
        // The test does not look at whether the ship is active.
        if (IF_HOLDS(2800,
                     in_range(s.player_shot.y, s.hostile.y, s.hostile.y + 16) && s.player_shot.x == s.hostile.x)) {
            STATEMENT(2800) { s.hostile.hull = s.hostile.hull - s.player.lazer_power; }
            if (IF_HOLDS(2810, s.hostile.hull <= 0)) STATEMENT(2810) {
                    s.hostile.active = 0;
                }
        }
        if (IF_HOLDS(2820, s.player_shot.x == 0)) STATEMENT(2820) {
                s.player_shot.in_flight = 0;
            }
    }

    STATEMENT(2900) { draw_ship(s.colours, s.player.x, s.player.y); }

    // ---- input: one key per pass, 20000 passes --------------------------------
    do {
        LOOP_TOP(3000);
        STATEMENT(3010) { s.input.poll_count = s.input.poll_count + 1; }
        STATEMENT(3020) {
            string_assign(s.input.key, key_read());
            string_cleanup_temporaries(temporary_mark, 0);
        }
        if (IF_HOLDS(3030, string_equal(s.input.key, &key_up))) STATEMENT(3030) {
                s.player.y = s.player.y - 1;
            }
        if (IF_HOLDS(3040, string_equal(s.input.key, &key_down))) STATEMENT(3040) {
                s.player.y = s.player.y + 1;
            }
        if (IF_HOLDS(3050, string_equal(s.input.key, &key_fire))) {
            // A new shot replaces the one in flight.
            STATEMENT(3050) { s.player_shot.in_flight = 1; }
            STATEMENT(3050) { s.player_shot.x = s.player.x - 2; }
            STATEMENT(3050) { s.player_shot.y = s.player.y + 3; }
        }
    } while (!UNTIL_HOLDS(3060, s.input.poll_count == 20000));
    STATEMENT(3070) { s.input.poll_count = 0; }
    if (IF_HOLDS(3080, s.drifters[0].active == 1 && s.drifters[1].active == 1 && s.drifters[2].active == 1))
        goto label_2000;
    goto label_1000;

    // ---- game over: the player's ship is reset at the title -------------------
    LABEL(5000);
    STATEMENT(5010) { s.hostile.active = 0; }
    STATEMENT(5020) { s.hostile.fire_request = 0; }
    STATEMENT(5030) { s.hostile_shot.in_flight = 0; }
    STATEMENT(5040) { text_clear(0, 0, 0); }
    for (int i = 0; i < game_over_line_count; ++i) STATEMENT(5050 + i) {
            game_over_line_print(i);
        }
    STATEMENT(5070) { wait_seconds(0, false); }
    goto label_10;
}
