// The contract between a program and the runtime: the statement frame that
// wraps every statement, the event check it calls when something is pending,
// the program thread's parking, and the variable store. The prologue and the
// idle routine, which keep the strings' marks too, are in
// runtime/text/program_scope.h.
//
// A program is one translation unit that defines program_main and writes each
// statement of source line N in one of these shapes:
//
//     STATEMENT(N) { ...runtime calls...; }               // plain statement
//     LABEL(N);                                           // a numbered label
//     if (IF_HOLDS(N, condition)) { ...then-part... }     // conditional
//     do { LOOP_TOP(N); ... } while (!UNTIL_HOLDS(M, c)); // repeat ... until
//
// A jump is a plain goto. With nothing pending a frame costs one load and one
// test of event_flag.
#pragma once

#include "error.h"
#include "flags.h"

#include <cstdint>

// Defined by the program: its main routine. Runs on the program thread and
// never returns.
void program_main(int argument);

// Called by frames with the statement's line (and 0, null); also by waits.
void event_check(uint32_t line, uint32_t include_line, const char* include_file);
// Runs armed event handlers whose events are pending (timed events).
void event_dispatch();
// Stops the program thread for good: reports it parked, then sleeps.
[[noreturn]] void program_park();
// Storage for one variable, 8-byte aligned, never released.
void* variable_alloc(uint32_t bytes);
// Installed for arithmetic faults: a critical error.
void fault_signal_handler(int signal);

// A numeric variable's slot: allocated and zeroed on first use only.
float* numeric_variable(float*& slot);

// The frame's end: runs the event check when the flag is up and tells whether
// the statement must run again.
[[gnu::always_inline]] inline bool statement_again(uint32_t line) {
    if (__builtin_expect(runtime_flags.event_flag.load(std::memory_order_relaxed) == 0, 1)) return false;
    event_check(line, 0, nullptr);
    return runtime_flags.retry_flag.load(std::memory_order_relaxed) != 0;
}

// A label's frame: an event check, never a repeat.
[[gnu::always_inline]] inline void label_frame(uint32_t line) {
    if (__builtin_expect(runtime_flags.event_flag.load(std::memory_order_relaxed) == 0, 1)) return;
    event_check(line, 0, nullptr);
    runtime_flags.retry_flag.store(0, std::memory_order_relaxed);
}

// A conditional's frame: the then-part is entered when the condition holds or
// an error is pending after evaluating it (the event check reports it first);
// a retry evaluates the condition again.
template <typename Condition>
[[gnu::always_inline]] inline bool condition_frame(uint32_t line, Condition&& condition) {
    for (;;) {
        const bool holds = condition();
        if (!holds && !error_pending()) return false;
        if (!statement_again(line)) return true;
    }
}

#define STATEMENT(line) for (bool statement_again_ = true; statement_again_; statement_again_ = statement_again(line))
#define LABEL(line)                         \
    label_##line : __attribute__((unused)); \
    label_frame(line)
#define IF_HOLDS(line, ...) condition_frame(line, [&]() -> bool { return (__VA_ARGS__); })
#define LOOP_TOP(line)              \
    while (statement_again(line)) { \
    }
#define UNTIL_HOLDS(line, ...) condition_frame(line, [&]() -> bool { return (__VA_ARGS__); })

// ---- the variable store --------------------------------------------------------

struct VariableStore {
    char* block_start = nullptr;
    char* next_free = nullptr;
    char* block_end = nullptr;
    uint32_t block_size = 0;
};

// Allocates the first 1 MB block (start-up).
void variable_store_init();
VariableStore& variable_store();
