// The game played in-process, frame by frame, with every random draw chosen
// by the test and keys put into the keyboard ring. Each check looks at the
// state at a frame label, before that frame runs, and at the screen the
// frame before it left.
#include "game_fixture.h"

#include <string>

namespace {

constexpr int hostile_entry = 3000;  // the hostile ship's entry draw: 1 places it
constexpr int hostile_type = 53;     // its type draw
constexpr int drifter_entry = 55;    // a drifter's entry draw: 1 lets it in
constexpr int drifter_height = 512;
constexpr int drop_draw = 50;

// With the player's ship at y 128, a hostile ship placed in frame 1 climbs from
// y 320 and is level with it in frame 192; its shot, fired then, is at x 512
// in frame 694.
constexpr int fire_frame = 192;
constexpr int arrival_frame = 694;

void place_drifter(Drifter& d, float x, float y) { d = Drifter{1, x, y}; }

// The style-3 shot with its head at (x, y): two dotted green rows around an
// open one.
void expect_green_shot_at(int x, int y) {
    const uint8_t outer[] = {2, 0, 2, 0, 2, 0, 2}, middle[] = {2, 0, 2, 0, 2, 0, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(screen_pixel(x - 6 + i, y), outer[i]) << "column " << i;
        EXPECT_EQ(screen_pixel(x - 6 + i, y + 1), middle[i]) << "column " << i;
        EXPECT_EQ(screen_pixel(x - 6 + i, y + 2), outer[i]) << "column " << i;
    }
}

TEST_F(GameSimulation, TheKeyThatEndsTheTitleWaitIsReadByTheFirstInputLoop) {
    struct Case {
        char key;
        float y, shot;
    };
    for (const Case c : {Case{'4', 128, 1}, Case{'8', 127, 0}, Case{'2', 129, 0}}) {
        SCOPED_TRACE(std::string("key ") + c.key);
        SetUp();
        one_pass_input = false;
        key_put(c.key);
        play([&](int frame, GameState& s) {
            if (frame == 1) {
                EXPECT_EQ(text_of(s.player.material), "steel");
                EXPECT_EQ(s.player.hull, 36);
                EXPECT_EQ(s.player.lazer_power, 3);
                EXPECT_EQ(s.player.x, 512);
                EXPECT_EQ(s.player.y, 128);
                EXPECT_EQ(s.player_shot.in_flight, 0);
                drifters_park(s);
                return false;
            }
            if (frame == 2) {
                EXPECT_EQ(s.player.y, c.y);
                EXPECT_EQ(s.player_shot.in_flight, c.shot);
                if (c.shot) {
                    EXPECT_EQ(s.player_shot.x, 510);
                    EXPECT_EQ(s.player_shot.y, 131);
                }
                return c.shot == 0;
            }
            // Drawn first in the frame after the key, two pixels clear of the ship.
            for (int x = 506; x <= 510; ++x) EXPECT_EQ(screen_pixel(x, 131), 7) << x;
            EXPECT_EQ(screen_pixel(505, 131), 0);
            EXPECT_EQ(screen_pixel(511, 131), 0);
            EXPECT_EQ(screen_pixel(512, 131), 7) << "the ship's row 3";
            return true;
        });
        TearDown();
    }
}

TEST_F(GameSimulation, AHostileShipClimbsToThePlayerFiresAndOnePlutoniumHitEndsTheGame) {
    Drifter kept[3];
    play([&](int frame, GameState& s) {
        const HostileShip& h = s.hostile;
        const Shot& shot = s.hostile_shot;
        if (frame == 1) {
            draws.want(hostile_entry, 1);
            draws.want(hostile_type, 0);  // plutonium
            drifters_park(s);
            return false;
        }
        if (frame == 2) {
            EXPECT_EQ(h.active, 1);
            EXPECT_EQ(h.x, 1);
            EXPECT_EQ(text_of(h.material), "plutonium");
            EXPECT_EQ(h.hull, 27);
            EXPECT_EQ(h.lazer_power, 52);
            // Drawn at y 320, then one pixel up.
            EXPECT_EQ(screen_pixel(4, 320), 7);
            EXPECT_EQ(screen_pixel(1, 323), 7);
        }
        if (frame <= fire_frame) {
            if (frame >= 2) {
                EXPECT_EQ(h.y, 321 - frame);
            }
            EXPECT_EQ(h.fire_request, 0);
            EXPECT_EQ(shot.in_flight, 0);
            return false;
        }
        if (frame == fire_frame + 1) {
            EXPECT_EQ(h.y, 128);
            EXPECT_EQ(h.fire_request, 1);
            EXPECT_EQ(shot.in_flight, 1);
            EXPECT_EQ(shot.style, 3) << "a plutonium ship's shot is drawn like the player's";
            expect_green_shot_at(9, 131);
        }
        if (frame == 600)
            for (int i = 0; i < 3; ++i) place_drifter(s.drifters[i], 100.0f * (i + 1), 20.0f + 190 * i);
        if (frame <= arrival_frame) {
            EXPECT_EQ(shot.x, frame - 183);
            EXPECT_EQ(shot.y, 131);
            EXPECT_EQ(s.player.hull, 36);
            if (frame == arrival_frame)
                for (int i = 0; i < 3; ++i) kept[i] = s.drifters[i];
            return false;
        }
        // The one hit took the hull from 36 to -16: game over, and a new game.
        EXPECT_EQ(text_of(s.player.material), "steel");
        EXPECT_EQ(s.player.hull, 36);
        EXPECT_EQ(s.player.y, 128);
        EXPECT_EQ(h.active, 0);
        EXPECT_EQ(h.fire_request, 0);
        EXPECT_EQ(shot.in_flight, 0);
        // What the game over leaves as it was.
        EXPECT_EQ(h.x, 1);
        EXPECT_EQ(h.y, 128);
        EXPECT_EQ(text_of(h.material), "plutonium");
        EXPECT_EQ(h.hull, 27);
        EXPECT_EQ(shot.x, 512);
        EXPECT_EQ(shot.style, 3);
        // The drifters moved in the frame of the hit, and the new game goes
        // on with them.
        const int moves = frame - arrival_frame;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.drifters[i].active, 1);
            EXPECT_EQ(s.drifters[i].x, kept[i].x + float(moves));
            EXPECT_EQ(s.drifters[i].y, kept[i].y);
        }
        return frame == arrival_frame + 2;
    });
    EXPECT_TRUE(draws.all_used());
}

