// Every key of a 105-key US keyboard, alone and with Shift, Ctrl or Alt, sent
// through XTEST to a real window: each must put into the keyboard ring what
// the translation table holds for the key it types under that modifier, and
// nothing where the table holds nothing. The keys go once a key at a time,
// and once a whole row of them in one flush, rolled over as fast typing does,
// so that the window reads many key events at a time. After every row nothing
// may stay held.
//
// The combinations the runtime acts on itself (Alt+F4, Alt+Enter, Pause,
// Ctrl+Break, Ctrl+Num Lock, Ctrl+Scroll Lock) have their own tests.
// Google Test goes first: the X headers define macros (None, Bool) that clash
// with its declarations.
#include <gtest/gtest.h>

#include "key_table_entries.h"
#include "x_session.h"

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A key as the runtime numbers it: a character, or the old make code times
// 256 for an extended key.
using Code = uint32_t;

// The extended keys.
constexpr Code f(int n) { return (n <= 10 ? 0x3A + n : 0x85 + n - 11) * 256; }
constexpr Code key_f11 = f(11), key_f12 = f(12), key_home = 0x4700, key_up = 0x4800, key_page_up = 0x4900,
               key_left = 0x4B00, key_centre = 0x4C00, key_right = 0x4D00, key_end = 0x4F00, key_down = 0x5000,
               key_page_down = 0x5100, key_insert = 0x5200, key_delete = 0x5300;

// A key by its X key code on the server's usual keymap (Linux input code
// plus 8), and the Code of what it types alone and with Shift: the
// character, the extended key, or 0 for a key that types nothing. Ctrl and
// Alt pick another column of the same row, as on the old keyboard. The
// keypad types with Num Lock off (the server's state at start), where Shift
// leaves its movement keys as they are.
struct PhysicalKey {
    const char* name;
    unsigned keycode;
    Code plain, shifted;
};

struct Row {
    const char* name;
    std::vector<PhysicalKey> keys;
    // Modifier and lock keys go down and up one after another rather than
    // rolled over: held, they would change the next key. A lock key goes
    // twice, so that the lock is as it was.
    enum Kind { typing, modifiers, locks } kind = typing;
};

