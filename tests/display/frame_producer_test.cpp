// The frame producer without a window: slot hand-over, the indexed, direct
// and pseudo-colour paths and their change detection.
#include "display_fixture.h"
#include "runtime/core/flags.h"

#include <cstring>
#include <random>

namespace {

using Producer = DisplayTest;

// Every conversion this processor runs against the plain look-up, over lengths
// around their blocks and with indexes above 15 mixed into some blocks.
TEST(FrameConvert, EqualsThePaletteLookUpForEveryLengthAndIndex) {
    // The palette is derived from each entry's index, and it is the only source of truth for every
    // converted pixel below.
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = 0x01020304u * uint32_t(i + 1) ^ (uint32_t(i) << 24);
    // A fixed seed makes every run see the same indexes, so a failing length and index can be
    // reproduced.
    std::mt19937 rng(7);
    // The lengths cover zero, one, and each side of the 16 and 32 boundaries, up to a whole 640 by
    // 350 screen.
    const uint64_t lengths[] = {0, 1, 15, 16, 17, 31, 33, 640 * 350};
    for (const uint64_t n : lengths) {
        // The loop has three cases: 0 never writes an index above 15, 5 writes one every 185
        // pixels, and 1 writes one every 37 pixels.
        for (const int high_every : {0, 5, 1}) {  // never, some blocks, every pixel
            std::vector<uint8_t> in(n);
            for (uint64_t i = 0; i < n; ++i) {
                in[i] = uint8_t(rng() & 15);
                // With high_every 1, the high indexes land at i = 3, 40, 77 and so on. With 5,
                // they land at 3, 188, 373.
                if (high_every && i % (high_every * 37) == 3) in[i] = uint8_t(16 + rng() % 240);
            }
            ConvertFunction convert;
            // frame_convert_variant fills convert for variant v and returns its name. It returns
            // null once no variant is left, which ends the loop.
            for (int v = 0; const char* name = frame_convert_variant(v, convert); ++v) {
                // One extra entry holds a marker after the last pixel, so a conversion that writes
                // past n changes it.
                std::vector<uint32_t> out(n + 1, 0xDEADBEEF);
                convert(out.data(), in.data(), n, palette);
                for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(out[i], palette[in[i]]) << name << " n=" << n << " i=" << i;
                EXPECT_EQ(out[n], 0xDEADBEEFu) << name << " wrote past the end, n=" << n;
            }
        }
    }
}

// Mode 9 gives a 640 by 350 screen of one byte per pixel, looked up through 16 palette entries.
TEST_F(Producer, IndexedFrameIsTheScreenThroughItsPalette) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    for (int i = 0; i < 16; ++i) r.palette[i] = 0xFF000000u | uint32_t(i * 0x0F0E0D);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) r.pixels[y * r.width + x] = uint8_t((x * 7 + y * 3) & 15);
    ASSERT_TRUE(produce());
    const SoftwareFrame& slot = last_slot();
    ASSERT_EQ(slot.width, 640);
    ASSERT_EQ(slot.height, 350);
    // Index i works for both the screen and the slot because rows are stored back to back at the
    // same width, 640.
    for (int i = 0; i < 640 * 350; ++i) ASSERT_EQ(slot.pixels[i], r.palette[r.pixels[i]]) << i;
}

// Each step changes something (or nothing) and says whether a frame follows.
TEST_F(Producer, IndexedChangeDetection) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    struct Step {
        const char* what;
        void (*act)(ImageRecord&);
        bool frame;
    };
    // The steps run in order on one screen, so each expectation depends on what came before. For
    // example, "force was used up" only holds because the previous pass cleared force_frame.
    const Step steps[] = {
        {"first frame", [](ImageRecord&) {}, true},
        {"nothing changed", [](ImageRecord&) {}, false},
        {"nothing, and the blink phase flips", [](ImageRecord&) { frame_tick.store(8); }, false},
        {"one pixel, the very last", [](ImageRecord& s) { s.pixels[640 * 350 - 1] = 4; }, true},
        {"a palette entry", [](ImageRecord& s) { s.palette[3] = 0xFF123456; }, true},
        {"a palette entry beyond the depth", [](ImageRecord& s) { s.palette[200] = 0xFF654321; }, false},
        {"the screen was replaced", [](ImageRecord&) { previous_frame_valid.store(0); }, true},
        {"hidden software layer, pixel changed",
         [](ImageRecord& s) {
             // Position 0 hides the software layer. The change to pixel 5 is then not looked at
             // until the layer is shown again.
             software_layer_position.store(0);
             s.pixels[5] = 9;
         },
         false},
        {"hidden, forced", [](ImageRecord&) { force_frame.store(1); }, true},
        {"hidden, force was used up", [](ImageRecord&) {}, false},
        {"shown again after a change it missed",
         [](ImageRecord& s) {
             software_layer_position.store(1);
             s.pixels[6] = 9;
         },
         true},
        {"forced without a change", [](ImageRecord&) { force_frame.store(1); }, true},
    };
    // Every pass, forced or not, must leave force_frame at 0, so a request never carries over to
    // the next pass.
    for (const Step& step : steps) {
        step.act(r);
        EXPECT_EQ(produce(), step.frame) << step.what;
        EXPECT_EQ(force_frame.load(), 0) << step.what;
    }
}

