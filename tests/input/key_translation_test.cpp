// What a key press puts into the keyboard ring, and what else it leaves:
// flag bytes, scan codes, the exit, pause and full-screen keys.
#include "input_fixture.h"
#include "runtime/input/key_table.h"

#include <optional>
#include <string>

namespace {

using Translation = InputTest;

// How the key reaches the runtime: as a KeyCode, or as a window reports a
// character with its modifier bits.
struct Press {
    KeyCode code;
    // When true the case enters through character_key_event with the modifier bits below, the way
    // a window reports a typed character, instead of through key_press.
    bool as_character = false;
    // Window modifier bits sent with a character press; a plain key press ignores them and takes
    // its modifiers from the case's held keys.
    int modifiers = 0;
};
Press key(KeyCode x) { return Press{x}; }
Press character(uint8_t c, int modifiers) { return Press{c, true, modifiers}; }

// One press, the keys held down before it, and the single ring entry it should leave; nullopt
// means the press types nothing at all.
struct TranslationCase {
    const char* what;
    std::vector<KeyCode> held;
    Press press;
    std::optional<RingEntry> entry;
};

// Entries are (character, code); keys with no character, such as Up's (0, 0x48) or F11's (0,
// 0x85), show a zero character with the code in the second byte.
TEST_F(Translation, PressesGiveTheRingEntriesOfTheOldKeyboard) {
    const KeyCode shift = key_left_shift, ctrl = key_left_ctrl, alt = key_left_alt;
    const int ctrl_bit = window_modifier_ctrl, shift_bit = window_modifier_shift;
    const TranslationCase cases[] = {
        {"a", {}, key('a'), RingEntry{97, 30}},
        {"A with Shift", {shift}, key('A'), RingEntry{65, 30}},
        {"Up", {}, key(key_up), RingEntry{0, 0x48}},
        {"Shift+F1", {shift}, key(key_f1), RingEntry{0, 0x54}},
        {"Ctrl+F1", {ctrl}, key(key_f1), RingEntry{0, 0x5E}},
        {"Alt+F10", {alt}, key(0x4400), RingEntry{0, 0x71}},
        {"F11", {}, key(key_f11), RingEntry{0, 0x85}},
        {"Ctrl+F12", {ctrl}, key(key_f12), RingEntry{0, 0x8A}},
        {"Ctrl+A as the window reports it", {ctrl}, character(1, ctrl_bit), RingEntry{1, 30}},
        {"Ctrl+Shift+A", {ctrl, shift}, character(1, ctrl_bit | shift_bit), RingEntry{1, 30}},
        {"Alt+X", {alt}, key('x'), RingEntry{0, 0x2D}},
        {"Alt+1 (top row)", {alt}, key('1'), RingEntry{0, 0x78}},
        {"Alt+= (top row)", {alt}, key('='), RingEntry{0, 0x83}},
        // With Ctrl the key's own character reads the Ctrl column of its row.
        {"Ctrl+2", {ctrl}, key('2'), RingEntry{0, 0x03}},
        {"Ctrl+@", {ctrl, shift}, key('@'), RingEntry{0, 0x03}},
        {"Ctrl+6", {ctrl}, key('6'), RingEntry{30, 7}},
        {"Ctrl+8", {ctrl}, key('8'), std::nullopt},
        {"Ctrl+Space", {ctrl}, key(' '), RingEntry{32, 57}},
        {"Ctrl+/", {ctrl}, key('/'), std::nullopt},
        {"Ctrl+[", {ctrl}, key('['), RingEntry{27, 26}},
        {"Ctrl+\\", {ctrl}, key('\\'), RingEntry{28, 43}},
        {"Ctrl+Enter", {ctrl}, key(13), RingEntry{10, 28}},
        {"Ctrl+J", {ctrl}, key('j'), RingEntry{10, 36}},
        {"Ctrl+M", {ctrl}, key('m'), RingEntry{13, 50}},
        {"Ctrl+Backspace", {ctrl}, key(8), RingEntry{127, 14}},
        {"Ctrl+Tab", {ctrl}, key(9), RingEntry{0, 0x94}},
        {"Ctrl+Escape", {ctrl}, key(27), RingEntry{27, 1}},
        // A window that reports control characters has them taken back to
        // their keys.
        {"Ctrl+Enter reported as 10", {ctrl}, character(10, ctrl_bit), RingEntry{10, 28}},
        {"Ctrl+M reported as 13", {ctrl}, character(13, ctrl_bit), RingEntry{13, 50}},
        {"Ctrl+H reported as 8", {ctrl}, character(8, ctrl_bit), RingEntry{8, 35}},
        {"Shift+Tab", {shift}, key(9), RingEntry{0, 0x0F}},
        {"Delete as character 127", {}, character(127, 0), RingEntry{0, 0x53}},
        {"Ctrl+Delete", {ctrl}, key(key_delete), RingEntry{0, 0x93}},
        {"character 233", {}, key(233), RingEntry{233, 0}},
        {"character 0", {}, key(0), RingEntry{0, 0}},
        {"Escape", {}, key(27), RingEntry{27, 1}},
        {"Escape with Alt", {alt}, key(27), std::nullopt},
        {"Tab with Alt", {alt}, key(9), std::nullopt},
        {"keypad 2, Num Lock on", {}, key(100258), RingEntry{'2', 80}},
        {"keypad 2, Num Lock on, Shift", {shift}, key(100258), RingEntry{0, 0x50}},
        {"keypad 2, Num Lock off", {}, key(200002), RingEntry{0, 0x50}},
        {"keypad 2, Num Lock off, Shift", {shift}, key(200002), RingEntry{'2', 80}},
        {"keypad 5, Num Lock off", {}, key(200005), RingEntry{0, 0x4C}},
        {"keypad 5 as the window reports it", {}, key(key_centre), RingEntry{0, 0x4C}},
        {"keypad /", {}, key(100267), RingEntry{'/', 53}},
        {"keypad Enter with Alt", {alt}, key(key_keypad_enter), RingEntry{0, 0xA6}},
        {"keypad Enter with Ctrl", {ctrl}, key(key_keypad_enter), RingEntry{10, 28}},
        {"keypad + with Alt", {alt}, key(100270), RingEntry{0, 0x4E}},
        {"keypad 0 with Alt", {alt}, key(100256), std::nullopt},
        {"Left Shift alone", {}, key(key_left_shift), std::nullopt},
        {"an unlisted code above hex FFFF", {}, key(300000), std::nullopt},
    };
    for (const TranslationCase& c : cases) {
        restart();
        // Modifiers go down first and could type or count themselves, so the ring and the activity
        // counter are cleared after them and just before the press under test.
        for (KeyCode m : c.held) key_press(m);
        keyboard_ring_reset();
        runtime_flags.key_activity.store(0);
        // The character path maps control characters a window reports back to their keys, so 10,
        // 13 and 8 with Ctrl give the same entries as Ctrl+Enter, Ctrl+M and Ctrl+H.
        if (c.press.as_character) {
            character_key_event(uint8_t(c.press.code), true, c.press.modifiers);
        } else {
            key_press(c.press.code);
        }
        std::vector<RingEntry> want;
        if (c.entry) want.push_back(*c.entry);
        // ring_entries reads head to tail without taking anything, so comparing with an empty or
        // one-element vector checks that this entry, and nothing more, was queued.
        EXPECT_EQ(ring_entries(), want) << c.what;
        // Every press counts as one, whether or not it typed anything.
        EXPECT_EQ(runtime_flags.key_activity.load(), 1) << c.what;
        // None of these presses is an exit key, so the exit flag must stay clear, even for the
        // cases that type nothing.
        EXPECT_EQ(runtime_flags.exit_requested.load(), 0) << c.what;
    }
}

// Three presses with no release stand for auto-repeat: each repeat types again, but the scan-code
// history takes the make code once and the release once.
TEST_F(Translation, HeldKeyRepeatsAndReleasesLikeTheOldKeyboard) {
    for (int i = 0; i < 3; ++i) key_press('a');  // auto-repeat: presses, no release
    key_release('a');
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{97, 30}, {97, 30}, {97, 30}}));
    const ScanCodeHistory& h = scan_code_history();
    ASSERT_EQ(h.count, 2u) << "a repeated make code is kept once";
    EXPECT_EQ(h.bytes[0], 30);
    // A release is recorded as the make code plus 128, so 'a' at 30 gives 158.
    EXPECT_EQ(h.bytes[1], 30 + 128);
    EXPECT_FALSE(key_is_down('a'));
}

