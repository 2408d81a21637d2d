// The queue of hardware drawing commands. Any one thread queues; the renderer
// replays them on the window thread for the frame they were queued for and
// releases them once it has passed them for good, so the list takes both
// locks. Commands form a chain by handle; a command is linked only after it
// is complete, so the renderer never sees half of one.
#include "frames.h"
#include "hardware.h"
#include "runtime/core/error.h"
#include "runtime/core/handle_list.h"

namespace {

struct CommandQueue {
    int32_t head = 0;      // first command ever queued; 0 none yet
    int32_t tail = 0;      // last queued (queueing thread only)
    int32_t position = 0;  // last command replayed for an earlier frame
};

CommandQueue queue;

HardwareCommand* command(int32_t handle) {
    if (handle <= 0 || !hardware_command_list()) return nullptr;
    return static_cast<HardwareCommand*>(handle_list_get(hardware_command_list(), handle));
}

int32_t link_load(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
void link_store(int32_t& word, int32_t value) { __atomic_store_n(&word, value, __ATOMIC_RELEASE); }

int32_t enqueue(const HardwareCommand& made) {
    const int32_t handle = handle_list_add(hardware_command_list());
    HardwareCommand* c = command(handle);
    if (!c) return 0;
    *c = made;
    c->frame_number = next_frame_number.load();
    c->next = 0;
    if (HardwareCommand* last = command(queue.tail))
        link_store(last->next, handle);
    else
        link_store(queue.head, handle);
    queue.tail = handle;
    return handle;
}

// Runs one command; to_window says whether a draw on a layer goes to the window.
void run(const HardwareCommand& c, bool to_window) {
    if (c.cancelled) return;
    if (c.kind == command_free) {
        free_hardware_img(c.source);
    } else if (c.kind == command_draw) {
        if (c.destination > 0 || to_window)
            draw_hardware_img(c.dst_x0, c.dst_y0, c.dst_x1, c.dst_y1, c.source, c.destination > 0 ? c.destination : 0,
                              c.src_x0, c.src_y0, c.src_x1, c.src_y1, c.blend != 0, c.smooth != 0);
    }
}

}  // namespace

int32_t hardware_queue_draw(int32_t image, int32_t destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1,
                            int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, bool blend, bool smooth) {
    HardwareCommand c;
    c.kind = command_draw;
    c.source = image;
    c.destination = destination;
    c.dst_x0 = dx0, c.dst_y0 = dy0, c.dst_x1 = dx1, c.dst_y1 = dy1;
    c.src_x0 = sx0, c.src_y0 = sy0, c.src_x1 = sx1, c.src_y1 = sy1;
    c.blend = blend, c.smooth = smooth;
    return enqueue(c);
}

int32_t hardware_queue_free(int32_t image) {
    HardwareCommand c;
    c.kind = command_free;
    c.source = image;
    return enqueue(c);
}

void hardware_commands_queue_reset() { queue = CommandQueue{}; }

namespace {

// The replay has passed command `to` for good: every command before it is
// done and no render looks at it again. The command at the position itself
// stays, since its link leads on to what comes next; its predecessor is
// released. A released command was already linked on, so the queueing
// thread, which touches only its last command, never sees one go.
void position_advance(int32_t to) {
    const int32_t passed = queue.position;
    queue.position = to;
    if (passed && passed != to) handle_list_free(hardware_command_list(), passed);
}

}  // namespace

bool hardware_commands_ever_queued() { return link_load(queue.head) != 0; }

bool hardware_commands_waiting() {
    int32_t h = link_load(queue.head);
    if (queue.position) {
        const HardwareCommand* last = command(queue.position);
        h = last ? link_load(last->next) : 0;
    }
    // The shown frame's own commands stay after the position until a later
    // frame is shown; once run they wait no more.
    for (const HardwareCommand* c = command(h); c; c = command(link_load(c->next)))
        if (!c->done) return true;
    return false;
}

void hardware_commands_replay(uint64_t chosen, int32_t layer, bool first) {
    int32_t from;
    if (queue.position) {
        const HardwareCommand* last = command(queue.position);
        if (!last) {
            alert_text("Rendering: Last HGC is NULL!");
            return;
        }
        from = link_load(last->next);
    } else {
        from = link_load(queue.head);
    }
    // Older frames' commands: only their effect on images counts, once.
    if (first) {
        while (from) {
            HardwareCommand* c = command(from);
            if (!c) {
                alert_text("Renderer: Command does not exist.");
                return;
            }
            if (c->frame_number >= chosen) break;
            if (!c->done) run(*c, false);
            c->done = 1;
            const int32_t next = link_load(c->next);
            position_advance(from);
            from = next;
        }
    }
    // This frame's commands: images in the first pass, each layer in its pass.
    for (int32_t h = from; h;) {
        HardwareCommand* c = command(h);
        if (!c) {
            alert_text("Renderer: Command does not exist.");
            return;
        }
        if (c->frame_number != chosen) break;
        // Frees and drawing into images happen once; drawing on a layer is
        // repeated whenever this frame is drawn again (after a reshape).
        const bool image_effect = c->kind == command_free || c->destination > 0;
        if (image_effect) {
            if (first && !c->done) run(*c, false);
            if (first) c->done = 1;
        } else if (c->destination == layer) {
            run(*c, true);
            c->done = 1;
        }
        h = link_load(c->next);
    }
}
