// The keyboard's state at start-up and the main loop following the lock
// keys, read through the platform's key-state query.
#include "input_fixture.h"

namespace {

using LockKeys = InputTest;

std::vector<std::pair<KeyCode, uint32_t>> held_with_natives() {
    std::vector<std::pair<KeyCode, uint32_t>> held;
    // Pairs each held key with the platform number recorded for it.
    for (uint32_t i = 0; i < held_keys_count(); ++i) held.emplace_back(held_key_at(i), held_key_native_at(i));
    return held;
}

TEST_F(LockKeys, StartUpRecordsTheLocksAndHeldModifiers) {
    // The first member marks the key as down and the second its lock as on, as the expectations
    // below show.
    keyboard[PlatformKey::scroll_lock] = {true, true};
    keyboard[PlatformKey::right_shift] = {true, false};
    keyboard[PlatformKey::left_alt] = {true, false};
    keyboard[PlatformKey::caps_lock] = {false, true};
    keyboard[PlatformKey::num_lock] = {false, true};
    restart();
    // Held keys come first in the order given, then a scroll-lock-on marker with no native number,
    // then Caps Lock and Num Lock as toggled on.
    EXPECT_EQ(held_with_natives(), (std::vector<std::pair<KeyCode, uint32_t>>{{key_scroll_lock, 302},
                                                                              {key_right_shift, 303},
                                                                              {key_left_alt, 308},
                                                                              {key_state_scroll_lock_on, 0},
                                                                              {key_caps_lock, 301},
                                                                              {key_num_lock, 300}}))
        << "the Scroll Lock key held at start leaves the lock as the keyboard has it";
    EXPECT_EQ(flag_byte(0x417), 0x10 | 0x01 | 0x08 | 0x20 | 0x40);
    EXPECT_EQ(flag_byte(0x418), 0x10 | 0x02);
    // Start-up presses leave no hit, no ring entry and no exit or pause request.
    EXPECT_TRUE(hits_queued().empty()) << "start-up's presses are no hits";
    EXPECT_TRUE(ring_entries().empty());
    EXPECT_EQ(runtime_flags.exit_requested.load(), 0);
    EXPECT_EQ(runtime_flags.pause_flags.load(), 0);
}

TEST_F(LockKeys, CapsLockOnAtStartUpSetsItsFlagBit) {
    keyboard[PlatformKey::caps_lock] = {false, true};
    restart();
    EXPECT_EQ(flag_byte(0x417), 0x40);
    tap('a');
    // Bit 0x40 is set, yet 'a' still arrives lower case with scan code 30.
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{'a', 30}})) << "the window already reports the case";
}

TEST_F(LockKeys, TheMainLoopFollowsTheRealLocks) {
    keyboard[PlatformKey::caps_lock] = {false, true};
    // A lock that turns on is recorded as held with its native number and queues one press hit,
    // but no ring entry.
    lock_keys_follow();
    EXPECT_EQ(flag_byte(0x417), 0x40);
    EXPECT_EQ(held_with_natives(), (std::vector<std::pair<KeyCode, uint32_t>>{{key_caps_lock, 301}}));
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{int32_t(key_caps_lock), 0}}));
    EXPECT_TRUE(ring_entries().empty());
    lock_keys_follow();  // no change, nothing happens
    EXPECT_EQ(hits_queued().size(), 1u);

    keyboard[PlatformKey::caps_lock] = {false, false};
    keyboard[PlatformKey::num_lock] = {false, true};
    keyboard[PlatformKey::scroll_lock] = {false, true};
    // Caps Lock turning off queues its release hit and Num Lock its press hit; Scroll Lock changes
    // only bit 0x10.
    lock_keys_follow();
    EXPECT_EQ(flag_byte(0x417), 0x10 | 0x20);
    EXPECT_EQ(
        hits_queued(),
        (std::vector<KeyHit>{{int32_t(key_caps_lock), 0}, {-int32_t(key_caps_lock), 0}, {int32_t(key_num_lock), 0}}))
        << "Scroll Lock's state changes without a key event";

    keyboard[PlatformKey::scroll_lock] = {false, false};
    lock_keys_follow();
    EXPECT_EQ(flag_byte(0x417), 0x20);
}

TEST_F(LockKeys, ALaterKeyGetsNoNativeNumber) {
    keyboard[PlatformKey::num_lock] = {false, true};
    lock_keys_follow();
    key_press('a');
    // Only keys recorded from the platform get a native number, so 'a' gets 0.
    EXPECT_EQ(held_with_natives(), (std::vector<std::pair<KeyCode, uint32_t>>{{key_num_lock, 300}, {'a', 0}}));
}

}  // namespace