// The ring holds 15 entries, so of the 16 presses 'a' to 'p' the last finds no room: its entry is
// lost while its held state and its key hit are still recorded.
TEST_F(Translation, AnEntryWithoutRingRoomIsDroppedButThePressStillCounts) {
    for (int i = 0; i < 16; ++i) key_press('a' + i);
    EXPECT_EQ(ring_entries().size(), 15u);
    // 'o' is the fifteenth press and so the last entry that fits.
    EXPECT_EQ(ring_entries().back(), RingEntry('o', 24));
    EXPECT_TRUE(key_is_down('p'));
    // The hit queue is separate from the ring and has room for all 16 presses.
    EXPECT_EQ(hits_queued().size(), 16u);
}

// Alt is pressed before the history count is read, so Alt's own make code does not move the index
// checked below.
TEST_F(Translation, EscapeWithAltTypesNothingButIsStillAPress) {
    key_press(key_left_alt);
    const uint32_t history_before = scan_code_history().count;
    // Emptied here so hits_queued shows the Escape press alone.
    key_hits_clear();
    key_press(27);
    EXPECT_TRUE(ring_entries().empty());
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{27, 0}}));
    ASSERT_EQ(scan_code_history().count, history_before + 1);
    EXPECT_EQ(scan_code_history().bytes[history_before], 1) << "Escape's make code";
}