TEST_F(GameSimulation, AHostileShotHitsOnlyWithinThePlayersHeightFliesOnToX520AndALevelShipFiresAgain) {
    struct Case {
        float player_y;
        bool hit;
    };
    for (const Case c : {Case{115, true}, Case{131, true}, Case{114, false}, Case{132, false}}) {
        SCOPED_TRACE("player at y " + std::to_string(int(c.player_y)));
        SetUp();
        play([&](int frame, GameState& s) {
            const Shot& shot = s.hostile_shot;
            if (frame == 1) {
                draws.want(hostile_entry, 1);
                draws.want(hostile_type, 42);  // steel: lazer power 3
                drifters_park(s);
            }
            if (frame == fire_frame + 1) {
                EXPECT_EQ(shot.in_flight, 1);
                for (float y = 128; y != c.player_y; y += c.player_y < 128 ? -1 : 1)
                    key_put(c.player_y < 128 ? '8' : '2');
            }
            if (frame == arrival_frame + 1) {
                EXPECT_EQ(s.player.y, c.player_y);
                EXPECT_EQ(s.player.hull, c.hit ? 33 : 36);
                EXPECT_EQ(shot.in_flight, 1) << "a hit does not end the shot";
            }
            if (frame == arrival_frame + 10) {
                // Drawn at x 520 in the frame before, then ended.
                EXPECT_EQ(shot.in_flight, 0);
                EXPECT_EQ(s.hostile.fire_request, 0);
                EXPECT_EQ(shot.x, 521);
                EXPECT_EQ(screen_pixel(520, 131), 7);
                EXPECT_EQ(screen_pixel(521, 131), 0);
            }
            if (frame == arrival_frame + 11) {
                // The ship followed the player and is level with it: a new shot.
                EXPECT_EQ(s.hostile.y, c.player_y);
                EXPECT_EQ(shot.in_flight, 1);
                EXPECT_EQ(shot.x, 10);
                EXPECT_EQ(shot.y, c.player_y + 3);
                return true;
            }
            return false;
        });
        TearDown();
    }
}

