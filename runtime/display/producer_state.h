// The frame producer's private state, shared by the producer's files only.
#pragma once

#include "frames.h"
#include "runtime/screen/image.h"

#include <cstdint>

struct ProducerState {
    // Copies of the last completed frame's source, to see what changed.
    uint16_t* text_cells = nullptr;  // TextCellCopy
    uint64_t text_cells_bytes = 1;   // never matches a real screen at first
    uint8_t* pixel_copy = nullptr;   // PixelCopy
    uint64_t pixel_copy_bytes = 1;
    uint32_t palette_copy[256] = {};  // PaletteCopy
    // The indexed copies were last found equal to the screen (or made from
    // it) while the program thread slept in a wait, at this count of its
    // sleeps (runtime_flags.program_sleeps).
    bool looked_while_waiting = false;
    uint32_t looked_at_sleeps = 0;
    // The text frame's cursor cell and blink phases last drawn.
    int32_t cursor_column = -1;
    int32_t cursor_row = -1;
    bool char_blink_phase = false;
    bool cursor_blink_phase = false;
    // The blink bit of the attribute (on for the whole life of this system).
    bool blink_attribute_mode = true;
    // The screen's cells as read at the start of a text pass.
    uint16_t* cell_snapshot = nullptr;
    uint64_t cell_snapshot_bytes = 0;
};

ProducerState& producer_state();

// Makes the slot's buffer at least width x height pixels; false when it
// cannot be had (the pass then skips).
bool frame_make_room(SoftwareFrame& slot, int32_t width, int32_t height);
// The text path on a snapshot of the display record; true when the slot was
// filled, false to skip.
bool frame_text_path(SoftwareFrame& slot, const ImageRecord& screen);