// A fresh state has count 0 and 0x81 in its first byte; pushes then fill a 256-byte window that
// drops the oldest code.
TEST_F(Translation, ScanCodeHistoryKeepsTheLast256Codes) {
    const ScanCodeHistory& h = scan_code_history();
    EXPECT_EQ(h.bytes[0], 0x81);
    EXPECT_EQ(h.count, 0u);
    // The pushes are made directly, not through a press, so the test takes input_lock around them
    // itself.
    input_lock.lock();
    // Pushes 0 to 299 write i % 100; the last 256 are pushes 44 to 299, so the oldest holds 44 and
    // the newest, push 299, holds 99.
    for (int i = 0; i < 300; ++i) scan_history_push_make(uint8_t(i % 100));
    input_lock.unlock();
    ASSERT_EQ(h.count, 256u);
    EXPECT_EQ(h.bytes[0], 44);  // the 45th push is the oldest kept
    EXPECT_EQ(h.bytes[255], 99);
}

// A held keypad key also reports its twin as down, but not the other way round: holding '8' does
// not make 100264 read as down.
TEST_F(Translation, KeyIsDownCountsTheKeypadTwin) {
    struct TwinCase {
        KeyCode held, asked;
        bool down;
    };
    // The false rows pin the rule's direction and show that the keypad code of one Num Lock state
    // is no twin for the other state's key, as 200008 against '8' and 100264 against Up.
    const TwinCase cases[] = {
        {100264, '8', true},          {100264, 100264, true},
        {'8', 100264, false},         {key_keypad_enter, 13, true},
        {100268, '*', true},          {100270, '+', true},
        {100269, '-', true},          {key_keypad_dot, '.', true},
        {100267, '/', true},          {100256, '0', true},
        {200008, key_up, true},       {200005, key_centre, true},
        {200000, key_insert, true},   {200010, key_delete, true},
        {200001, key_end, true},      {key_up, 200008, false},
        {200008, '8', false},         {100264, key_up, false},
        {200003, key_page_up, false}, {key_left_shift, key_right_shift, false},
    };
    for (const TwinCase& c : cases) {
        restart();
        input_lock.lock();
        // Only the held list is changed here, under the lock, with none of the rest of a press.
        key_state_add(c.held);
        input_lock.unlock();
        EXPECT_EQ(key_is_down(c.asked), c.down) << c.held << " held, " << c.asked << " asked";
    }
}

// keyboard_flags_update rebuilds 0x417, 0x418 and 0x496 from the held list: a left Ctrl or Alt
// sets a bit in 0x418, a right one in 0x496, and either sets the shared bit in 0x417.
TEST_F(Translation, FlagBytesFollowTheHeldKeys) {
    struct FlagCase {
        std::vector<KeyCode> held;
        uint8_t b417, b418, b496;
    };
    // 0x496 keeps 0x10 set in every case, so a right Ctrl reads 0x11 and a right Alt 0x12.
    const FlagCase cases[] = {
        {{}, 0, 0, 0x10},
        {{key_right_shift}, 0x01, 0, 0x10},
        {{key_left_shift}, 0x02, 0, 0x10},
        {{key_left_ctrl}, 0x04, 0x01, 0x10},
        {{key_right_ctrl}, 0x04, 0, 0x11},
        {{key_left_alt}, 0x08, 0x02, 0x10},
        {{key_right_alt}, 0x08, 0, 0x12},
        {{key_state_scroll_lock_on, key_num_lock, key_caps_lock, key_state_insert_on}, 0xF0, 0, 0x10},
        {{key_system_request, key_pause, key_scroll_lock}, 0, 0x1C, 0x10},
        {{key_insert}, 0, 0x80, 0x10},
        {{200000}, 0, 0x80, 0x10},  // keypad Insert
    };
    for (const FlagCase& c : cases) {
        restart();
        input_lock.lock();
        for (KeyCode x : c.held) key_state_add(x);
        keyboard_flags_update();
        input_lock.unlock();
        EXPECT_EQ(flag_byte(0x417), c.b417) << ::testing::PrintToString(c.held);
        EXPECT_EQ(flag_byte(0x418), c.b418) << ::testing::PrintToString(c.held);
        EXPECT_EQ(flag_byte(0x496), c.b496) << ::testing::PrintToString(c.held);
    }
}

