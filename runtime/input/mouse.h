// The mouse input queue: a ring of 65536 mouse events (position, buttons,
// relative movement) that window events feed and programs read, and the
// mouse device's states that follow the same events.
#pragma once

#include <cstdint>

struct MouseEvent {
    int16_t x;  // window pixels
    int16_t y;
    uint32_t buttons;  // bit 0 left, 1 middle, 2 right, 3 wheel up, 4 wheel down, ...
    int16_t move_x;    // relative movement
    int16_t move_y;
};

struct MouseQueue {
    MouseEvent* events;
    int32_t last_index;  // 65535: the ring holds 65536 events
    uint32_t oldest_index;
    int32_t newest_index;
};

constexpr int32_t mouse_queue_last_index = 65535;

// Start-up: the list of mouse input queues, then the queue window events
// feed and the program reads.
void mouse_lists_create();
void mouse_queue_default_create();

// The queue window events feed and the one the program reads (the same
// queue, made at start-up).
MouseQueue* mouse_queue_fed();
MouseQueue* mouse_queue_read();

// Button numbers from 1: 1 left, 2 middle, 3 right, 4 wheel away from the
// user, 5 wheel towards the user. Positions in window pixels.
void mouse_press(int32_t button, int32_t x, int32_t y);
void mouse_release(int32_t button, int32_t x, int32_t y);
void mouse_move(int32_t x, int32_t y);

// The window library's mouse callbacks (window thread): its button numbers
// and states, and the wheel as a direction.
void mouse_button(int button, int state, int x, int y);
void mouse_motion(int x, int y);
void mouse_passive_motion(int x, int y);
void mouse_wheel(int wheel, int direction, int x, int y);
