// The display's shared words. Layers below the display tell it what they want
// (a full-screen switch, a frame made even when nothing changed, frames on or
// off) and read what it made (the frame size the mouse scales by) through
// these, so that none of them includes the display; the display and the main
// loop read and write the same words. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

// Full screen: the state the renderer is in, the state asked for, and
// whether the smooth (aspect-kept) variant is chosen.
extern std::atomic<int32_t> fullscreen_mode;     // 0 windowed, 1 stretched, 2 aspect kept
extern std::atomic<int32_t> fullscreen_request;  // the mode asked for; -1 none
extern std::atomic<int32_t> fullscreen_smooth;
// Set by the full-screen toggle key; the next indexed or direct frame is made
// even when nothing changed.
extern std::atomic<int32_t> force_frame;
// The size of the screen image behind the newest completed frame, width in
// the high 16 bits and height in the low; 0 before the first frame. The mouse
// scales its axes by it.
extern std::atomic<uint32_t> produced_frame_size;
// Whether the main loop has frames produced: 1 continuous, -1 one more
// frame, 0 none.
extern std::atomic<int32_t> auto_display;
// Main-loop cycles on which a frame was due; bit 3 is the blink phase.
extern std::atomic<uint32_t> frame_tick;
