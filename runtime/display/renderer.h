// The renderer: the window's display callback draws the newest frame, keeps
// the window at the frame's size and switches to and from full screen.
#pragma once

#include "runtime/core/display_words.h"
#include "viewport.h"

#include <atomic>
#include <cstdint>

// Window callbacks (window thread).
void frame_render();
void window_reshaped(int width, int height);
// Set when part of the window was uncovered: the frame must be drawn again.
extern std::atomic<uint32_t> window_exposed;
// Window thread: asks the window library to run the display callback soon.
void window_redisplay();

// Window thread, before the window is made: the size it opens at. 640 x 400
// unless the person's settings scale the window; then the size they give the
// first frame (waiting a moment for one) on the monitor the window opens on.
void renderer_initial_window_size(int32_t& width, int32_t& height);
// The renderer's state from zero (window 640 x 400, nothing shown).
void renderer_reset();
// The mapping of the frame being drawn, as the last render computed it.
const ViewportMapping& renderer_viewport();

// Steps of a render that need no GL, for tests.
// The slot shown now (the highest index, if several), -1 none.
int32_t frame_render_shown();
// Makes the newest ready frame the shown one (older ready and shown slots go
// back to free); returns the slot to draw and, in displayed, the slot that was
// shown before (-1 none). -1 when there is nothing to draw.
int32_t frame_render_select(int32_t& displayed);
// Whether a render must draw for that choice.
bool frame_render_due(int32_t chosen, int32_t displayed);

// Whether shown frames are uploaded into the texture already made (true) or
// into a new texture per frame (false).
void renderer_set_update_in_place(bool on);
uint64_t renderer_swap_count();  // buffer swaps so far
