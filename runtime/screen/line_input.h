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

// The random generator's asking mode: prints "Random-number seed (-32768 to
// 32767)? " and reads one signed 16-bit integer with the line input. Returns
// the number read.
int32_t random_seed_prompt();
// Start-up: hands random_seed_prompt down to the generator (runtime/text),
// which includes nothing of the screen.
void random_seed_prompt_install();