const std::vector<Row> keyboard = {
    {"function keys",
     {{"Escape", 9, 27, 27},
      {"F1", 67, f(1), f(1)},
      {"F2", 68, f(2), f(2)},
      {"F3", 69, f(3), f(3)},
      {"F4", 70, f(4), f(4)},
      {"F5", 71, f(5), f(5)},
      {"F6", 72, f(6), f(6)},
      {"F7", 73, f(7), f(7)},
      {"F8", 74, f(8), f(8)},
      {"F9", 75, f(9), f(9)},
      {"F10", 76, f(10), f(10)},
      {"F11", 95, key_f11, key_f11},
      {"F12", 96, key_f12, key_f12}}},
    {"number row",
     {{"`", 49, '`', '~'},
      {"1", 10, '1', '!'},
      {"2", 11, '2', '@'},
      {"3", 12, '3', '#'},
      {"4", 13, '4', '$'},
      {"5", 14, '5', '%'},
      {"6", 15, '6', '^'},
      {"7", 16, '7', '&'},
      {"8", 17, '8', '*'},
      {"9", 18, '9', '('},
      {"0", 19, '0', ')'},
      {"-", 20, '-', '_'},
      {"=", 21, '=', '+'},
      {"Backspace", 22, 8, 8}}},
    {"top row",
     {{"Tab", 23, 9, 9},
      {"Q", 24, 'q', 'Q'},
      {"W", 25, 'w', 'W'},
      {"E", 26, 'e', 'E'},
      {"R", 27, 'r', 'R'},
      {"T", 28, 't', 'T'},
      {"Y", 29, 'y', 'Y'},
      {"U", 30, 'u', 'U'},
      {"I", 31, 'i', 'I'},
      {"O", 32, 'o', 'O'},
      {"P", 33, 'p', 'P'},
      {"[", 34, '[', '{'},
      {"]", 35, ']', '}'},
      {"\\", 51, '\\', '|'}}},
    {"home row",
     {{"A", 38, 'a', 'A'},
      {"S", 39, 's', 'S'},
      {"D", 40, 'd', 'D'},
      {"F", 41, 'f', 'F'},
      {"G", 42, 'g', 'G'},
      {"H", 43, 'h', 'H'},
      {"J", 44, 'j', 'J'},
      {"K", 45, 'k', 'K'},
      {"L", 46, 'l', 'L'},
      {";", 47, ';', ':'},
      {"'", 48, '\'', '"'},
      {"Enter", 36, 13, 13}}},
    {"bottom row",
     {{"< (the 105th key)", 94, '<', '>'},
      {"Z", 52, 'z', 'Z'},
      {"X", 53, 'x', 'X'},
      {"C", 54, 'c', 'C'},
      {"V", 55, 'v', 'V'},
      {"B", 56, 'b', 'B'},
      {"N", 57, 'n', 'N'},
      {"M", 58, 'm', 'M'},
      {",", 59, ',', '<'},
      {".", 60, '.', '>'},
      {"/", 61, '/', '?'},
      {"Space", 65, ' ', ' '}}},
    {"editing and arrow keys",
     {{"Print Screen", 107, 0, 0},
      {"Insert", 118, key_insert, key_insert},
      {"Home", 110, key_home, key_home},
      {"Page Up", 112, key_page_up, key_page_up},
      {"Delete", 119, key_delete, key_delete},
      {"End", 115, key_end, key_end},
      {"Page Down", 117, key_page_down, key_page_down},
      {"Up", 111, key_up, key_up},
      {"Left", 113, key_left, key_left},
      {"Down", 116, key_down, key_down},
      {"Right", 114, key_right, key_right}}},
    {"keypad, upper half",
     {{"keypad /", 106, '/', '/'},
      {"keypad *", 63, '*', '*'},
      {"keypad -", 82, '-', '-'},
      {"keypad 7", 79, key_home, key_home},
      {"keypad 8", 80, key_up, key_up},
      {"keypad 9", 81, key_page_up, key_page_up},
      {"keypad +", 86, '+', '+'},
      {"keypad 4", 83, key_left, key_left}}},
    {"keypad, lower half",
     {{"keypad 5", 84, key_centre, key_centre},
      {"keypad 6", 85, key_right, key_right},
      {"keypad 1", 87, key_end, key_end},
      {"keypad 2", 88, key_down, key_down},
      {"keypad 3", 89, key_page_down, key_page_down},
      {"keypad Enter", 104, 13, 13},
      {"keypad 0", 90, key_insert, key_insert},
      {"keypad .", 91, key_delete, key_delete}}},
    {"modifier keys",
     {{"left Shift", 50, 0, 0},
      {"right Shift", 62, 0, 0},
      {"left Ctrl", 37, 0, 0},
      {"right Ctrl", 105, 0, 0},
      {"left Alt", 64, 0, 0},
      {"right Alt", 108, 0, 0},
      {"left Windows", 133, 0, 0},
      {"right Windows", 134, 0, 0},
      {"Menu", 135, 0, 0}},
     Row::modifiers},
    {"lock keys", {{"Caps Lock", 66, 0, 0}, {"Num Lock", 77, 0, 0}, {"Scroll Lock", 78, 0, 0}}, Row::locks},
};

struct Modifier {
    const char* name;
    unsigned keycode;  // 0 for none
    TableColumn column;
};
const Modifier modifiers[] = {
    {"no modifier", 0, TableColumn::normal},
    {"Shift", 50, TableColumn::shift},
    {"Ctrl", 37, TableColumn::ctrl},
    {"Alt", 64, TableColumn::alt},
};