// While the program sleeps in a wait it draws nothing, so the producer need
// not compare the screen again; whatever it drew before each sleep, and after
// the wait, still makes a frame.
TEST_F(Producer, AProgramAsleepInAWaitDrawsNothingNewUntilItWakes) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    ASSERT_TRUE(produce()) << "first frame";
    // The value from program_wait_begin is handed to program_wait. The pixel written in between
    // counts as drawn before the sleep.
    uint32_t seen = program_wait_begin();
    r.pixels[10] = 3;  // drawn by the wait's event check, before it sleeps
    program_wait(seen, 0);
    EXPECT_TRUE(produce()) << "what was drawn before the sleep";
    EXPECT_FALSE(produce()) << "still asleep";
    r.pixels[11] = 4;  // (no program draws while asleep: this shows the screen is not compared)
    // Pixel 11 differs from the last frame, yet no frame follows. This shows the producer skips
    // the comparison while the program sleeps.
    EXPECT_FALSE(produce()) << "asleep since the last look";
    seen = program_wait_begin();
    program_wait(seen, 0);
    // A new begin and wait pair counts as waking and sleeping again, so one comparison is made and
    // picks up pixel 11.
    EXPECT_TRUE(produce()) << "woke and slept again";
    r.pixels[12] = 5;
    // A forced frame is made even while asleep.
    force_frame.store(1);
    EXPECT_TRUE(produce()) << "forced while asleep";
    // After program_wait_end, comparisons resume, so the change to pixel 13 gives a frame.
    program_wait_end();
    r.pixels[13] = 6;
    EXPECT_TRUE(produce()) << "after the wait";
    EXPECT_FALSE(produce()) << "running, nothing new";
}

// An unchanged pass still uses up a frame number. It leaves only the first frame's slot taken, so
// two of the three slots are free.
TEST_F(Producer, SkippedPassPublishesItsNumberAndFreesItsSlot) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ASSERT_TRUE(produce());
    const uint64_t first = last_completed_number.load();
    EXPECT_FALSE(produce());
    EXPECT_EQ(last_completed_number.load(), first + 1);
    int free_slots = 0;
    for (SoftwareFrame& s : frame_slots) free_slots += s.state.load() == frame_free;
    EXPECT_EQ(free_slots, 2);
    EXPECT_EQ(next_frame_number.load(), first + 2);
}

// Two frames complete between displays: the renderer takes the newer, and the
// older ready frame and the one shown before both go back to free.
TEST_F(Producer, OnlyTheNewestOfTwoFramesIsShown) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    ASSERT_TRUE(produce());
    int32_t displayed = -1;
    // Selecting takes the ready slot and marks it shown. It reports the slot shown before through
    // displayed, where -1 means none.
    const int32_t shown = frame_render_select(displayed);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(displayed, -1);
    // A newly selected frame is always due for drawing.
    EXPECT_TRUE(frame_render_due(shown, displayed));

    r.pixels[0] = 1;
    ASSERT_TRUE(produce());
    const uint64_t older = last_completed_number.load();
    r.pixels[0] = 2;
    ASSERT_TRUE(produce());
    const uint64_t newer = last_completed_number.load();

    // Both frames completed before this select. The newer one wins, and displayed now holds the
    // slot of the first frame.
    const int32_t chosen = frame_render_select(displayed);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(displayed, shown);
    EXPECT_EQ(frame_slots[chosen].number.load(), newer);
    EXPECT_EQ(frame_slots[chosen].state.load(), frame_shown);
    EXPECT_EQ(slot_numbered(older)->state.load(), frame_free);
    EXPECT_EQ(frame_slots[shown].state.load(), frame_free);
    // The newer frame was made with pixel 0 at index 2.
    EXPECT_EQ(frame_slots[chosen].pixels[0], r.palette[2]);
}

