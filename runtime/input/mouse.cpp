// The mouse queue and the mouse device's states. Window callbacks arrive on
// the window thread, raw movement on a thread of the platform's own; both
// write under input_lock.
#include "mouse.h"

#include "devices.h"
#include "held_keys.h"
#include "runtime/core/display_words.h"
#include "runtime/core/handle_list.h"
#include "window_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

HandleList* queue_list = nullptr;
int32_t fed_handle = 0;
int32_t read_handle = 0;

int16_t to_int16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

const MouseEvent* newest_event(const MouseQueue& q) { return &q.events[q.newest_index]; }

void append(MouseQueue& q, const MouseEvent& e) {
    int32_t next = q.newest_index + 1;
    if (next > q.last_index) next = 0;
    // The ring wrapped onto its oldest event: that one is gone now.
    if (uint32_t(next) == q.oldest_index)
        q.oldest_index = q.oldest_index == uint32_t(q.last_index) ? 0 : q.oldest_index + 1;
    q.events[next] = e;
    q.newest_index = next;
}

// Appends an event at (x, y) with the newest event's buttons changed by
// `change` and the movement given; false when there is no queue to feed.
template <typename Change>
bool append_event(int32_t x, int32_t y, int32_t move_x, int32_t move_y, Change change) {
    MouseQueue* q = mouse_queue_fed();
    if (!q || !q->events) return false;
    append(*q,
           MouseEvent{to_int16(x), to_int16(y), change(newest_event(*q)->buttons), to_int16(move_x), to_int16(move_y)});
    return true;
}

uint32_t button_bit(int32_t button) { return button >= 1 && button <= 32 ? 1u << (button - 1) : 0u; }

void mouse_device_button(int32_t button, uint8_t value) {
    DeviceRecord* mouse = device_record(device_mouse);
    if (!mouse || button < 1 || button > 3) return;
    device_state_set_button(*mouse, device_state_new(*mouse), uint32_t(button - 1), value);
    device_state_commit(*mouse);
}

// A wheel notch: wheel 2 swings to the value and back to rest.
void mouse_device_wheel(float value) {
    DeviceRecord* mouse = device_record(device_mouse);
    if (!mouse) return;
    for (float v : {value, 0.0f}) {
        device_state_set_wheel(*mouse, device_state_new(*mouse), 2, v);
        device_state_commit(*mouse);
    }
}

// A window position as an axis from -1 to +1 across the screen image.
float axis_of(int32_t position, int32_t screen_size) {
    const int32_t last = screen_size - 1;
    return float(std::clamp(position, 0, last)) / float(last) * 2.0f - 1.0f;
}

void mouse_press_locked(int32_t button, int32_t x, int32_t y) {
    const uint32_t bit = button_bit(button);
    append_event(x, y, 0, 0, [bit](uint32_t b) { return b | bit; });
    if (button == 4) {
        mouse_device_wheel(-1.0f);
    } else if (button == 5) {
        mouse_device_wheel(1.0f);
    } else {
        mouse_device_button(button, 1);
    }
}

void mouse_release_locked(int32_t button, int32_t x, int32_t y) {
    const uint32_t bit = button_bit(button);
    append_event(x, y, 0, 0, [bit](uint32_t b) { return b & ~bit; });
    mouse_device_button(button, 0);
}

}  // namespace

void mouse_lists_create() {
    if (!queue_list) queue_list = handle_list_new(sizeof(MouseQueue), false);
}

void mouse_queue_default_create() {
    input_lock.lock();
    MouseQueue* q = mouse_queue_fed();
    if (!q && queue_list) {
        fed_handle = read_handle = handle_list_add(queue_list);
        q = mouse_queue_fed();
    }
    if (q) {
        // Built again from zero: the events of an earlier run are cleared.
        if (!q->events)
            q->events = static_cast<MouseEvent*>(calloc(size_t(mouse_queue_last_index) + 1, sizeof(MouseEvent)));
        else
            memset(q->events, 0, (size_t(mouse_queue_last_index) + 1) * sizeof(MouseEvent));
        q->last_index = mouse_queue_last_index;
        q->oldest_index = 0;
        q->newest_index = 0;
    }
    input_lock.unlock();
}

MouseQueue* mouse_queue_fed() {
    return queue_list ? static_cast<MouseQueue*>(handle_list_get(queue_list, fed_handle)) : nullptr;
}

MouseQueue* mouse_queue_read() {
    return queue_list ? static_cast<MouseQueue*>(handle_list_get(queue_list, read_handle)) : nullptr;
}

void mouse_press(int32_t button, int32_t x, int32_t y) {
    input_lock.lock();
    mouse_press_locked(button, x, y);
    input_lock.unlock();
}

void mouse_release(int32_t button, int32_t x, int32_t y) {
    input_lock.lock();
    mouse_release_locked(button, x, y);
    input_lock.unlock();
}

void mouse_move(int32_t x, int32_t y) {
    input_lock.lock();
    for (int i = 0; i < 2; ++i) append_event(x, y, 0, 0, [](uint32_t b) { return b; });
    if (DeviceRecord* mouse = device_record(device_mouse)) {
        uint8_t* state = device_state_new(*mouse);
        const uint32_t size = produced_frame_size.load(std::memory_order_relaxed);
        const int32_t width = int32_t(size >> 16), height = int32_t(size & 0xFFFF);
        // Before the first frame there is no screen to measure against: the
        // axes keep their values.
        if (width > 1 && height > 1) {
            device_state_set_axis(*mouse, state, 0, axis_of(x, width));
            device_state_set_axis(*mouse, state, 1, axis_of(y, height));
        }
        device_state_commit(*mouse);
    }
    input_lock.unlock();
}

void mouse_raw_motion(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    input_lock.lock();
    MouseQueue* q = mouse_queue_fed();
    if (q && q->events) {
        const MouseEvent at = *newest_event(*q);
        append(*q, MouseEvent{at.x, at.y, at.buttons, to_int16(dx), to_int16(dy)});
        append(*q, MouseEvent{at.x, at.y, at.buttons, 0, 0});
    }
    input_lock.unlock();
}

// Window callbacks.
void mouse_button(int button, int state, int x, int y) {
    if (state == 0)
        mouse_press(button + 1, x, y);
    else
        mouse_release(button + 1, x, y);
}

void mouse_motion(int x, int y) { mouse_move(x, y); }
void mouse_passive_motion(int x, int y) { mouse_move(x, y); }

void mouse_wheel(int, int direction, int x, int y) {
    if (direction == 0) return;
    const int32_t button = direction > 0 ? 4 : 5;
    mouse_press(button, x, y);
    mouse_release(button, x, y);
}
