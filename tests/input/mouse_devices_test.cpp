// The mouse queue and the keyboard and mouse devices' state histories.
#include "input_fixture.h"
#include "runtime/input/devices.h"
#include "runtime/input/mouse.h"

namespace {

using MouseDevices = InputTest;

// The newest n events, oldest first.
std::vector<MouseEvent> newest_events(int n) {
    const MouseQueue* q = mouse_queue_fed();
    std::vector<MouseEvent> events;
    // Counts back from newest_index and masks so the index wraps: with newest at 0 and n at 2, the
    // slots read are 65535 and then 0.
    for (int i = n - 1; i >= 0; --i) events.push_back(q->events[(q->newest_index - i) & mouse_queue_last_index]);
    return events;
}

const DeviceRecord& mouse() { return *device_record(device_mouse); }
const DeviceRecord& keyboard_device() { return *device_record(device_keyboard); }

// State i of a device counted from the newest (0).
const uint8_t* state_back(const DeviceRecord& d, uint32_t i) {
    // States are stored contiguously, oldest first, state_size bytes each; with history_used 4 and
    // i 1, the offset is 2 * state_size.
    return d.states + size_t(d.history_used - 1 - i) * d.state_size;
}

TEST_F(MouseDevices, DevicesStartWithTwoZeroStates) {
    EXPECT_EQ(device_count(), 2);
    // Only two devices exist, so index 3 finds none.
    EXPECT_EQ(device_record(3), nullptr);
    const DeviceRecord& k = keyboard_device();
    EXPECT_EQ(k.device_type, 2u);
    EXPECT_STREQ(k.description, "[KEYBOARD][BUTTON]");
    EXPECT_STREQ(k.name, "Keyboard");
    EXPECT_EQ(k.button_count, 512u);
    EXPECT_EQ(k.state_size, 520u);
    const DeviceRecord& m = mouse();
    EXPECT_EQ(m.device_type, 3u);
    EXPECT_STREQ(m.description, "[MOUSE][BUTTON][AXIS][WHEEL]");
    EXPECT_EQ(m.state_size, 32u);
    EXPECT_EQ(m.history_used, 2u);
    EXPECT_EQ(m.history_capacity, 2u);
    EXPECT_EQ(m.connected, 1u);
    EXPECT_EQ(m.enabled, 1u);
    // Both queue pointers start out as the same queue.
    EXPECT_EQ(mouse_queue_fed(), mouse_queue_read());
    EXPECT_EQ(mouse_queue_fed()->last_index, 65535);
}

TEST_F(MouseDevices, AClickAddsTwoEventsAndTwoMouseStates) {
    // The second argument 0 presses and 1 releases; button b sets bit 1 << b in the events.
    mouse_button(0, 0, 10, 20);
    mouse_button(0, 1, 10, 20);
    const std::vector<MouseEvent> e = newest_events(2);
    EXPECT_EQ(e[0].buttons, 1u);
    EXPECT_EQ(e[1].buttons, 0u);
    for (const MouseEvent& ev : e) {
        EXPECT_EQ(ev.x, 10);
        EXPECT_EQ(ev.y, 20);
        EXPECT_EQ(ev.move_x, 0);
    }
    EXPECT_EQ(mouse_queue_fed()->newest_index, 2);
    const DeviceRecord& m = mouse();
    ASSERT_EQ(m.history_used, 4u);
    EXPECT_EQ(device_state_button(m, state_back(m, 1), 0), 1);
    EXPECT_EQ(device_state_button(m, state_back(m, 0), 0), 0);
    // Sequence numbers count the committed states from 0.
    EXPECT_EQ(device_state_sequence(m, state_back(m, 1)), 0u);
    EXPECT_EQ(device_state_sequence(m, state_back(m, 0)), 1u);
}

TEST_F(MouseDevices, ButtonsAccumulateWhileHeld) {
    mouse_button(0, 0, 1, 1);
    mouse_button(2, 0, 2, 2);
    mouse_button(0, 1, 3, 3);
    const std::vector<MouseEvent> e = newest_events(3);
    EXPECT_EQ(e[0].buttons, 1u);
    // Pressing button 2 while button 0 is held gives 1 | 4 = 5; releasing button 0 leaves 4.
    EXPECT_EQ(e[1].buttons, 5u);
    EXPECT_EQ(e[2].buttons, 4u);
    const DeviceRecord& m = mouse();
    EXPECT_EQ(device_state_button(m, state_back(m, 0), 2), 1);
    EXPECT_EQ(device_state_button(m, state_back(m, 0), 0), 0);
}

TEST_F(MouseDevices, AWheelNotchTowardsTheUser) {
    // One notch adds two events and two states: -1 gives event bit 0x10 and wheel value +1, then
    // 0; +1 gives 0x08 and -1.
    mouse_wheel(0, -1, 5, 6);
    const std::vector<MouseEvent> e = newest_events(2);
    EXPECT_EQ(e[0].buttons, 0x10u);
    EXPECT_EQ(e[1].buttons, 0u);
    const DeviceRecord& m = mouse();
    ASSERT_EQ(m.history_used, 4u);
    EXPECT_EQ(device_state_wheel(m, state_back(m, 1), 2), 1.0f);
    EXPECT_EQ(device_state_wheel(m, state_back(m, 0), 2), 0.0f);
    mouse_wheel(0, 1, 5, 6);
    EXPECT_EQ(newest_events(2)[0].buttons, 0x08u);
    EXPECT_EQ(device_state_wheel(m, state_back(m, 1), 2), -1.0f);
    mouse_wheel(0, 0, 5, 6);
    EXPECT_EQ(mouse_queue_fed()->newest_index, 4) << "no direction, no event";
}

TEST_F(MouseDevices, MotionAddsTwoEventsAndScalesTheAxesToTheScreen) {
    // The width is in the high 16 bits and the height in the low 16 bits, so 640 by 350.
    produced_frame_size.store(640u << 16 | 350u);
    mouse_button(0, 0, 0, 0);
    mouse_motion(639, 0);
    mouse_passive_motion(-5, 349);
    const std::vector<MouseEvent> e = newest_events(4);
    EXPECT_EQ(e[0].x, 639);
    EXPECT_EQ(e[1].x, 639);
    EXPECT_EQ(e[0].buttons, 1u) << "the held button stays in the events";
    EXPECT_EQ(e[3].x, -5);
    EXPECT_EQ(e[3].y, 349);
    const DeviceRecord& m = mouse();
    // Axes map pixels onto -1..1: x 639 gives 1 and y 0 gives -1, while x -5 is clamped to -1.
    EXPECT_EQ(device_state_axis(m, state_back(m, 1), 0), 1.0f);
    EXPECT_EQ(device_state_axis(m, state_back(m, 1), 1), -1.0f);
    EXPECT_EQ(device_state_axis(m, state_back(m, 0), 0), -1.0f) << "clamped to the screen";
    EXPECT_EQ(device_state_axis(m, state_back(m, 0), 1), 1.0f);
    mouse_motion(319, 174);
    // x 319 gives 319 * 2 / 639 - 1 = -1/639, about -0.00156.
    EXPECT_NEAR(device_state_axis(m, state_back(m, 0), 0), -0.00156f, 1e-4);
}

TEST_F(MouseDevices, RawMovementAddsAMovingAndAStillEvent) {
    mouse_button(1, 0, 30, 40);
    // One button event and two movement events make newest 3, and the zero movement adds nothing;
    // every event keeps position 30, 40 and button bits 2.
    mouse_raw_motion(3, -4);
    mouse_raw_motion(0, 0);
    const std::vector<MouseEvent> e = newest_events(2);
    EXPECT_EQ(mouse_queue_fed()->newest_index, 3);
    EXPECT_EQ(e[0].move_x, 3);
    EXPECT_EQ(e[0].move_y, -4);
    EXPECT_EQ(e[1].move_x, 0);
    for (const MouseEvent& ev : e) {
        EXPECT_EQ(ev.x, 30);
        EXPECT_EQ(ev.buttons, 2u);
    }
}

TEST_F(MouseDevices, TheQueueWrapsAndForgetsItsOldest) {
    // Each motion adds two events, so 32768 motions are 65536 events; the index wraps to 0 with
    // the oldest at 1, and one more motion moves them to 2 and 3.
    for (int i = 0; i < 32768; ++i) mouse_motion(i & 255, 0);
    const MouseQueue* q = mouse_queue_fed();
    EXPECT_EQ(q->newest_index, 0);
    EXPECT_EQ(q->oldest_index, 1u);
    mouse_motion(7, 0);
    EXPECT_EQ(q->newest_index, 2);
    EXPECT_EQ(q->oldest_index, 3u);
    EXPECT_EQ(q->events[2].x, 7);
}

TEST_F(MouseDevices, AHeldKeyCommitsOneKeyboardState) {
    const DeviceRecord& k = keyboard_device();
    // Repeated presses commit only one state (2 to 3), and repeated releases likewise (3 to 4).
    for (int i = 0; i < 5; ++i) keyboard_device_scan_code(0x11E, true);  // auto-repeat
    EXPECT_EQ(k.history_used, 3u);
    EXPECT_EQ(device_state_button(k, state_back(k, 0), 0x11E), 1);
    keyboard_device_scan_code(0x11E, false);
    keyboard_device_scan_code(0x11E, false);
    EXPECT_EQ(k.history_used, 4u);
    EXPECT_EQ(device_state_button(k, state_back(k, 0), 0x11E), 0);
    keyboard_device_scan_code(0x21E, true);  // only the low nine bits name the button
    EXPECT_EQ(device_state_button(k, state_back(k, 0), 0x01E), 1);
    EXPECT_EQ(keyboard_last_scan_code(), 0x01Eu);
}

TEST_F(MouseDevices, HistoriesGrowTo1024StatesThenSlide) {
    const DeviceRecord& m = mouse();
    // Call i commits state i; 1099 is odd, so the newest state is a release and the one before it
    // a press.
    for (int i = 0; i < 1100; ++i) mouse_button(0, i % 2, 0, 0);
    EXPECT_EQ(m.history_capacity, device_history_limit);
    EXPECT_EQ(m.history_used, device_history_limit);
    EXPECT_EQ(device_state_sequence(m, state_back(m, 0)), 1099u);
    EXPECT_EQ(device_state_sequence(m, state_back(m, 1023)), 1099u - 1023u);
    EXPECT_EQ(device_state_button(m, state_back(m, 0), 0), 0);
    EXPECT_EQ(device_state_button(m, state_back(m, 1), 0), 1);
}

TEST_F(MouseDevices, OtherButtonsChangeNoDevice) {
    mouse_button(5, 0, 0, 0);   // a sixth button
    mouse_button(40, 0, 0, 0);  // past the event's bits
    // Button 5 sets bit 0x20, and button 40 leaves the bits unchanged; neither commits a mouse
    // state.
    EXPECT_EQ(newest_events(2)[0].buttons, 0x20u);
    EXPECT_EQ(newest_events(2)[1].buttons, 0x20u);
    EXPECT_EQ(mouse().history_used, 2u);
}

}  // namespace