// A real press updates the flag bytes at once, with no separate keyboard_flags_update call; right
// Alt's make code 56 and release 56 + 128 go into the history.
TEST_F(Translation, ModifierKeysUpdateTheFlagBytesAsTheyArePressed) {
    key_press(key_right_alt);
    EXPECT_EQ(flag_byte(0x417), 0x08);
    EXPECT_EQ(flag_byte(0x496), 0x12);
    key_release(key_right_alt);
    EXPECT_EQ(flag_byte(0x417), 0);
    EXPECT_EQ(flag_byte(0x496), 0x10);
    EXPECT_EQ(scan_code_history().bytes[0], 56);
    EXPECT_EQ(scan_code_history().bytes[1], 56 + 128);
}

// Insert and Scroll Lock flip their 0x417 bit only on the first press, so a repeat leaves it set,
// while their 0x418 bit follows whether the key is down.
TEST_F(Translation, InsertAndScrollLockToggleOnTheirFirstPressOnly) {
    key_press(key_insert);
    key_press(key_insert);  // a repeat
    EXPECT_EQ(flag_byte(0x417) & 0x80, 0x80);
    EXPECT_EQ(flag_byte(0x418) & 0x80, 0x80);
    key_release(key_insert);
    EXPECT_EQ(flag_byte(0x418) & 0x80, 0) << "Insert key up";
    // Unlike the toggle, Insert's ring entry is made for the repeat as well.
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{0, 0x52}, {0, 0x52}}));
    // With Shift held Insert leaves insert mode alone, so only the plain tap after it turns the
    // mode off.
    press_with({key_left_shift}, key_insert);
    EXPECT_EQ(flag_byte(0x417) & 0x80, 0x80) << "Shift+Insert leaves insert mode alone";
    tap(key_insert);
    EXPECT_EQ(flag_byte(0x417) & 0x80, 0);

    keyboard_ring_reset();
    key_press(key_scroll_lock);
    key_press(key_scroll_lock);
    EXPECT_EQ(flag_byte(0x417) & 0x10, 0x10);
    EXPECT_EQ(flag_byte(0x418) & 0x10, 0x10);
    key_release(key_scroll_lock);
    EXPECT_EQ(flag_byte(0x418) & 0x10, 0);
    tap(key_scroll_lock);
    EXPECT_EQ(flag_byte(0x417) & 0x10, 0);
    EXPECT_TRUE(ring_entries().empty()) << "Scroll Lock types nothing";
}

// Each case clears exit_requested and empties the ring after its modifiers, so an exit must both
// set the flag and leave no entry.
TEST_F(Translation, ExitKeysRequestTheEndAndTypeNothing) {
    struct ExitCase {
        const char* what;
        std::vector<KeyCode> held;
        KeyCode key;
        bool exits;
    };
    // Break exits with or without Ctrl, while F4 needs Alt and key_ctrl_exit needs Ctrl; Ctrl+F4
    // and F4 alone do not exit.
    const ExitCase cases[] = {
        {"Alt+F4", {key_left_alt}, key_f4, true},
        {"right Alt+F4", {key_right_alt}, key_f4, true},
        {"F4", {}, key_f4, false},
        {"Ctrl+Break", {key_left_ctrl}, key_break, true},
        {"Break", {}, key_break, true},
        {"Ctrl+Scroll Lock", {key_right_ctrl}, key_scroll_lock, true},
        {"Ctrl with 100296", {key_left_ctrl}, key_ctrl_exit, true},
        {"100296 alone", {}, key_ctrl_exit, false},
        {"Ctrl+F4", {key_left_ctrl}, key_f4, false},
    };
    for (const ExitCase& c : cases) {
        restart();
        runtime_flags.exit_requested.store(0);
        for (KeyCode m : c.held) key_press(m);
        keyboard_ring_reset();
        key_press(c.key);
        EXPECT_EQ(runtime_flags.exit_requested.load(), c.exits ? 1 : 0) << c.what;
        if (c.exits) {
            EXPECT_TRUE(ring_entries().empty()) << c.what;
        }
    }
}

