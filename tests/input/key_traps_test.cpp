// Key traps, soft keys, suppressed keys and the key-hit queue on the press
// and release path.
#include "input_fixture.h"

#include <string>

namespace {

using KeyTraps = InputTest;

// Arms trap index through key_trap_set with the given state (1 unless a test passes another) and
// returns the same record the press path reads, so callers can then set trap_make, trap_modifiers
// or trap_pending on it.
KeyTrapRecord& arm(int32_t index, uint8_t state = 1) {
    key_trap_set(index, 7, state);
    return key_trap(index);
}

TEST_F(KeyTraps, StartWithTheFunctionAndArrowKeysAssigned) {
    // Traps 1 to 10 step by 256 from key_f1, so trap 3 must hold key_f1 + 512; traps 11 to 14, 30
    // and 31 come preassigned, while 0 and 15 stay empty.
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(key_trap(i).trap_key, key_f1 + 256u * (i - 1)) << i;
    EXPECT_EQ(key_trap(11).trap_key, key_up);
    EXPECT_EQ(key_trap(11).trap_alt_key, 100264u);
    EXPECT_EQ(key_trap(12).trap_alt_key, 100260u);
    EXPECT_EQ(key_trap(13).trap_alt_key, 100262u);
    EXPECT_EQ(key_trap(14).trap_key, key_down);
    EXPECT_EQ(key_trap(30).trap_key, key_f11);
    EXPECT_EQ(key_trap(31).trap_key, key_f12);
    EXPECT_EQ(key_trap(0).trap_key, 0u);
    EXPECT_EQ(key_trap(15).trap_key, 0u);
    // A highest index of -1 means the suppressed list starts with no entries.
    EXPECT_EQ(suppressed_keys().highest, -1);
}

TEST_F(KeyTraps, HitsArePressesAndNegativeReleases) {
    struct HitCase {
        KeyCode key;
        KeyHit hit;
    };
    const HitCase cases[] = {
        {'a', {97, 0}},        {key_up, {0x4800, 0}},
        {200005, {0x4C00, 1}}, {200000, {0x5200, 1}},
        {200010, {0x5300, 1}}, {100256, {'0', 1}},
        {100265, {'9', 1}},    {100266, {'.', 1}},
        {100267, {'/', 1}},    {100268, {'*', 1}},
        {100269, {'-', 1}},    {100270, {'+', 1}},
        {100271, {13, 1}},     {key_left_shift, {100304, 0}},
    };
    for (const HitCase& c : cases) {
        key_hits_clear();
        tap(c.key);
        // Every tap must queue exactly two hits, the press code and then its negation, both with
        // the same keypad flag; for example 100256 queues {'0', 1} and then {-'0', 1}.
        EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{c.hit, {-c.hit.code, c.hit.keypad}})) << c.key;
    }
}

TEST_F(KeyTraps, TheOldestHitIsLostWhenTheQueueIsFull) {
    // Pressing capacity keys leaves only capacity minus one hits: 300001 is pushed out and 300002
    // becomes the oldest.
    for (uint32_t i = 1; i <= key_hit_capacity; ++i) key_press(300000 + i);
    const std::vector<KeyHit> hits = hits_queued();
    ASSERT_EQ(hits.size(), key_hit_capacity - 1);
    EXPECT_EQ(hits.front().code, 300002);
    EXPECT_EQ(hits.back().code, int32_t(300000 + key_hit_capacity));
}

TEST_F(KeyTraps, ATrapCountsItsKeyAndKeepsItFromTheProgram) {
    arm(1);  // F1
    // Two presses of the armed F1 count two pending events and set event_flag, and neither press
    // reaches the ring or the hit queue.
    key_press(key_f1);
    key_press(key_f1);
    EXPECT_EQ(key_trap(1).trap_pending.load(), 2);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    EXPECT_TRUE(ring_entries().empty());
    EXPECT_TRUE(hits_queued().empty());
    key_release(key_f1);
    EXPECT_TRUE(hits_queued().empty()) << "the release of a trapped key is swallowed";
    // The held key's repeats were one key: nothing stays suppressed for a later press.
    key_trap_set(1, 7, 0);
    tap(key_f1);
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{0x3B00, 0}, {-0x3B00, 0}}));
    // Once disarmed, F1 reaches the program as a ring entry with character 0 and scan code 0x3B.
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{0, 0x3B}}));
}

