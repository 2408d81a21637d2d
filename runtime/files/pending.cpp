// Named calls of the file layer that have not been built yet.
#include "runtime/core/startup_steps.h"

void file_lists_create() {}
void files_close_all() {}
void chain_check() {}