// Pause sets pause_flags, event_flag and the 0x418 bit; the bit follows the key, but the pause
// lasts until another key comes.
TEST_F(Translation, PauseHoldsUntilTheNextKeyWhichGoesNoFurther) {
    key_press(key_pause);
    EXPECT_EQ(runtime_flags.pause_flags.load(), 1);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    EXPECT_EQ(flag_byte(0x418) & 0x08, 0x08);
    key_press(key_pause);  // the Pause key repeating
    key_release(key_pause);
    EXPECT_EQ(flag_byte(0x418) & 0x08, 0);
    EXPECT_EQ(runtime_flags.pause_flags.load(), 1);
    // Cleared so the resuming key's hits stand alone: tap('a') leaves the single hit -97 and no
    // ring entry, and 'b' after it types normally.
    key_hits_clear();
    tap('a');
    EXPECT_EQ(runtime_flags.pause_flags.load(), 0);
    EXPECT_TRUE(ring_entries().empty()) << "the resuming key is not delivered";
    EXPECT_EQ(hits_queued(), (std::vector<KeyHit>{{-97, 0}}));
    tap('b');
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{98, 48}}));

    // Ctrl+Num Lock starts a pause just as the Pause key does.
    press_with({key_left_ctrl}, key_num_lock);
    EXPECT_EQ(runtime_flags.pause_flags.load(), 1) << "Ctrl+Num Lock pauses too";
}

// Each Alt+Enter writes the next mode into fullscreen_request and sets force_frame; the loop then
// plays the renderer, moving a pending request into fullscreen_mode before the check.
TEST_F(Translation, AltEnterStepsThroughTheFullScreenModes) {
    struct Step {
        int32_t mode;
        int32_t smooth;
    };
    // From windowed: stretched, stretched smooth, aspect kept, aspect kept
    // smooth, windowed, and round again.
    const Step steps[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 1}, {1, 0}};
    key_press(key_left_alt);
    for (const Step& s : steps) {
        force_frame.store(0);
        key_press(13);
        key_release(13);
        // The renderer takes up a request at its next frame.
        if (fullscreen_request.load() != -1) fullscreen_mode.store(fullscreen_request.exchange(-1));
        EXPECT_EQ(fullscreen_mode.load(), s.mode);
        EXPECT_EQ(fullscreen_smooth.load(), s.smooth);
        EXPECT_EQ(force_frame.load(), 1);
    }
    EXPECT_TRUE(ring_entries().empty());
}

// With no renderer taking the request, the taps still walk the steps from the pending one: (1, 0),
// (1, 1), then (2, 0), leaving request 2 and smooth 0.
TEST_F(Translation, AltEnterTwiceBeforeTheRendererActsStepsFromTheRequest) {
    key_press(key_left_alt);
    tap(13);
    tap(13);
    tap(13);
    EXPECT_EQ(fullscreen_request.load(), 2);
    EXPECT_EQ(fullscreen_smooth.load(), 0);
}

// Caps Lock and Scroll Lock come from the scripted keyboard read at restart, and the insert state
// from the Insert press; keys_release_held keeps only these lock states.
TEST_F(Translation, FocusLossReleasesEveryKeyButTheLockStates) {
    keyboard[PlatformKey::caps_lock] = {false, true};
    keyboard[PlatformKey::scroll_lock] = {false, true};
    restart();
    key_press(key_insert);
    key_press(key_left_alt);
    key_press('a');
    key_press(key_f1);
    keys_release_held();
    std::vector<KeyCode> left;
    for (uint32_t i = 0; i < held_keys_count(); ++i) left.push_back(held_key_at(i));
    EXPECT_EQ(left, (std::vector<KeyCode>{key_state_scroll_lock_on, key_caps_lock, key_state_insert_on}));
    // 0xD0 holds the bits of the three kept states, with Alt's 0x08 cleared by the release.
    EXPECT_EQ(flag_byte(0x417), 0xD0) << "Scroll Lock, Caps Lock, insert; Alt gone";
    keyboard_ring_reset();
    tap(13);
    EXPECT_EQ(fullscreen_request.load(), -1) << "Enter after the focus came back is no Alt+Enter";
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{13, 28}}));
}

