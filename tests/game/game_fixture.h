// The game running in-process on a thread of its own, driven frame by frame:
// the test chooses every random draw through the clock, puts keys into the
// keyboard ring and looks at the game's state at the play phase's frame
// label, before each game frame.
#pragma once

#include "core/core_fixture.h"
#include "game/game.h"
#include "runtime/screen/image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <string>

// Chooses the clock reading that each random draw seeds from, so the draw
// gives the value a test asks for. Every other draw comes out "quiet": a
// value near 0.9 that lets no drifter or hostile ship enter, and leaves no drop.
class DrawChooser {
public:
    // The next draw of floor(random x n) must give value.
    void want(int n, int value) { wanted_.push_back({n, value}); }
    // The next draw is quiet (to skip a draw before a wanted one).
    void want_quiet() { wanted_.push_back({0, 0}); }
    bool all_used() const { return wanted_.empty(); }
    // The clock reading for the draw that is about to seed; called on the
    // program thread by the clock.
    uint64_t reading();

private:
    struct Wanted {
        int n, value;  // n 0: quiet
    };
    std::deque<Wanted> wanted_;
};

// A key as the keyboard puts it into the ring: its character and scan code.
void key_put(char character);
// Sets a string variable of the game, as the program's assignment does.
void text_set(RtString* variable, const char* text);
std::string text_of(const RtString* s);

// Makes all three drifters active far to the left of and below the screen.
// Each frame then starts at the play phase's label without the spawn phase
// clearing the screen, so the screen a frame leaves is still there at the
// next label; and the drifters meet nothing for thousands of frames.
void drifters_park(GameState& state);
// A pixel of the screen the game draws on.
uint8_t screen_pixel(int x, int y);

class GameSimulation : public CoreTest {
protected:
    DrawChooser draws;

    void SetUp() override;
    void TearDown() override;

    // Runs the game until script returns true. The script is called on the
    // program thread at every frame label with the frame's number (from 1)
    // and the state. Waits at the title and game-over screens end at once,
    // as if a key was pressed; the keys read are only those put in the ring.
    void play(const std::function<bool(int frame, GameState& state)>& script);
    // While set, each game frame's input loop makes one pass, reading one key,
    // instead of 20000: the game is the same, only faster to run. The loop's
    // count is a game variable, set at the frame label to its last pass.
    bool one_pass_input = true;
};
