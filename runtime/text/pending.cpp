// Named calls of the strings and numbers subsystem that wait for another one.
#include "random_clock.h"

// Needs the print operation and the keyboard line input: print
// "Random-number seed (-32768 to 32767)? " and read one 16-bit integer.
int32_t random_seed_prompt() { return 0; }
