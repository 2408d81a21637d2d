// The device table and the keyboard device's scan codes.
#include "devices.h"

#include "held_keys.h"
#include "window_input.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Records are indexed by device number itself, so slot 0 stays empty and count is the highest
// number set up (2 after devices_init); next_sequence is one counter for every device, so sequence
// numbers can order states across the keyboard and the mouse.
struct DeviceTable {
    DeviceRecord records[device_table_size];  // index 0 unused
    int32_t count;
    uint64_t next_sequence;  // numbers new states across all devices
};

DeviceTable table{};
// Written before input_lock is taken and read without it, hence atomic; the relaxed order gives no
// ordering against the device states.
std::atomic<uint32_t> last_scan_code{0};

// A state's layout: axes from byte 0, then wheels, then one byte per button; for the mouse (2
// axes, 3 wheels) wheels start at 8 and buttons at 20.
uint32_t wheel_offset(const DeviceRecord& d) { return d.axis_count * 4; }
uint32_t button_offset(const DeviceRecord& d) { return (d.axis_count + d.wheel_count) * 4; }

void device_setup(DeviceRecord& d, uint32_t type, const char* description, const char* name, uint32_t buttons,
                  uint32_t axes, uint32_t wheels) {
    // Frees any earlier history first, so a repeated devices_init does not leak it.
    free(d.states);
    d = DeviceRecord{};
    d.device_type = type;
    d.description = description;
    d.name = name;
    d.button_count = buttons;
    d.axis_count = axes;
    d.wheel_count = wheels;
    // Rounding up to a multiple of 8 always leaves at least 8 bytes after the buttons for the
    // sequence number: keyboard 0 + 512 + 15 = 527, rounded down to 520; mouse 20 + 3 + 15 = 38,
    // rounded down to 32.
    d.state_size = ((axes + wheels) * 4 + buttons + 15) & ~7u;
    d.states = static_cast<uint8_t*>(calloc(2, d.state_size));
    // Without its states the device stays unconnected and nothing records.
    if (!d.states) return;
    // Two zeroed states count as used, so device_state_new always has a newest state to copy; the
    // first new state doubles the history to 4.
    d.history_capacity = d.history_used = 2;
    d.connected = d.enabled = 1;
}

// Makes room for one more state: doubles the history up to its limit, and
// past it (or when the memory cannot be had) drops the oldest state.
void history_make_room(DeviceRecord& d) {
    if (d.history_used < d.history_capacity) return;
    if (d.history_capacity < device_history_limit) {
        const uint32_t capacity = d.history_capacity * 2;
        auto* grown = static_cast<uint8_t*>(calloc(capacity, d.state_size));
        if (grown) {
            memcpy(grown, d.states, size_t(d.history_used) * d.state_size);
            free(d.states);
            d.states = grown;
            d.history_capacity = capacity;
            return;
        }
    }
    // Slides states 1 to history_used - 1 down one slot, leaving the top slot free for the caller.
    memmove(d.states, d.states + d.state_size, size_t(d.history_used - 1) * d.state_size);
    --d.history_used;
}

// Sets one button of a device when it differs from the newest state.
void device_button_change(DeviceRecord& d, uint32_t button, uint8_t value) {
    // Out-of-range buttons and unchanged values add no state, so the history holds only changes.
    if (button >= d.button_count || device_state_button(d, device_state_newest(d), button) == value) return;
    device_state_set_button(d, device_state_new(d), button, value);
    device_state_commit(d);
}

}  // namespace

DeviceRecord* device_record(int32_t number) {
    // Also null for a device whose states could not be allocated.
    if (number < 1 || number > table.count) return nullptr;
    DeviceRecord& d = table.records[number];
    return d.connected ? &d : nullptr;
}

int32_t device_count() { return table.count; }

void devices_init() {
    input_lock.lock();
    // 512 buttons because scan codes are cut to 9 bits before use as button numbers.
    device_setup(table.records[device_keyboard], 2, "[KEYBOARD][BUTTON]", "Keyboard", 512, 0, 0);
    device_setup(table.records[device_mouse], 3, "[MOUSE][BUTTON][AXIS][WHEEL]", "Mouse", 3, 2, 3);
    table.count = 2;
    table.next_sequence = 0;
    last_scan_code.store(0, std::memory_order_relaxed);
    input_lock.unlock();
}

float device_state_axis(const DeviceRecord&, const uint8_t* state, uint32_t axis) {
    float value = 0;
    memcpy(&value, state + axis * 4, 4);
    return value;
}

float device_state_wheel(const DeviceRecord& d, const uint8_t* state, uint32_t wheel) {
    float value = 0;
    memcpy(&value, state + wheel_offset(d) + wheel * 4, 4);
    return value;
}

uint8_t device_state_button(const DeviceRecord& d, const uint8_t* state, uint32_t button) {
    return state[button_offset(d) + button];
}

uint64_t device_state_sequence(const DeviceRecord& d, const uint8_t* state) {
    uint64_t value = 0;
    memcpy(&value, state + d.state_size - 8, 8);
    return value;
}

const uint8_t* device_state_newest(const DeviceRecord& d) {
    return d.states + size_t(d.history_used - 1) * d.state_size;
}

uint8_t* device_state_new(DeviceRecord& d) {
    history_make_room(d);
    // The new state goes in the slot just past the newest, uncounted until device_state_commit;
    // copying the newest carries over the parts the caller leaves alone.
    uint8_t* state = d.states + size_t(d.history_used) * d.state_size;
    memcpy(state, state - d.state_size, d.state_size);
    // The counter advances even if the state is never committed; the next device_state_new then
    // reuses the slot.
    const uint64_t sequence = table.next_sequence++;
    memcpy(state + d.state_size - 8, &sequence, 8);
    return state;
}

void device_state_commit(DeviceRecord& d) { ++d.history_used; }

void device_state_set_axis(const DeviceRecord&, uint8_t* state, uint32_t axis, float value) {
    memcpy(state + axis * 4, &value, 4);
}

void device_state_set_wheel(const DeviceRecord& d, uint8_t* state, uint32_t wheel, float value) {
    memcpy(state + wheel_offset(d) + wheel * 4, &value, 4);
}

void device_state_set_button(const DeviceRecord& d, uint8_t* state, uint32_t button, uint8_t value) {
    state[button_offset(d) + button] = value;
}

uint32_t keyboard_last_scan_code() { return last_scan_code.load(std::memory_order_relaxed); }

void keyboard_device_scan_code(uint32_t scan_code, bool down) {
    // Keeps bit 8, the extended flag, so every code is a button below 512.
    scan_code &= 0x1FF;
    if (down) last_scan_code.store(scan_code, std::memory_order_relaxed);
    input_lock.lock();
    if (DeviceRecord* keyboard = device_record(device_keyboard))
        device_button_change(*keyboard, scan_code, down ? 1 : 0);
    input_lock.unlock();
}
