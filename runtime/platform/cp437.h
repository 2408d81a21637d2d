// The old PC character set (code page 437) as Unicode.
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 text of one character as the screen showed it: the pictures of
// codes 1 to 31 and 127 included; code 0, an empty cell, is a space.
const std::string& platform_cp437_utf8(uint8_t c);
