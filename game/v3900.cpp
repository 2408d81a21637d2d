// The V-3900 executable: the runtime plus the game program.
#include "game.h"
#include "runtime/core/program.h"

void program_main(int) { v3900_program(); }
