// The device table: the keyboard (device 1) and the mouse (device 2) as
// devices with buttons, axes and wheels, each with a short history of
// states. Only the input subsystem writes it, under input_lock.
#pragma once

#include <cstdint>

struct DeviceRecord {
    uint32_t connected;    // 1 once set up
    uint32_t device_type;  // 2 keyboard, 3 mouse
    const char* description;
    uint32_t enabled;
    uint32_t button_count;
    uint32_t axis_count;
    uint32_t wheel_count;
    uint32_t history_capacity;
    uint32_t history_used;  // the newest committed state is at history_used - 1
    // Each state: the axes and wheels as 32-bit floats, one byte per button
    // (0 up, 1 down), and the state's 64-bit sequence number in its last 8
    // bytes.
    uint8_t* states;
    uint32_t state_size;
    const char* name;
};

constexpr int32_t device_table_size = 1001;
constexpr int32_t device_keyboard = 1;
constexpr int32_t device_mouse = 2;
// Histories grow to this many states, then the oldest is dropped.
constexpr uint32_t device_history_limit = 1024;

// Start-up: the keyboard and mouse device records.
void devices_init();
// Devices are numbered from 1; null past the device count.
DeviceRecord* device_record(int32_t number);
int32_t device_count();

// A state's parts (state points at state_size bytes of the device's).
float device_state_axis(const DeviceRecord& d, const uint8_t* state, uint32_t axis);
float device_state_wheel(const DeviceRecord& d, const uint8_t* state, uint32_t wheel);
uint8_t device_state_button(const DeviceRecord& d, const uint8_t* state, uint32_t button);
uint64_t device_state_sequence(const DeviceRecord& d, const uint8_t* state);
const uint8_t* device_state_newest(const DeviceRecord& d);

// Input lock held. A new state, a copy of the newest with the next sequence
// number, for the caller to change; device_state_commit makes it the newest.
uint8_t* device_state_new(DeviceRecord& d);
void device_state_commit(DeviceRecord& d);
void device_state_set_axis(const DeviceRecord& d, uint8_t* state, uint32_t axis, float value);
void device_state_set_wheel(const DeviceRecord& d, uint8_t* state, uint32_t wheel, float value);
void device_state_set_button(const DeviceRecord& d, uint8_t* state, uint32_t button, uint8_t value);

// The scan code of the newest key-down event (PC set 1 with bit 8 for the
// extended prefix); 0 before the first.
uint32_t keyboard_last_scan_code();
