// The game in its window, played with real key presses: the title screen
// pixel for pixel, the play screen after a key, the ship moved by 8 and a shot
// fired by 4, the window drawn again while the game is paused, and the close
// button at the title and during play.
//
// The expected screens are drawn here by the game's own drawing code on the
// runtime's screen, then turned into colours the plain way. Drifters and the
// hostile ship enter by chance, so the play screen is compared where the
// status line and the player's ship are, until a frame shows them.
#include "game_screens.h"

#include "game/game.h"
#include "runtime/screen/console.h"
#include "runtime/text/strings.h"

namespace {

// X key codes of the digit keys (Linux input code + 8).
constexpr unsigned key_4 = 13, key_8 = 17;

// The status line's rows, and a box around the player's ship (and its new shot).
struct Box {
    int left, top, right, bottom;  // inclusive
};
constexpr Box status_rows{0, 0, 639, 13};
constexpr Box around_ship{496, 112, 535, 159};

bool same_in(const Screenshot& got, const Screenshot& want, const Box& b) {
    if (got.width != want.width || got.height != want.height) return false;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
            if (got.at(x, y) != want.at(x, y)) return false;
    return true;
}

struct Game : WindowTest {
    SpriteColours colours{};
    PlayerShip player{};

    void SetUp() override {
        WindowTest::SetUp();
        string_storage_init();
        screen_set_mode(9, 0, 0, screen_mode_given);
        sprite_colours_set(colours);
        player = PlayerShip{string_permanent_copy("steel", 5), 36, 3, 512, 128};
    }

    // The screen of a game frame with only the player's ship (and its shot).
    Screenshot play_screen(float ship_y, bool shot) {
        text_clear(0, 0, 0);
        status_line_print(player);
        if (shot) draw_shot(1, 510, ship_y + 3);
        draw_ship(colours, 512, ship_y);
        return indexed_expected(*image_display());
    }

    // Waits for a frame that shows want in the status line and around the ship.
    bool shows(Window w, const Screenshot& want, int timeout_ms) {
        const auto ok = [&](const Screenshot& s) {
            return same_in(s, want, status_rows) && same_in(s, want, around_ship);
        };
        return ok(shot_until(x, w, ok, timeout_ms));
    }

    void press(unsigned keycode) {
        key_event(x, keycode, true);
        key_event(x, keycode, false);
    }

    // The game's window showing its title, which waits for a key.
    void at_title(const ProgramProcess& p, Window& w) {
        const Screenshot title = game_title_expected();
        ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return same(s, title); }, 5000);
        if (!same(got, title)) write_ppm(got, "game_title_got.ppm");
        ASSERT_TRUE(same(got, title)) << difference(got, title);
        focus_window(x, w);
    }
};

TEST_F(Game, TheTitleScreenPixelForPixelAndTheCloseButtonThere) {
    ProgramProcess p(x, "v3900");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(at_title(p, w));
    closes_cleanly(p, w);
}

TEST_F(Game, AKeyStartsThePlayEightMovesTheShipFourFiresAndTheCloseButtonEndsIt) {
    ProgramProcess p(x, "v3900");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(at_title(p, w));

    // Any key starts the game; a key other than 8, 2 and 4 then does nothing.
    press(keycode::letter_a);
    ASSERT_TRUE(shows(w, play_screen(128, false), 5000)) << "the status line and the ship at (512, 128)";

    press(key_8);
    ASSERT_TRUE(shows(w, play_screen(127, false), 5000)) << "the ship one pixel up";

    // The shot starts with its head at x 510 and moves a pixel a game frame,
    // faster than frames are shown: a frame shows it somewhere on its row
    // between there and the left edge, with the ship still in its place.
    const Screenshot unfired = play_screen(127, false), fired = play_screen(127, true);
    std::vector<std::pair<int, int>> shot_pixels;  // where the fired screen differs
    for (int y = 0; y < fired.height; ++y)
        for (int x = 0; x < fired.width; ++x)
            if (fired.at(x, y) != unfired.at(x, y)) shot_pixels.emplace_back(x, y);
    ASSERT_FALSE(shot_pixels.empty());
    auto shot_in_flight = [&](const Screenshot& s) {
        if (!same_in(s, unfired, status_rows)) return false;
        for (int head = 510; head >= 0; --head) {
            bool all = true;
            for (auto [x, y] : shot_pixels) {
                const int at = x - 510 + head;
                if (at < 0 || s.at(at, y) != fired.at(x, y)) {
                    all = false;
                    break;
                }
            }
            if (all) return true;
        }
        return false;
    };
    press(key_4);
    const Screenshot got = shot_until(x, w, shot_in_flight, hang_limit_ms);
    EXPECT_TRUE(shot_in_flight(got)) << "no frame showed the shot on its row (130) left of the ship";

    closes_cleanly(p, w);
}

// While the game is paused its window keeps the last frame: uncovered after
// another window lay over it, or dragged to another size and snapped back,
// it shows that frame again pixel for pixel. Once a key resumes the game, new
// frames come again.
TEST_F(Game, PausedTheWindowIsDrawnAgainFromTheLastFrame) {
    ProgramProcess p(x, "v3900");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(at_title(p, w));
    press(keycode::letter_a);
    ASSERT_TRUE(shows(w, play_screen(128, false), 5000)) << "the status line and the ship at (512, 128)";

    press(keycode::pause_key);
    // The game stops after its current statement; the picture then stays.
    Screenshot last = screenshot(x, w);
    for (int looks = 0, still = 0; still < 5 && looks < 100; ++looks) {
        pause_ms(100);
        const Screenshot next = screenshot(x, w);
        still = same(next, last) ? still + 1 : 0;
        last = next;
    }
    // A drifter may cross one of the two places, hardly both.
    const Screenshot play = play_screen(128, false);
    ASSERT_TRUE(same_in(last, play, status_rows) || same_in(last, play, around_ship)) << "not a game frame";

    ::Display* d = x.display();
    const struct {
        const char* name;
        std::function<void()> disturb;
    } disturbances[] = {
        {"covered and uncovered",
         [&] {
             const WindowGeometry g = window_geometry(x, w);
             const Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), g.x + 100, g.y + 80, 300, 120, 0, 0,
                                                      0xFFFFFF);
             XMapRaised(d, cover);
             XSync(d, False);
             pause_ms(300);
             XDestroyWindow(d, cover);
             XSync(d, False);
         }},
        {"dragged to another size", [&] { ASSERT_TRUE(dragged_and_snapped_back(x, w, 640, 350)); }},
    };
    for (const auto& disturbance : disturbances) {
        SCOPED_TRACE(disturbance.name);
        disturbance.disturb();
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return same(s, last); }, 5000);
        if (!same(got, last)) write_ppm(got, "game_paused_got.ppm");
        EXPECT_TRUE(same(got, last)) << difference(got, last);
    }

    // The key that resumes is not the game's; the next one is.
    press(keycode::letter_a);
    press(key_8);
    EXPECT_TRUE(shows(w, play_screen(127, false), 5000)) << "no new frame after the pause";
    closes_cleanly(p, w);
}

}  // namespace
