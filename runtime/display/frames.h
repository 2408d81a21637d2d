// The frame slots and the frame producer: the main-loop thread turns the
// display image into 32-bit frames; the window thread draws them. The slots'
// state words are the only hand-over between the two.
#pragma once

#include "runtime/core/display_words.h"

#include <atomic>
#include <cstdint>

struct ImageRecord;

// Slot states.
constexpr int32_t frame_free = 1;
constexpr int32_t frame_filling = 2;  // the producer is writing it
constexpr int32_t frame_ready = 3;
constexpr int32_t frame_shown = 4;  // the renderer is using it

constexpr int frame_slot_count = 3;

// One 32-bit snapshot of the display image. Pixels are the palette's
// 0xAARRGGBB words, so in memory each is blue, green, red, alpha.
struct SoftwareFrame {
    std::atomic<int32_t> state{frame_free};
    std::atomic<uint64_t> number{0};  // order of reservation; newer is larger
    uint32_t* pixels = nullptr;       // written only while filling
    int32_t width = 0;
    int32_t height = 0;
    int32_t capacity = 0;  // bytes; only grows
};

extern SoftwareFrame frame_slots[frame_slot_count];
extern std::atomic<uint64_t> next_frame_number;
extern std::atomic<uint64_t> last_completed_number;
// Position of the software screen in the display order; 0 hides it.
extern std::atomic<int32_t> software_layer_position;

// Start-up: every slot free and empty, the producer's copies forgotten.
void frame_slots_reset();
// One producer pass (main-loop thread).
void frame_produce();

// Slot moves that other threads race for; true when the slot was in state
// `from` and is now in state `to`.
bool frame_slot_move(SoftwareFrame& slot, int32_t from, int32_t to);
// The newest slot in state ready or shown; null when there is none.
SoftwareFrame* frame_newest_ready_or_shown();

// Rows of the cursor block in a cell ch rows high for cursor start s and stop
// e: the first row and how many (count 0 draws nothing).
struct CursorRows {
    int32_t first = 0;
    int32_t count = 0;
};
CursorRows cursor_rows(int32_t start, int32_t stop, int32_t cell_height);

// Every read of the display image's storage (record, pixels, cells, palette)
// made while the program thread may be writing it. A frame may catch a
// half-finished update by design; keeping these reads here lets a race
// checker name them in one place. compare: returns whether the bytes differ;
// otherwise copies and returns true.
bool screen_shared_access(void* to, const void* from, uint64_t bytes, bool compare);

// Converts count palette indexes to 32-bit pixels through palette (256 words),
// with the fastest conversion this processor has.
void frame_convert_indexed(uint32_t* out, const uint8_t* in, uint64_t count, const uint32_t* palette);
// The conversions this processor can run, fastest first (tests compare them
// all): the name of the i-th and its function; null past the last.
using ConvertFunction = void (*)(uint32_t* out, const uint8_t* in, uint64_t count, const uint32_t* palette);
const char* frame_convert_variant(int i, ConvertFunction& function);