TEST_F(GameSimulation, APlayerShotMeetsADrifterOnlyAtEvenParityAndOnlyWhenNotAboveTheDrop) {
    // The shot, fired in frame 1, is at x 510 in frame 2, where the drifter
    // placed at x in frame 1 is at x + 1; they close in by two pixels a frame.
    struct Case {
        float drifter_x, drop_y;
        bool hit;
    };
    for (const Case c :
         {Case{400, 0, true}, Case{401, 0, false}, Case{400, 132, false}, Case{400, 131, true}, Case{400, -50, true}}) {
        SCOPED_TRACE("drifter at x " + std::to_string(int(c.drifter_x)) + ", drop at y " +
                     std::to_string(int(c.drop_y)));
        SetUp();
        int hit_frame = 0;
        play([&](int frame, GameState& s) {
            Drifter& d = s.drifters[0];
            if (frame == 1) {
                place_drifter(d, c.drifter_x, 129);
                s.drop.y = c.drop_y;
                key_put('4');
                return false;
            }
            // A key for the input loop of the frame where the even case hits.
            if (frame == 54) key_put('8');
            if (d.active == 0) {
                // The hit ended that frame: the drifter left, the shot flies on,
                // and the rest of the frame, its input loop too, was skipped.
                hit_frame = frame - 1;
                EXPECT_EQ(s.player_shot.in_flight, 1);
                EXPECT_EQ(s.player_shot.x, d.x + 3);
                EXPECT_EQ(s.player.y, 128);
                return true;
            }
            // The drifter that misses is passed by frame 60.
            if (frame == 60) {
                EXPECT_FALSE(c.hit) << "no hit by frame 60";
                EXPECT_EQ(d.active, 1);
                EXPECT_LT(s.player_shot.x, d.x);
                EXPECT_EQ(s.player.y, 127);
                return true;
            }
            return false;
        });
        if (c.hit) {
            EXPECT_EQ(hit_frame, 54);
        }
        TearDown();
    }
}

