#include "key_table_entries.h"

#include "runtime/input/key_table.h"

std::optional<std::string> table_entry(uint32_t key, TableColumn column) {
    if (key == 0) return std::nullopt;
    const KeyColumn columns[] = {key_column_normal, key_column_shift, key_column_ctrl, key_column_alt};
    const KeyRow& row = key_translation_table[key_table_row(key)];
    const int32_t make = row.column[key_column_make];
    int32_t value = row.column[columns[int(column)]];
    // An extended key the table lacks, and a character no key types, go into
    // the ring as they are.
    if ((key > 0xFF && row.column[key_column_normal] == 0) || (key <= 0xFF && make == 0)) value = int32_t(key);
    if (value == 0) return std::nullopt;
    if ((value & 0xFF00) != 0) return "0," + std::to_string(value >> 8);
    return std::to_string(value) + "," + std::to_string(make);
}
