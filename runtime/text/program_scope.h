// What a program routine takes when it starts and gives back in its idle
// routine: the temporary-string mark, the low-memory strings' top and the
// variable store's free point. Program thread only.
#pragma once

#include <cstdint>

// Prologue steps 1 to 3 of program_main: precision control (first entry
// only), the fault handler, and the temporary-string mark it returns.
uint32_t program_prologue();
// The program's idle routine, run between keys of the line editor.
void program_idle();