TEST_F(GameSimulation, ADropIsTakenThreeFramesAfterItsDrifterWasHitAndTheDrifterCanBeHitAgain) {
    int hit_frame = 0, second_hit = 0;
    float drifter_x = 0;
    play([&](int frame, GameState& s) {
        Drifter& d = s.drifters[0];
        if (frame == 1) {
            place_drifter(d, 400, 129);
            key_put('4');
            return false;
        }
        // Both move in this frame; the shot meets the drifter at its x + 3.
        if (d.active == 1 && s.player_shot.x - 1 == d.x + 4) {
            hit_frame = frame;
            draws.want_quiet();         // the hostile ship's entry draw comes first
            draws.want(drop_draw, 22);  // plutonium
            return false;
        }
        if (hit_frame && frame == hit_frame + 1) {
            drifter_x = d.x;
            EXPECT_EQ(text_of(s.drop.material), "plutonium");
            EXPECT_EQ(s.drop.colour, 9);
            EXPECT_EQ(s.drop.x, d.x);
            EXPECT_EQ(s.drop.y, 129);
        }
        if (hit_frame && frame <= hit_frame + 3) {
            EXPECT_EQ(text_of(s.player.material), "steel");
            return false;
        }
        if (hit_frame && frame == hit_frame + 4) {
            EXPECT_EQ(text_of(s.player.material), "plutonium");
            EXPECT_EQ(s.player.hull, 27);
            EXPECT_EQ(s.player.lazer_power, 52);
            EXPECT_EQ(s.drop.x, -50);
            EXPECT_EQ(s.drop.y, -50);
            EXPECT_EQ(s.player_shot.style, 1) << "the shot was steel's when drawn last";
            // A new shot: with the drop gone every shot meets the drifters,
            // and the one that left is still where it was hit.
            key_put('4');
            return false;
        }
        if (hit_frame && frame > hit_frame + 4 && !second_hit) {
            EXPECT_EQ(d.x, drifter_x);
            if (s.player_shot.x - 1 == drifter_x + 3) {
                second_hit = frame;
                draws.want_quiet();
                draws.want(drop_draw, 40);  // no drop
            }
            return false;
        }
        if (second_hit) {
            EXPECT_EQ(s.draws.drop, 40);
            EXPECT_EQ(s.player_shot.in_flight, 1);
            EXPECT_EQ(s.player_shot.style, 3) << "plutonium's style";
            EXPECT_EQ(text_of(s.drop.material), "plutonium") << "r above 25 leaves the drop as it was";
            EXPECT_EQ(s.drop.x, -50);
            return true;
        }
        return frame > 200;
    });
    EXPECT_GT(hit_frame, 0);
    EXPECT_GT(second_hit, 0);
    EXPECT_TRUE(draws.all_used());
}

TEST_F(GameSimulation, FourPressedAgainRestartsTheShotFromTheShip) {
    play([&](int frame, GameState& s) {
        if (frame == 1 || frame == 10) key_put('4');
        if (frame >= 2 && frame <= 10) {
            EXPECT_EQ(s.player_shot.x, 512 - frame);
        }
        if (frame == 11) {
            EXPECT_EQ(s.player_shot.in_flight, 1);
            EXPECT_EQ(s.player_shot.x, 510);
            return true;
        }
        return false;
    });
}

TEST_F(GameSimulation, ADestroyedShipsShotFliesOnAndHitsAndATypeDrawOfTwoKeepsTheLastShip) {
    play([&](int frame, GameState& s) {
        HostileShip& h = s.hostile;
        if (frame == 1) {
            draws.want(hostile_entry, 1);
            draws.want(hostile_type, 7);  // sodium: hull 17, lazer power 17
        }
        // The player's shot from frame 100 reaches the ship at x 1 in frame 609.
        if (frame == 100) key_put('4');
        if (frame == 600) {
            EXPECT_EQ(h.hull, 17);
            h.hull = 3;
        }
        if (frame == 610) {
            EXPECT_EQ(h.active, 0);
            EXPECT_EQ(h.hull, 0);
            EXPECT_EQ(h.fire_request, 1);
            EXPECT_EQ(s.hostile_shot.in_flight, 1);
        }
        if (frame == 611) {
            EXPECT_EQ(screen_pixel(4, 128), 0) << "a destroyed ship is not drawn";
        }
        if (frame == arrival_frame + 1) {
            EXPECT_EQ(s.player.hull, 19);
            // The next ship's type draw of 2 keeps what the last one left.
            draws.want(hostile_entry, 1);
            draws.want(hostile_type, 2);
        }
        if (frame == arrival_frame + 2) {
            EXPECT_EQ(h.active, 1);
            EXPECT_EQ(h.y, 319);
            EXPECT_EQ(text_of(h.material), "sodium");
            EXPECT_EQ(h.hull, 0);
            EXPECT_EQ(h.lazer_power, 17);
            return true;
        }
        return false;
    });
    EXPECT_TRUE(draws.all_used());
}