TEST_F(Producer, NothingReadyKeepsTheShownFrameAndDrawsOnlyWhenAsked) {
    int32_t displayed = -1;
    // Before any pass, no slot is ready, so nothing can be selected.
    EXPECT_EQ(frame_render_select(displayed), -1) << "no frame at all";
    screen_set_mode(9, 0, 0, screen_mode_given);
    ASSERT_TRUE(produce());
    const int32_t chosen = frame_render_select(displayed);
    // What a render does after drawing it.
    EXPECT_TRUE(frame_render_due(chosen, displayed));
    EXPECT_FALSE(produce());  // unchanged: a skip still publishes a number
    // With nothing new ready, select returns the slot already shown, and displayed equals it.
    EXPECT_EQ(frame_render_select(displayed), chosen);
    EXPECT_EQ(displayed, chosen);
    EXPECT_FALSE(frame_render_due(chosen, displayed)) << "same frame, no commands: no drawing, no swap";
    fullscreen_request.store(1);
    EXPECT_TRUE(frame_render_due(chosen, displayed)) << "a full-screen request draws";
    // The request is put back to -1 so it does not stay set.
    fullscreen_request.store(-1);
}

TEST_F(Producer, AllSlotsBusyShowsTheAlertAndProducesNothing) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    // Two slots shown and one filling leave no slot free or ready for the producer to take.
    set_states(frame_shown, frame_filling, frame_shown);
    // The value -1 is set in advance so that an unchanged value afterwards shows the pass stopped
    // before reaching it.
    auto_display.store(-1);
    const uint64_t next = next_frame_number.load(), completed = last_completed_number.load();
    frame_produce();
    ASSERT_EQ(alerts.size(), 1u);
    // The fixture records the caption "Alert" and the text, joined by a colon.
    EXPECT_EQ(alerts[0], "Alert: Software frame buffer: Failed to find available frame");
    EXPECT_EQ(next_frame_number.load(), next);
    EXPECT_EQ(last_completed_number.load(), completed);
    EXPECT_EQ(auto_display.load(), -1) << "the pass ends at once";
}

TEST_F(Producer, RecyclesTheOldestReadyFrameWhenNoneIsFree) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    // Each pass changes pixel 0, so all three complete. None is selected, so all three stay ready.
    for (int i = 0; i < 3; ++i) {
        r.pixels[0] = uint8_t(i + 1);
        ASSERT_TRUE(produce());
    }
    uint64_t oldest = UINT64_MAX;
    int oldest_index = -1;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(frame_slots[i].state.load(), frame_ready);
        if (frame_slots[i].number.load() < oldest) oldest = frame_slots[i].number.load(), oldest_index = i;
    }
    r.pixels[0] = 9;
    // With no slot free, the ready slot with the lowest number is reused, and no alert is raised.
    ASSERT_TRUE(produce());
    EXPECT_EQ(&last_slot(), &frame_slots[oldest_index]);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(Producer, PauseHandshakeAndOneFrameOnRequest) {
    screen_set_mode(9, 0, 0, screen_mode_given);
    const uint64_t next = next_frame_number.load();
    // Setting 1 asks for a pause, and the next pass answers by setting 2. While it is 2, passes
    // reserve no slot.
    producer_pause.store(1);
    frame_produce();
    EXPECT_EQ(producer_pause.load(), 2);
    frame_produce();
    EXPECT_EQ(next_frame_number.load(), next) << "no slot is reserved while paused";
    producer_pause.store(0);
    auto_display.store(-1);
    // A completed frame turns auto_display from -1 to 0.
    EXPECT_TRUE(produce());
    EXPECT_EQ(auto_display.load(), 0);
    // With the value 1, the pass leaves auto_display as it is.
    auto_display.store(1);
    frame_produce();
    EXPECT_EQ(auto_display.load(), 1);
}

