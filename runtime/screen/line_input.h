// Keyboard line input: the user types one line on the destination image and
// it is read, field by field, into the input target table (input_fields.h).
#pragma once

#include <cstdint>

// Reads one line into targets 1..n of input_targets; line_end asks for a line
// end after Enter. Keys come from key_read, or from standard input when the
// destination is the process console. Error 5 for n or a type word the table
// cannot hold.
void line_input(int32_t n, bool line_end);

// The console path: the next character of standard input as a key for the
// line editor (a line end of any kind is 13), or -1 when none arrived within
// 10 ms or the input has ended.
int32_t console_key_read();
