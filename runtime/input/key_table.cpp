// The translation table is built at compile time from the layout of a US
// keyboard, so its 528 rows follow from a few short lists instead of being
// typed out.
#include "key_table.h"

namespace {

using Table = std::array<KeyRow, key_table_rows>;

// The make code of the key that types c on a US keyboard, with or without
// Shift; 0 for characters no key types.
constexpr int32_t us_make_code(int c) {
    // The shifted strings line up with the unshifted ones, so a shifted character gets its key's
    // make code. For example, 'W' is found in the second row at index 1, giving 16 + 1 = 17.
    constexpr const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
    constexpr const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
    constexpr int32_t first_make[] = {2, 16, 30, 44};
    if (c == ' ') return 57;
    if (c == '\\' || c == '|') return 43;
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; rows[r][i] != 0; ++i) {
            if (rows[r][i] == c || shifted[r][i] == c) return first_make[r] + i;
        }
    }
    return 0;
}

// Letters of either case give 1 to 26 (for example, 'c' gives 3). 0x0300 has bits in FF00, so the
// ring entry is character 0 with code 3. Characters not listed give 0, meaning Ctrl makes nothing.
constexpr int32_t ctrl_character(int c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    switch (c) {
        case '[':
        case '{':
            return 27;
        case '\\':
        case '|':
            return 28;
        case ']':
        case '}':
            return 29;
        case '6':
        case '^':
            return 30;
        case '-':
        case '_':
            return 31;
        case '2':
        case '@':
            return 0x0300;
        case ' ':
            return 32;
        default:
            return 0;
    }
}

constexpr KeyRow row_of(int32_t base, int32_t make, int32_t normal, int32_t shift, int32_t ctrl, int32_t alt,
                        int32_t num_lock = 0, int32_t num_lock_shift = 0) {
    // Positions 7 and 8 are the unused columns and stay 0, which puts num_lock_shift at index 9.
    return KeyRow{{base, make, normal, shift, ctrl, alt, num_lock, 0, 0, num_lock_shift}};
}

constexpr void character_rows(Table& t) {
    // Every character row first gets only its base. A character that no key types keeps make 0, so
    // character_to_ring appends it as it is, with high byte 0.
    for (int32_t c = 0; c < 256; ++c) t[c] = row_of(c, 0, 0, 0, 0, 0);
    t[8] = row_of(8, 14, 8, 8, 127, 0x0E00);
    t[9] = row_of(9, 15, 9, 0x0F00, 0x9400, 0);
    t[13] = row_of(13, 28, 13, 13, 10, 0);
    t[27] = row_of(27, 1, 27, 27, 27, 0);
    for (int32_t c = 32; c <= 126; ++c) {
        const int32_t make = us_make_code(c);
        const int32_t base = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        // The top row's Alt codes were moved up to hex 78 and beyond.
        const int32_t alt = c == ' ' ? 0 : (make >= 2 && make <= 13 ? (make + 0x76) * 256 : make * 256);
        // Base folds capitals onto their lowercase row value, so 'Q' has base 'q'. For Alt, '1'
        // has make 2 and gets (2 + 0x76) * 256 = 0x7800, while 'q' has make 16 and gets 0x1000.
        t[c] = row_of(base, make, c, c, ctrl_character(c), alt);
    }
}

constexpr void extended_rows(Table& t) {
    // Row 256 + n starts with base n and normal 0. press_to_ring treats normal 0 as a code the
    // table does not know.
    for (int32_t n = 0; n < 256; ++n) t[256 + n] = row_of(n, 0, 0, 0, 0, 0);
    for (int32_t n = 0x3B; n <= 0x44; ++n)
        t[256 + n] = row_of(n, n, n * 256, (n + 0x19) * 256, (n + 0x23) * 256, (n + 0x2D) * 256);
    struct Movement {
        int32_t n, ctrl, alt;
    };
    constexpr Movement movement[] = {{0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
                                     {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1},
                                     {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3}};
    for (const Movement& m : movement) t[256 + m.n] = row_of(m.n, m.n, m.n * 256, m.n * 256, m.ctrl * 256, m.alt * 256);
    t[256 + 0x85] = row_of(0x85, 87, 0x8500, 0x8500, 0x8900, 0x8B00);
    t[256 + 0x86] = row_of(0x86, 88, 0x8600, 0x8600, 0x8A00, 0x8C00);
}

constexpr void keypad_rows(Table& t) {
    // Keys 0-9 and . type their digit with Num Lock and move without it.
    constexpr int32_t movement_make[] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 83};
    constexpr int32_t ctrl[] = {0x9200, 0x7500, 0x9100, 0x7600, 0x7300, 0x8F00, 0x7400, 0x7700, 0x8D00, 0x8400, 0x9300};
    // For keypad key k = 1, the make is 79. Normal is 0x4F00 (movement), Num Lock gives '1', and
    // Num Lock with Shift moves again.
    for (int32_t k = 0; k <= 10; ++k) {
        const int32_t make = movement_make[k];
        const int32_t character = k == 10 ? '.' : '0' + k;
        t[512 + k] = row_of(512 + k, make, make * 256, character, ctrl[k], 0, character, make * 256);
    }
    struct Operator {
        int32_t character, make, ctrl, alt;
    };
    constexpr Operator operators[] = {
        {'/', 53, 0x9500, 0xA400}, {'*', 55, 0x9600, 0x3700}, {'-', 74, 0x8E00, 0x4A00}, {'+', 78, 0x9000, 0x4E00}};
    for (int32_t i = 0; i < 4; ++i) {
        const Operator& o = operators[i];
        // The operator keys type their character in every column except Ctrl and Alt.
        t[523 + i] = row_of(523 + i, o.make, o.character, o.character, o.ctrl, o.alt, o.character, o.character);
    }
    t[527] = row_of(527, 28, 13, 13, 10, 0xA600, 13, 13);
}

// The three builders write disjoint ranges (0-255, 256-511 and 512-527), so their order does not
// matter. Table t{} leaves the unused columns at 0.
constexpr Table build() {
    Table t{};
    character_rows(t);
    extended_rows(t);
    keypad_rows(t);
    return t;
}

}  // namespace

// constinit requires the table to be built during compilation, so it is already filled before any
// dynamic initializer reads it.
constinit const Table key_translation_table = build();

int32_t key_table_row(KeyCode x) {
    // The checks run in order, so the keypad ranges are reached only by codes above 0xFFFF. An
    // extended code such as 0x4800 maps to row 256 + 0x48 = 328.
    if (x <= 0xFF) return int32_t(x);
    if (x <= 0xFFFF) return int32_t(256 + (x >> 8));
    if (x >= key_keypad_first && x <= key_keypad_last) return int32_t(512 + (x - key_keypad_first));
    // The Num Lock-off keypad codes share rows 512 onward with the keypad keys.
    if (x >= key_keypad_off_first && x <= key_keypad_off_last) return int32_t(512 + (x - key_keypad_off_first));
    return -1;
}
