// The screen subsystem's state, shared by the files of this folder only;
// everything else goes through image.h and the other area headers.
#pragma once

#include "image.h"

#include <atomic>
#include <cstdint>

constexpr uint32_t image_table_max_chunks = 4096;  // up to 16 M images

struct ScreenState {
    // Image table: fixed chunks of records that never move.
    ImageRecord* chunks[image_table_max_chunks] = {};
    uint32_t count = 0;
    uint32_t capacity = 0;
    int32_t* free_stack = nullptr;
    int32_t free_top = -1;
    uint32_t free_capacity = 0;

    // Pages of the current screen: image numbers, 0 = not made yet.
    int32_t* page_table = nullptr;
    uint32_t page_count = 0;

    int32_t destination = 0;
    int32_t source = 0;
    std::atomic<int32_t> display{0};
    ImageRecord* destination_record = nullptr;
    ImageRecord* source_record = nullptr;
    std::atomic<ImageRecord*> display_record{nullptr};

    int32_t last_active_page = 0;
    bool first_screen = false;
    bool screen_is_image = false;
    PendingTextSize pending_text_size;
};

ScreenState& screen_state();

// Selections by image number (the number must be in use).
void select_destination(int32_t number);
void select_source(int32_t number);
void select_display(int32_t number);

// Viewport, graphics cursor, coordinate mode, window transform, draw angle
// and scale: what a graphics page takes over from the page active before it.
void graphics_state_copy(const ImageRecord& from, ImageRecord& to);
