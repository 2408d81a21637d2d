// Named calls of the strings subsystem that have not been built yet.
#include "runtime/core/startup_steps.h"

void string_storage_init() {}
RtString* string_permanent_copy(const char*, int32_t) { return nullptr; }
RtString* string_temporary_copy(const char*, int32_t) { return nullptr; }
RtString* string_empty_permanent() { return nullptr; }
uint32_t string_low_area_top() { return 0; }
void string_low_area_set_top(uint32_t) {}
uint32_t string_temporary_count() { return 0; }