TEST_F(KeyTraps, AStoppedTrapRemembersOneEvent) {
    arm(2, 2);
    // In state 2 the trap records at most one pending event, so the second tap leaves the count at
    // 1.
    tap(0x3C00);
    tap(0x3C00);
    EXPECT_EQ(key_trap(2).trap_pending.load(), 1);
}

TEST_F(KeyTraps, PendingEventsStopAtTheLargestCountRatherThanWrapping) {
    arm(1).trap_pending.store(254);
    // Starting from 254, three taps would reach 257, but the count stops at 255.
    for (int i = 0; i < 3; ++i) tap(key_f1);
    EXPECT_EQ(key_trap(1).trap_pending.load(), 255);
}

TEST_F(KeyTraps, TheKeypadTwinFiresAnArrowTrap) {
    arm(11);  // Up, and keypad 8 with Num Lock on
    tap(100264);
    tap(200008);  // keypad 8 with Num Lock off is queued as Up
    // Keypad 8 with Num Lock on and off both count toward trap 11, and neither reaches the ring.
    EXPECT_EQ(key_trap(11).trap_pending.load(), 2);
    EXPECT_TRUE(ring_entries().empty());
}

TEST_F(KeyTraps, UserDefinedTrapsMatchTheMakeCodeAndModifiers) {
    struct UserCase {
        const char* what;
        uint8_t make, modifiers;
        std::vector<KeyCode> held;
        KeyCode key;
        bool fires;
    };
    // Modifier bits other than Caps Lock must match exactly, so Shift held with modifiers 0 does
    // not fire, while Caps Lock on still fires when it is not asked for; 0x80 requires the
    // extended form of the make code.
    const UserCase cases[] = {
        {"A without modifiers", 30, 0, {}, 'a', true},
        {"A, Shift asked but not held", 30, 1, {}, 'a', false},
        {"A, Shift asked and held", 30, 2, {key_right_shift}, 'A', true},
        {"A, Shift held but not asked", 30, 0, {key_left_shift}, 'A', false},
        {"A, Ctrl+Alt asked and held", 30, 12, {key_left_ctrl, key_right_alt}, 'a', true},
        {"A, Caps Lock asked and on", 30, 0x40, {key_caps_lock}, 'a', true},
        {"A, Caps Lock asked and off", 30, 0x40, {}, 'a', false},
        {"A, Caps Lock not asked but on", 30, 0, {key_caps_lock}, 'a', true},
        {"Up is extended", 72, 0x80, {}, key_up, true},
        {"Up without the extended bit", 72, 0, {}, key_up, false},
        {"keypad 8 is not extended", 72, 0, {}, 200008, true},
        {"left Shift itself, Shift not asked", 42, 0, {}, key_left_shift, true},
        {"right Ctrl is extended", 29, 0x80, {}, key_right_ctrl, true},
        {"left Ctrl is not", 29, 0x80, {}, key_left_ctrl, false},
        {"Num Lock itself", 69, 0, {}, key_num_lock, true},
        {"a key the table lacks", 0x4C, 0, {}, key_centre, false},
    };
    for (const UserCase& c : cases) {
        // Restarting per case keeps held modifiers and counts from carrying over; modifiers are
        // pressed before arming, so those presses cannot fire the trap.
        restart();
        for (KeyCode m : c.held) key_press(m);
        KeyTrapRecord& r = arm(20);
        r.trap_make = c.make;
        r.trap_modifiers = c.modifiers;
        key_press(c.key);
        EXPECT_EQ(r.trap_pending.load(), c.fires ? 1 : 0) << c.what;
    }
}

TEST_F(KeyTraps, ASoftKeyTypesItsTextInsteadOfItself) {
    RtString* text = string_permanent_copy("AB", 2);
    key_trap_set_text(2, text);  // F2
    tap(0x3C00);
    // The text "AB" becomes two ring entries with scan codes 30 and 48 and a press and release hit
    // for each letter, and afterwards neither A nor F2 is left down.
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{'A', 30}, {'B', 48}}));
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{'A', 0}, {-'A', 0}, {'B', 0}, {-'B', 0}}));
    EXPECT_FALSE(key_is_down('A'));
    EXPECT_FALSE(key_is_down(0x3C00));
    string_free(text);
}