TEST_F(GameSimulation, AFirstShipOfTypeDrawTwoHasNoMaterialAndItsShotIsNotDrawn) {
    play([&](int frame, GameState& s) {
        if (frame == 1) {
            draws.want(hostile_entry, 1);
            draws.want(hostile_type, 2);
            drifters_park(s);
        }
        if (frame == 2) {
            EXPECT_EQ(text_of(s.hostile.material), "");
            EXPECT_EQ(s.hostile.hull, 0);
            EXPECT_EQ(s.hostile.lazer_power, 0);
        }
        if (frame == fire_frame + 3) {
            EXPECT_EQ(s.hostile_shot.in_flight, 1);
            EXPECT_EQ(s.hostile_shot.style, 0);
            EXPECT_EQ(s.hostile_shot.x, 12);
            for (int x = 5; x <= 11; ++x) EXPECT_EQ(screen_pixel(x, 131), x < 8 ? 7 : 0) << x;  // only the ship
            return true;
        }
        return false;
    });
}

TEST_F(GameSimulation, ThePlayersShipOffTheScreenStillMovesFiresAndIsHit) {
    one_pass_input = false;
    play([&](int frame, GameState& s) {
        if (frame == 1) drifters_park(s);
        if (frame <= 10) {
            EXPECT_EQ(s.player.y, 128 - 15 * (frame - 1));
            for (int i = 0; i < 15; ++i) key_put('8');  // as many as the ring holds
            return false;
        }
        if (frame == 11) {
            EXPECT_EQ(s.player.y, -22);
            // A level hostile ship whose shot is about to arrive.
            s.hostile = HostileShip{1, 1, -22, s.hostile.material, 36, 3, 1};
            text_set(s.hostile.material, "steel");
            s.hostile_shot = Shot{1, 505, -19, 1};
            key_put('4');
        }
        if (frame == 12) {
            EXPECT_EQ(s.player_shot.in_flight, 1);
            EXPECT_EQ(s.player_shot.y, -19);
            for (int y = 0; y < 14; ++y) EXPECT_EQ(screen_pixel(515, y), 0) << "nothing of the ship shows";
        }
        if (frame == 13) {
            EXPECT_EQ(s.player_shot.x, 509);
        }
        if (frame == 18) {
            EXPECT_EQ(s.player.hull, 33);
            return true;
        }
        return false;
    });
}

TEST_F(GameSimulation, ADrifterEntersAtTheLeftAtTheDrawnHeightAndCanBeHitBelowTheScreen) {
    draws.want(drifter_entry, 1);
    draws.want(drifter_height, 400);
    int hit_frame = 0;
    play([&](int frame, GameState& s) {
        const Drifter& d = s.drifters[0];
        if (frame == 1) {
            EXPECT_EQ(d.active, 1);
            EXPECT_EQ(d.x, 1);
            EXPECT_EQ(d.y, 400);
            EXPECT_EQ(s.drifters[1].active, 0);
            EXPECT_EQ(s.drifters[2].active, 0);
            s.player.y = 397;
        }
        if (frame == 2) key_put('4');
        if (d.active == 0) {
            hit_frame = frame - 1;
            EXPECT_EQ(s.player_shot.x, d.x + 3);
            return true;
        }
        return frame > 300;
    });
    EXPECT_EQ(hit_frame, 254);
}

TEST_F(GameSimulation, ADrifterReachingX520EndsTheFrameBeforeTheInputLoop) {
    play([&](int frame, GameState& s) {
        if (frame == 1) place_drifter(s.drifters[1], 518, 50);
        if (frame == 2) key_put('8');
        if (frame == 3) {
            EXPECT_EQ(s.drifters[1].active, 0);
            EXPECT_EQ(s.drifters[1].x, 520);
            EXPECT_EQ(s.player.y, 128) << "the key waits for the next input loop";
        }
        if (frame == 4) {
            EXPECT_EQ(s.player.y, 127);
            return true;
        }
        return false;
    });
}

}  // namespace
