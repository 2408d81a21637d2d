// Shows every event that reaches the mouse queue as "x,y buttons dx,dy", one
// line each on standard output, so a test can see what a click put there.
#include "runtime/core/program.h"
#include "runtime/files/files.h"
#include "runtime/input/mouse.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"

#include <cstdio>

// Only the program thread touches it.
static int32_t shown_index;

void program_main(int) {
    program_prologue();
    chain_check();
    LABEL(10);
    STATEMENT(20) {
        const MouseQueue* q = mouse_queue_read();
        const int32_t newest = q ? __atomic_load_n(&q->newest_index, __ATOMIC_ACQUIRE) : 0;
        while (q && shown_index != newest) {
            shown_index = shown_index == q->last_index ? 0 : shown_index + 1;
            const MouseEvent& e = q->events[shown_index];
            printf("%d,%d %u %d,%d\n", e.x, e.y, e.buttons, e.move_x, e.move_y);
        }
        fflush(stdout);
    }
    STATEMENT(30) { platform_sleep_ms(2); }
    goto label_10;
}
