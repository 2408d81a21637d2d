#include "flags.h"

RuntimeFlags runtime_flags;