TEST_F(KeyTraps, ASoftKeyTextIsTypedAsItStands) {
    // A text that holds the soft key's own key, and a trapped key: typing it
    // neither starts over nor fires the trap.
    RtString* text = string_permanent_copy("xy", 2);
    KeyTrapRecord& soft = key_trap(16);
    soft.trap_key = 'x';
    key_trap_set_text(16, text);
    // Trap 17 is armed on 'y', which the soft key's text also types; its count must stay 0.
    KeyTrapRecord& trap = arm(17);
    trap.trap_key = 'y';
    tap('x');
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{'x', 45}, {'y', 21}}));
    EXPECT_EQ(trap.trap_pending.load(), 0);
    string_free(text);
}

TEST_F(KeyTraps, AFullSuppressedListLetsTheReleaseThrough) {
    // A user-defined trap on F1's make code takes every code of its row.
    KeyTrapRecord& f1 = arm(20);
    f1.trap_make = 0x3B;
    KeyTrapRecord& f2 = arm(21);
    f2.trap_make = 0x3C;
    // These are 256 presses, and highest is the last used index, so 255 means every slot is taken.
    for (KeyCode x = 0x3B00; x <= 0x3BFF; ++x) key_press(x);
    EXPECT_EQ(suppressed_keys().highest, 255);
    key_press(0x3C00);
    EXPECT_EQ(f2.trap_pending.load(), 1);
    key_hits_clear();
    key_release(0x3C00);
    // F2's trap still fires, but the full list cannot record it, so its release passes through as
    // a hit.
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{-0x3C00, 0}}));
    // 0x3B07 was recorded, so its release is swallowed and the hit count stays at 1.
    key_release(0x3B07);
    EXPECT_EQ(hits_queued().size(), 1u) << "a recorded key's release is still swallowed";
    // Its slot is free again and the next consumed key takes it.
    key_press(0x3C00);
    key_hits_clear();
    key_release(0x3C00);
    EXPECT_TRUE(hits_queued().empty());
}

}  // namespace

namespace {

// What one press and release of a character leaves behind.
struct PressTrace {
    std::vector<RingEntry> ring;
    std::vector<KeyHit> hits;
    // Copied from the scan-code history's first count bytes.
    std::vector<uint8_t> scan_codes;
};

PressTrace press_and_release(KeyCode x) {
    // Press and release happen before the snapshot, so the trace holds the whole keystroke.
    key_press(x);
    key_release(x);
    const ScanCodeHistory& h = scan_code_history();
    return {ring_entries(), hits_queued(), std::vector<uint8_t>(h.bytes, h.bytes + h.count)};
}

}  // namespace

// A character typed while no trap can act takes a shorter path than one typed
// while some trap is armed on another key; both must leave the same ring
// entry, hits and scan codes, for every character and modifier.
TEST_F(KeyTraps, EveryCharacterLeavesTheSameWhetherOrNotATrapIsArmedElsewhere) {
    // A modifier of 0 means none; it is pressed after arming, so both runs see the same held keys.
    // There are 255 characters times 4 modifiers, and each ASSERT_EQ ends the test at the first
    // differing case.
    const KeyCode modifiers[] = {0, key_left_shift, key_left_ctrl, key_left_alt};
    for (const KeyCode modifier : modifiers) {
        for (KeyCode x = 1; x <= 0xFF; ++x) {
            restart();
            if (modifier != 0) key_press(modifier);
            const PressTrace quiet = press_and_release(x);
            restart();
            arm(31, 1);  // F12
            if (modifier != 0) key_press(modifier);
            const PressTrace armed = press_and_release(x);
            ASSERT_EQ(quiet.ring, armed.ring) << "character " << x << " modifier " << modifier;
            ASSERT_EQ(quiet.hits, armed.hits) << "character " << x << " modifier " << modifier;
            ASSERT_EQ(quiet.scan_codes, armed.scan_codes) << "character " << x << " modifier " << modifier;
        }
    }
}
