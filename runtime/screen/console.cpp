// Text output on the destination image.
#include "console.h"

#include "image.h"

namespace {

struct ConsoleState {
    bool keybar_on = false;
    bool keybar_drawn = false;
    bool keybar_redraw = false;
    bool raw_output = false;
};

ConsoleState console;

}  // namespace

void console_init() { console = ConsoleState{}; }
void keybar_request_redraw() { console.keybar_redraw = true; }
void keybar_set(bool on) { console.keybar_on = on; }
void raw_output_set(bool on) { console.raw_output = on; }
bool raw_output() { return console.raw_output; }
void keybar_refresh() { console.keybar_redraw = false; }