// The combinations with tests of their own, and the held modifier itself.
bool acts_on_runtime_or_is_held(const PhysicalKey& key, const Modifier& m) {
    if (key.keycode == m.keycode) return true;
    const std::string name = key.name;
    if (m.column == TableColumn::alt) return name == "F4" || name == "Enter" || name == "keypad Enter";
    if (m.column == TableColumn::ctrl) return name == "Num Lock" || name == "Scroll Lock";
    return false;
}

// After each row: a key no 105-key keyboard has (plus-minus, which types
// character 177 and has no row of its own), so the row's entries are all
// those before it.
constexpr unsigned marker_keycode = 126;
const std::string marker_entry = "177,0";

struct Expected {
    std::vector<std::string> entries;
    std::string keys;  // what typed them, for a failure message
};

Expected expected_for(const Row& row, const Modifier& m) {
    Expected e;
    for (const PhysicalKey& key : row.keys) {
        if (acts_on_runtime_or_is_held(key, m)) continue;
        const std::optional<std::string> entry =
            table_entry(m.column == TableColumn::shift ? key.shifted : key.plain, m.column);
        e.keys += std::string(" ") + key.name + ":" + entry.value_or("nothing");
        if (entry) e.entries.push_back(*entry);
    }
    return e;
}

// The row's key events, with the modifier held around them.
std::vector<KeyStroke> row_strokes(const Row& row, const Modifier& m) {
    std::vector<unsigned> keys;
    for (const PhysicalKey& key : row.keys)
        if (!acts_on_runtime_or_is_held(key, m)) keys.push_back(key.keycode);
    std::vector<KeyStroke> s;
    if (m.keycode) s.push_back({m.keycode, true});
    if (row.kind == Row::typing) {
        // Each key goes down before the one before it comes up.
        for (size_t i = 0; i < keys.size(); ++i) {
            s.push_back({keys[i], true});
            if (i > 0) s.push_back({keys[i - 1], false});
        }
        if (!keys.empty()) s.push_back({keys.back(), false});
    } else {
        for (unsigned k : keys)
            for (int time = 0; time < (row.kind == Row::locks ? 2 : 1); ++time) {
                s.push_back({k, true});
                s.push_back({k, false});
            }
    }
    if (m.keycode) s.push_back({m.keycode, false});
    return s;
}

// The program's output after offset: the ring entries, and the last held line.
struct Seen {
    std::vector<std::string> entries;
    std::string held;
};
Seen seen_after(const std::string& out, size_t offset, std::string held) {
    Seen seen;
    std::istringstream lines(out.substr(offset));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("held", 0) == 0)
            held = line;
        else if (!line.empty())
            seen.entries.push_back(line);
    seen.held = held;
    return seen;
}

std::string joined(const std::vector<std::string>& entries) {
    std::string s;
    for (const std::string& e : entries) s += " " + e;
    return s;
}

// The key_ring program in its focused window, and what it has shown so far.
struct KeyRing {
    ProgramProcess p;
    size_t offset = 0;
    std::string held = "held";

    explicit KeyRing(const XSession& x) : p(x, "key_ring") {
        const Window w = find_window(x, "Untitled", 10000);
        EXPECT_NE(w, 0u) << p.stderr_text();
        if (w) focus_window(x, w);
        EXPECT_NE(p.stdout_once_it_holds("held\n", 5000).find("held\n"), std::string::npos) << p.stdout_text();
        offset = p.stdout_text().rfind('\n') + 1;
    }

    // Still running, with no race report should the runtime have been built
    // with the race checker.
    void expect_running_cleanly() {
        EXPECT_TRUE(p.running()) << p.stderr_text();
        EXPECT_EQ(p.stderr_text().find("ThreadSanitizer"), std::string::npos) << p.stderr_text();
    }

