// What the key translation table puts into the keyboard ring, for tests that
// also include the X headers (whose KeyCode type clashes with the runtime's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class TableColumn { normal, shift, ctrl, alt };

// The ring entry a press of KeyCode key makes when the column is read, as
// "character,code"; nothing when the table gives nothing.
std::optional<std::string> table_entry(uint32_t key, TableColumn column);
