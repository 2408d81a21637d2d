// A program routine's scope over the variable store and the string areas.
#include "program_scope.h"

#include "runtime/core/program.h"
#include "runtime/platform/platform.h"
#include "strings.h"

namespace {
bool precision_set = false;
}  // namespace

void program_idle() {
    VariableStore& store = variable_store();
    char* const next_free = store.next_free;
    const uint32_t low_top = string_low_area_top();
    // The idle routine of this program has an empty body; it only restores
    // what its scope would have taken.
    store.next_free = (next_free >= store.block_start && next_free < store.block_end) ? next_free : store.block_start;
    string_low_area_set_top(low_top);
}

uint32_t program_prologue() {
    if (!precision_set) {
        precision_set = true;
        platform_fpu_extended_precision();
    }
    platform_on_arithmetic_fault(fault_signal_handler);
    return string_temporary_count();
}
