// Line input on a console image: characters come from standard input, not
// from the keyboard ring, and nothing is echoed (the terminal does that).
#include "line_input.h"

#include "runtime/platform/platform.h"

namespace {
bool after_carriage_return = false;
}  // namespace

int32_t console_key_read() {
    for (;;) {
        const int32_t c = platform_stdin_byte(10);
        if (c < 0) return -1;
        // A line feed ends the line like Enter; one that follows a carriage
        // return belongs to the same line end, so it must not end the next
        // input as an empty line.
        const bool pair = c == '\n' && after_carriage_return;
        after_carriage_return = c == '\r';
        if (pair) continue;
        return c == '\n' ? 13 : c;
    }
}