// special_key_code maps a window's special-key numbers to KeyCodes; 109 and the numbers not listed
// give 0.
TEST_F(Translation, SpecialKeysMapToKeyCodes) {
    const std::pair<int, KeyCode> cases[] = {
        {1, key_f1},
        {10, 0x4400},
        {11, key_f11},
        {12, key_f12},
        {100, key_left},
        {101, key_up},
        {102, key_right},
        {103, key_down},
        {104, key_page_up},
        {105, key_page_down},
        {106, key_home},
        {107, key_end},
        {108, key_insert},
        {112, key_left_shift},
        {113, key_right_shift},
        {114, key_left_ctrl},
        {115, key_right_ctrl},
        {116, key_left_alt},
        {117, key_right_alt},
        {110, key_centre},
        {111, key_delete},
        {109, 0},
        {0, 0},
        {13, 0},
        {118, 0},
    };
    for (const auto& [number, code] : cases) EXPECT_EQ(special_key_code(number), code) << number;
    special_key_event(101, true);
    special_key_event(109, true);  // Num Lock: followed from the keyboard, not from events
    special_key_event(101, false);
    // Only Up's entry shows, and after Up's release nothing is held, so the 109 event left no held
    // key behind.
    EXPECT_EQ(ring_entries(), (std::vector<RingEntry>{{0, 0x48}}));
    EXPECT_EQ(held_keys_count(), 0u);
}

// Rows 0 to 255 are indexed by character, row 256 plus a code serves a key with no character, such
// as 256 + 0x44 for 0x4400, and higher rows are reached through key_table_row.
TEST_F(Translation, TableRowsFollowTheKeyboardLayout) {
    struct RowCase {
        int row;
        KeyRow want;
    };
    const RowCase cases[] = {
        {8, {{8, 14, 8, 8, 127, 0x0E00, 0, 0, 0, 0}}},
        {9, {{9, 15, 9, 0x0F00, 0x9400, 0, 0, 0, 0, 0}}},
        {'A', {{'a', 30, 'A', 'A', 1, 0x1E00, 0, 0, 0, 0}}},
        {'|', {{'|', 43, '|', '|', 28, 0x2B00, 0, 0, 0, 0}}},
        {'_', {{'_', 12, '_', '_', 31, 0x8200, 0, 0, 0, 0}}},
        {'^', {{'^', 7, '^', '^', 30, 0x7D00, 0, 0, 0, 0}}},
        {' ', {{' ', 57, ' ', ' ', 32, 0, 0, 0, 0, 0}}},
        {'?', {{'?', 53, '?', '?', 0, 0x3500, 0, 0, 0, 0}}},
        {'~', {{'~', 41, '~', '~', 0, 0x2900, 0, 0, 0, 0}}},
        {127, {{127, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {200, {{200, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {256 + 0x44, {{0x44, 0x44, 0x4400, 0x5D00, 0x6700, 0x7100, 0, 0, 0, 0}}},
        {256 + 0x51, {{0x51, 81, 0x5100, 0x5100, 0x7600, 0xA100, 0, 0, 0, 0}}},
        {256 + 0x4C, {{0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {517, {{517, 76, 0x4C00, 53, 0x8F00, 0, 53, 0, 0, 0x4C00}}},
        {522, {{522, 83, 0x5300, 46, 0x9300, 0, 46, 0, 0, 0x5300}}},
        {524, {{524, 55, 42, 42, 0x9600, 0x3700, 42, 0, 0, 42}}},
        {527, {{527, 28, 13, 13, 10, 0xA600, 13, 0, 0, 13}}},
    };
    for (const RowCase& c : cases) {
        for (int col = 0; col < key_column_count; ++col)
            EXPECT_EQ(key_translation_table[c.row].column[col], c.want.column[col])
                << "row " << c.row << " col " << col;
    }
    // key_table_row maps a key code to its row: 100271 to 527 and 200010 to 522.
    EXPECT_EQ(key_table_row(100271), 527);
    EXPECT_EQ(key_table_row(200010), 522);
    // A key with no row, such as Pause, gives -1.
    EXPECT_EQ(key_table_row(key_pause), -1);
}

}  // namespace
