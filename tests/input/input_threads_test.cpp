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

}  // namespace