TEST_F(Producer, TextToGraphicsModeChangeGivesAFrameOfTheNewSize) {
    // The start-up text screen gives a 640 by 400 frame.
    ASSERT_TRUE(produce());
    EXPECT_EQ(last_slot().width, 640);
    EXPECT_EQ(last_slot().height, 400);
    screen_set_mode(9, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    r.pixels[0] = 15;
    ASSERT_TRUE(produce());
    EXPECT_EQ(last_slot().width, 640);
    EXPECT_EQ(last_slot().height, 350);
    EXPECT_EQ(last_slot().pixels[0], r.palette[15]);
    // Pixel 1 was not written after the mode change, so it still holds index 0.
    EXPECT_EQ(last_slot().pixels[1], r.palette[0]);
}

// A 32-bit screen: the image handed over as page 0.
struct DirectScreen : Producer {
    uint32_t* pixels = nullptr;
    void use(int w, int h) {
        const int32_t handle = image_new(w, h, 32, true);
        // A new image gets a negative handle, which screen_set_mode then takes as the screen's
        // page 0.
        ASSERT_LT(handle, 0);
        screen_set_mode(handle, 0, 0, screen_mode_given);
        ASSERT_EQ(PendingError.load(), 0u);
        pixels = reinterpret_cast<uint32_t*>(screen().pixels);
        // The values vary from pixel to pixel, with the top byte always 0xFF.
        for (int i = 0; i < w * h; ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
};

TEST_F(DirectScreen, CopiedAsIsAndSkippedWhenEqualToTheNewestFrame) {
    use(64, 48);
    ASSERT_TRUE(produce());
    EXPECT_EQ(0, memcmp(last_slot().pixels, pixels, 64 * 48 * 4));
    EXPECT_FALSE(produce());
    // Flipping one bit in the last pixel checks that the comparison reaches the end of the image.
    pixels[64 * 48 - 1] ^= 1;
    EXPECT_TRUE(produce());
    software_layer_position.store(0);
    pixels[0] ^= 1;
    EXPECT_FALSE(produce()) << "a hidden software layer makes no frames";
    force_frame.store(1);
    EXPECT_TRUE(produce());
}

// Judged unchanged by its bytes even when the newest frame has another shape
// with the same pixel count.
TEST_F(DirectScreen, SamePixelCountOtherShapeCountsAsUnchanged) {
    use(64, 48);
    ASSERT_TRUE(produce());
    std::vector<uint32_t> before = last_frame();
    // The 48 by 64 image replaces the screen, which marks the previous frame as not valid.
    use(48, 64);
    memcpy(pixels, before.data(), before.size() * 4);
    // Restoring validity makes the producer compare the screen again instead of making a frame at
    // once.
    previous_frame_valid.store(1);  // as if the screen had not been replaced
    EXPECT_FALSE(produce());
    pixels[3] ^= 0x10;
    ASSERT_TRUE(produce());
    // Once a byte differs, the frame takes the new shape.
    EXPECT_EQ(last_slot().width, 48);
}

// Mode 10: entries 0 to 3 take the pseudo-colour of entries 4 to 7 for the
// phase of bit 9 of the millisecond clock.
TEST_F(Producer, PseudoColourPhasesFollowTheClock) {
    screen_set_mode(10, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    // Entry 4+k holds level levels[k], and pixel k shows entry k.
    const uint32_t levels[4] = {0, 4, 6, 8};
    for (int k = 0; k < 4; ++k) {
        r.palette[k + 4] = levels[k];
        r.pixels[k] = uint8_t(k);
    }
    // The clock values 0 and 511 give phase 0, 512 and 1023 give phase 1, and 1024 clears bit 9
    // again for phase 0.
    for (const uint64_t ms : {0, 511, 512, 1023, 1024}) {
        platform_test_set_clock_ms(ms);
        const int phase = (ms & 512) ? 1 : 0;
        frame_produce();
        for (int k = 0; k < 4; ++k) {
            // After each pass, entry k holds the table colour of the phase for the level in entry
            // k+4, and the frame shows that colour.
            EXPECT_EQ(r.palette[k], PseudoColourTable[phase][levels[k]]) << ms << " entry " << k;
            EXPECT_EQ(newest_pixel(k), PseudoColourTable[phase][levels[k]]) << ms << " pixel " << k;
        }
    }
    // 6 blinks white to black; 4 stays grey.
    EXPECT_NE(PseudoColourTable[0][6], PseudoColourTable[1][6]);
    EXPECT_EQ(PseudoColourTable[0][4], PseudoColourTable[1][4]);
}

// Entries 4 to 7 hold whatever the program put there; only 0 to 8 name a level.
TEST_F(Producer, PseudoColourNumberOutOfRangeLeavesTheEntry) {
    screen_set_mode(10, 0, 0, screen_mode_given);
    ImageRecord& r = screen();
    r.palette[1] = 0xFF112233;
    // Entry 5 holds 1000000, which is outside levels 0 to 8, so entry 1 keeps the colour written
    // above.
    r.palette[5] = 1000000;
    platform_test_set_clock_ms(0);
    frame_produce();
    EXPECT_EQ(r.palette[1], 0xFF112233u);
}

}  // namespace
