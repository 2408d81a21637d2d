// The key translation table: for every key the old keyboard knew, its make
// code and what it types alone and with Shift, Ctrl, Alt or Num Lock.
#pragma once

#include "key_codes.h"

#include <array>
#include <cstdint>

// Columns of a row. A translation value of 0 means no key; one with bits in
// hex FF00 is an extended code (entry character 0, code value / 256); below
// 256 it is a character.
enum KeyColumn : int {
    key_column_base,
    key_column_make,
    key_column_normal,
    key_column_shift,
    key_column_ctrl,
    key_column_alt,
    key_column_num_lock,
    key_column_unused1,
    key_column_unused2,
    key_column_num_lock_shift,
    key_column_count
};

constexpr int key_table_rows = 528;

struct KeyRow {
    int32_t column[key_column_count];
};

// Rows 0-255 by character, 256 + n for the extended code n x 256, 512 + k
// for keypad key k.
extern const std::array<KeyRow, key_table_rows> key_translation_table;

// The row that serves a key: the character's, the keypad key's, or the
// extended code's; -1 for codes above hex FFFF that are not keypad keys.
int32_t key_table_row(KeyCode x);
