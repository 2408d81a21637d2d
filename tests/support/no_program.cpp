// Unit tests drive the runtime directly; they have no program of their own.
#include "runtime/core/program.h"

void program_main(int) {}