    // Sends the strokes and the marker, in one flush or one event at a time
    // with a pause after each release, and returns the entries they made and
    // the held keys after them: once the marker has come and the held keys
    // are as before, or a few seconds have shown that they never will be.
    Seen send(const XSession& x, std::vector<KeyStroke> strokes, bool one_flush) {
        strokes.push_back({marker_keycode, true});
        strokes.push_back({marker_keycode, false});
        if (one_flush) {
            key_events_in_one_flush(x, strokes);
        } else {
            for (const KeyStroke& s : strokes) {
                key_event(x, s.keycode, s.down);
                if (!s.down) pause_ms(10);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        Seen seen;
        std::string out;
        for (;;) {
            // Whole lines only: the program may be writing the next one.
            out = p.stdout_text();
            out.resize(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
            seen = seen_after(out, offset, held);
            const bool marked = !seen.entries.empty() && seen.entries.back() == marker_entry;
            if ((marked && seen.held == held) || std::chrono::steady_clock::now() > deadline) break;
            pause_ms(5);
        }
        offset = out.size();
        if (!seen.entries.empty() && seen.entries.back() == marker_entry) seen.entries.pop_back();
        return seen;
    }
};

struct InputKeyTable : ::testing::Test {
    XSession x;
    void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }

    void every_key_gives_its_table_entry(bool one_flush) {
        KeyRing ring(x);
        for (const Modifier& m : modifiers)
            for (const Row& row : keyboard) {
                const std::string what = std::string(m.name) + ", " + row.name;
                const Seen seen = ring.send(x, row_strokes(row, m), one_flush);
                const Expected want = expected_for(row, m);
                EXPECT_EQ(joined(seen.entries), joined(want.entries)) << what << ";" << want.keys;
                // A key left held stays so; each row reports only what it changed.
                EXPECT_EQ(seen.held, ring.held) << what << ": held after the row";
                ring.held = seen.held;
            }
        ring.expect_running_cleanly();
    }
};

TEST_F(InputKeyTable, EveryKeyUnderEachModifierGivesItsTableEntryOneKeyAtATime) {
    every_key_gives_its_table_entry(false);
}

TEST_F(InputKeyTable, EveryKeyUnderEachModifierGivesItsTableEntryAWholeRowInOneFlush) {
    every_key_gives_its_table_entry(true);
}

// A key comes up as the key it went down as, whatever modifier changed while
// it was down, and a modifier let go first does not change what it typed.
TEST_F(InputKeyTable, AKeyComesUpAsTheKeyItWentDownAs) {
    constexpr unsigned shift = 50, ctrl = 37, two = 11, enter = 36, j = 44;
    struct Case {
        const char* what;
        std::vector<KeyStroke> strokes;
        const char* entries;
    };
    const Case cases[] = {
        {"Shift down, 2 down, Shift up, 2 up", {{shift, true}, {two, true}, {shift, false}, {two, false}}, " 64,3"},
        {"2 down, Shift down, 2 up, Shift up", {{two, true}, {shift, true}, {two, false}, {shift, false}}, " 50,3"},
        {"Ctrl down, 2 down, Ctrl up, 2 up", {{ctrl, true}, {two, true}, {ctrl, false}, {two, false}}, " 0,3"},
        {"Ctrl down, Enter down, Ctrl up, Enter up",
         {{ctrl, true}, {enter, true}, {ctrl, false}, {enter, false}},
         " 10,28"},
        {"Ctrl down, Enter down, J down, Enter up, J up, Ctrl up",
         {{ctrl, true}, {enter, true}, {j, true}, {enter, false}, {j, false}, {ctrl, false}},
         " 10,28 10,36"},
    };
    KeyRing ring(x);
    for (const bool one_flush : {false, true})
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (one_flush ? ", in one flush" : ", one at a time");
            const Seen seen = ring.send(x, c.strokes, one_flush);
            EXPECT_EQ(joined(seen.entries), c.entries) << what;
            EXPECT_EQ(seen.held, "held") << what;
            ring.held = seen.held;
        }
    ring.expect_running_cleanly();
}

}  // namespace
