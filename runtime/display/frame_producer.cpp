// The display pipeline: the frame producer (this file and text_frame.cpp)
// turns the display image into 32-bit frames on the main-loop thread; the
// renderer (renderer.cpp) draws the newest one with OpenGL on the window
// thread, together with hardware images and their queued commands. The frame
// slots' state words are the only hand-over between the two threads.
#include "hardware.h"
#include "producer_state.h"
#include "renderer.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/fonts.h"

#include <cstdlib>
#include <cstring>

SoftwareFrame frame_slots[frame_slot_count];
std::atomic<uint64_t> next_frame_number{1};
std::atomic<uint64_t> last_completed_number{0};
std::atomic<int32_t> software_layer_position{1};

namespace {

ProducerState state;

// Answers a pending pause request from the screen-mode operation.
void pause_answer() {
    int32_t expected = 1;
    if (producer_pause.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) platform_sleep_ms(0);
}

// Reserves a slot: the free one with the highest index, else the oldest
// ready one (a frame the renderer never took). The renderer may take a ready
// slot at the same moment, so every move is a compare-and-swap and a lost
// race looks again.
SoftwareFrame* slot_reserve() {
    for (int attempt = 0; attempt < 8; ++attempt) {
        SoftwareFrame* chosen = nullptr;
        int32_t from = 0;
        for (int i = frame_slot_count - 1; i >= 0 && !chosen; --i) {
            if (frame_slots[i].state.load(std::memory_order_acquire) == frame_free) {
                chosen = &frame_slots[i];
                from = frame_free;
            }
        }
        if (!chosen) {
            for (SoftwareFrame& slot : frame_slots) {
                if (slot.state.load(std::memory_order_acquire) != frame_ready) continue;
                if (!chosen ||
                    slot.number.load(std::memory_order_relaxed) < chosen->number.load(std::memory_order_relaxed))
                    chosen = &slot;
            }
            from = frame_ready;
        }
        if (!chosen) return nullptr;
        if (frame_slot_move(*chosen, from, frame_filling)) {
            chosen->number.store(next_frame_number.fetch_add(1), std::memory_order_relaxed);
            return chosen;
        }
    }
    return nullptr;
}

void slot_complete(SoftwareFrame& slot) {
    force_frame.store(0);
    previous_frame_valid.store(1);
    produced_frame_size.store(uint32_t(slot.width) << 16 | (uint32_t(slot.height) & 0xFFFF), std::memory_order_relaxed);
    const uint64_t number = slot.number.load(std::memory_order_relaxed);
    slot.state.store(frame_ready, std::memory_order_release);
    last_completed_number.store(number, std::memory_order_release);
}

bool ready_frame_waiting() {
    for (const SoftwareFrame& slot : frame_slots)
        if (slot.state.load(std::memory_order_acquire) == frame_ready) return true;
    return false;
}

void slot_skip(SoftwareFrame& slot) {
    if (slot.state.load(std::memory_order_relaxed) != frame_filling) return;
    last_completed_number.store(slot.number.load(std::memory_order_relaxed), std::memory_order_release);
    slot.state.store(frame_free, std::memory_order_release);
}

// Copies of the screen's bytes grow to the size asked for; false when the
// memory cannot be had.
bool copy_resize(uint8_t*& copy, uint64_t& size, uint64_t bytes) {
    free(copy);
    copy = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
    size = copy ? bytes : 1;
    return copy != nullptr;
}

bool direct_path(SoftwareFrame& slot, const ImageRecord& screen) {
    const uint64_t count = uint64_t(screen.width) * screen.height;
    const SoftwareFrame* newest = frame_newest_ready_or_shown();
    if (force_frame.load() == 0 && newest && previous_frame_valid.load() != 0 &&
        uint64_t(newest->width) * newest->height == count &&
        (software_layer_position.load() == 0 || !screen_shared_access(newest->pixels, screen.pixels, count * 4, true)))
        return false;
    if (!frame_make_room(slot, screen.width, screen.height)) return false;
    screen_shared_access(slot.pixels, screen.pixels, count * 4, false);
    return true;
}

// Mode 10 shows pseudo-colours: entries 4 to 7 name one of nine levels per
// blink phase, and entries 0 to 3 are what the pixels look up.
void pseudo_colours_apply(const ImageRecord& screen) {
    const int phase = (clock_ms() & 512) != 0 ? 1 : 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t level = 0;
        screen_shared_access(&level, &screen.palette[k + 4], 4, false);
        // A program may put any number in those entries; only 0 to 8 name a level.
        if (level > 8) continue;
        const uint32_t colour = PseudoColourTable[phase][level];
        screen_shared_access(&screen.palette[k], &colour, 4, false);
    }
}

