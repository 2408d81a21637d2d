// The window thread and the main-loop thread press and release keys at the
// same time: the held keys and everything a press updates must stay whole.
#include "input_fixture.h"

#include <atomic>
#include <latch>
#include <thread>

namespace {

using InputThreads = InputTest;

TEST_F(InputThreads, WindowAndMainLoopPressingAtOnceKeepTheHeldKeysWhole) {
    std::atomic<bool> caps_on{false};
    platform_test_set_key_state([&caps_on](PlatformKey key) {
        return PlatformKeyState{false, key == PlatformKey::caps_lock && caps_on.load()};
    });
    constexpr int rounds = 10000;
    std::atomic<int> window_faults{0}, main_loop_faults{0};
    std::latch start(2);  // both roles begin together

    // The window thread types with Shift and holds a few keys at once.
    std::thread window([&] {
        start.arrive_and_wait();
        for (int r = 0; r < rounds; ++r) {
            key_press(key_left_shift);
            for (KeyCode k = 'a'; k <= 'z'; ++k) key_press(k);
            for (KeyCode k = 'a'; k <= 'z'; ++k) window_faults += key_is_down(k) ? 0 : 1;
            for (KeyCode k = 'a'; k <= 'z'; ++k) key_release(k);
            key_release(key_left_shift);
            window_faults += key_is_down('a') ? 1 : 0;
        }
    });
    // The main loop follows Caps Lock as it turns on and off, and presses
    // keys of its own so that the list grows under the window thread.
    std::thread main_loop([&] {
        start.arrive_and_wait();
        for (int r = 0; r < rounds; ++r) {
            caps_on.store(r % 2 == 0);
            lock_keys_follow();
            main_loop_faults += key_is_down(key_caps_lock) == caps_on.load() ? 0 : 1;
            for (KeyCode k = 400000; k < 400026; ++k) key_press(k);
            for (KeyCode k = 400000; k < 400026; ++k) main_loop_faults += key_is_down(k) ? 0 : 1;
            for (KeyCode k = 400000; k < 400026; ++k) key_release(k);
        }
    });
    window.join();
    main_loop.join();

    EXPECT_EQ(window_faults.load(), 0);
    EXPECT_EQ(main_loop_faults.load(), 0);
    EXPECT_EQ(held_keys_count(), 0u) << "every key pressed was released; Caps Lock ended off";
    EXPECT_EQ(flag_byte(0x417), 0);
}

// The program thread arms and stops a trap and sets and takes back a soft
// key's text (freeing it, as a program's string goes) while the window
// thread presses that key: every press types the whole text or goes through
// as itself, never a part of it or a text already freed.
TEST_F(InputThreads, TheProgramChangingTrapsWhileKeysArePressedLeavesEveryPressWhole) {
    constexpr int rounds = 2000;  // at most four hits a round: within the queue
    constexpr KeyCode f2 = 0x3C00;
    std::latch start(2);
    std::thread window([&] {
        start.arrive_and_wait();
        for (int r = 0; r < rounds; ++r) tap(f2);
    });
    std::thread program([&] {
        start.arrive_and_wait();
        for (int r = 0; r < rounds; ++r) {
            RtString* text = string_permanent_copy("ab", 2);
            key_trap_set_text(2, text);
            key_trap_set(1, 7, uint8_t(r % 2));  // F1: never pressed, looked at by every press
            key_trap_set_text(2, nullptr);
            string_free(text);
        }
    });
    window.join();
    program.join();

    int as_itself = 0, a = 0, b = 0, other = 0;
    for (const KeyHit& hit : hits_queued()) {
        if (hit.code < 0) continue;
        if (hit.code == int32_t(f2))
            ++as_itself;
        else if (hit.code == 'a')
            ++a;
        else if (hit.code == 'b')
            ++b;
        else
            ++other;
    }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(a, b) << "a text typed in part";
    EXPECT_EQ(as_itself + a, rounds);
    EXPECT_EQ(held_keys_count(), 0u);
}

}  // namespace