bool indexed_path(SoftwareFrame& slot, const ImageRecord& screen) {
    if (!screen.pixels || !screen.palette) return false;
    if (screen.mode == 10) pseudo_colours_apply(screen);
    const uint64_t count = uint64_t(screen.width) * screen.height;
    const uint32_t entries = screen.bits_per_pixel >= 8 ? 256u : (1u << screen.bits_per_pixel);
    // Only the program thread draws. Read before looking at the screen, so
    // the look sees every drawing done before the count was bumped.
    const bool waiting = runtime_flags.program_waiting.load() != 0;
    const uint32_t sleeps = runtime_flags.program_sleeps.load();
    const bool slept_since_look = state.looked_while_waiting && waiting && sleeps == state.looked_at_sleeps;
    state.looked_while_waiting = false;
    const auto looked = [&] {
        state.looked_while_waiting = waiting;
        state.looked_at_sleeps = sleeps;
    };
    if (count != state.pixel_copy_bytes) {
        if (!copy_resize(state.pixel_copy, state.pixel_copy_bytes, count)) return false;
    } else if (force_frame.load() == 0) {
        if (software_layer_position.load() == 0) return false;
        // Unchanged is the common case: compare first, copy only on a change.
        // A program asleep in a wait since the last look has drawn nothing,
        // which spares comparing the whole screen again (mode 10's colours
        // change with the clock, so it is always compared).
        if ((slept_since_look && screen.mode != 10 && previous_frame_valid.load() != 0) ||
            (!screen_shared_access(state.pixel_copy, screen.pixels, count, true) &&
             !screen_shared_access(state.palette_copy, screen.palette, entries * 4, true) &&
             previous_frame_valid.load() != 0)) {
            looked();
            return false;
        }
    }
    if (!frame_make_room(slot, screen.width, screen.height)) return false;
    screen_shared_access(state.pixel_copy, screen.pixels, count, false);
    screen_shared_access(state.palette_copy, screen.palette, entries * 4, false);
    frame_convert_indexed(slot.pixels, state.pixel_copy, count, state.palette_copy);
    looked();
    return true;
}

}  // namespace

ProducerState& producer_state() { return state; }

bool frame_slot_move(SoftwareFrame& slot, int32_t from, int32_t to) {
    return slot.state.compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

SoftwareFrame* frame_newest_ready_or_shown() {
    SoftwareFrame* newest = nullptr;
    for (SoftwareFrame& slot : frame_slots) {
        const int32_t s = slot.state.load(std::memory_order_acquire);
        if (s != frame_ready && s != frame_shown) continue;
        if (!newest || slot.number.load(std::memory_order_relaxed) > newest->number.load(std::memory_order_relaxed))
            newest = &slot;
    }
    return newest;
}

bool frame_make_room(SoftwareFrame& slot, int32_t width, int32_t height) {
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > 0x7fffffffu) return false;
    if (uint64_t(slot.capacity) < bytes || !slot.pixels) {
        free(slot.pixels);
        slot.pixels = static_cast<uint32_t*>(malloc(bytes ? bytes : 4));
        slot.capacity = slot.pixels ? int32_t(bytes) : 0;
        if (!slot.pixels) return false;
    }
    slot.width = width;
    slot.height = height;
    return true;
}

void frame_slots_reset() {
    for (SoftwareFrame& slot : frame_slots) {
        free(slot.pixels);
        slot.pixels = nullptr;
        slot.width = slot.height = slot.capacity = 0;
        slot.number.store(0);
        slot.state.store(frame_free);
    }
    next_frame_number.store(1);
    last_completed_number.store(0);
    auto_display.store(1);
    force_frame.store(0);
    software_layer_position.store(1);
    produced_frame_size.store(0);
    free(state.text_cells);
    free(state.pixel_copy);
    free(state.cell_snapshot);
    state = ProducerState{};
}

void frame_produce() {
    // A program held while its window is away draws nothing, and no one
    // would see a frame (a blinking cursor's): no work at all.
    if ((runtime_flags.pause_flags.load(std::memory_order_relaxed) & pause_held_by_window) != 0 &&
        producer_pause.load(std::memory_order_acquire) == 0)
        return;
    if (producer_pause.load(std::memory_order_acquire) == 1) pause_answer();
    if (producer_pause.load(std::memory_order_acquire) == 0) {
        SoftwareFrame* slot = slot_reserve();
        if (!slot) {
            alert_text("Software frame buffer: Failed to find available frame");
            return;
        }
        bool filled = false;
        if (const ImageRecord* record = image_display()) {
            ImageRecord screen;
            screen_shared_access(&screen, record, sizeof screen, false);
            if (screen.mode == 0)
                filled = frame_text_path(*slot, screen);
            else if (screen.bits_per_pixel == 32)
                filled = screen.pixels && direct_path(*slot, screen);
            else
                filled = indexed_path(*slot, screen);
        }
        if (filled)
            slot_complete(*slot);
        else
            slot_skip(*slot);
        // The window thread sleeps until told there is something to draw: a
        // frame not yet taken (asked again while one waits, so a lost wake-up
        // costs one pass; during a pause it waits for the pause to end), a
        // full-screen request, hardware commands.
        const bool frame_waits = ready_frame_waiting() && runtime_flags.pause_flags.load() == 0;
        if (frame_waits || fullscreen_request.load() != -1 || hardware_commands_ever_queued())
            platform_window_wake();
    }
    if (producer_pause.load(std::memory_order_acquire) == 1) pause_answer();
    int32_t served = -1;
    auto_display.compare_exchange_strong(served, 0);
}
