// A clean display pipeline on a clean screen for each test: start-up text
// screen, frame slots and copies from zero, hardware lists empty, blink phase
// off, and every "Alert" box recorded instead of shown.
#pragma once

#include "runtime/core/error.h"
#include "runtime/display/frames.h"
#include "runtime/display/hardware.h"
#include "runtime/display/renderer.h"
#include "runtime/platform/test_seams.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/screen/pixels.h"
#include "tests/support/screen_from_zero.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DisplayTest : public ::testing::Test {
protected:
    std::vector<std::string> alerts;

    void SetUp() override {
        screen_from_zero();
        frame_slots_reset();
        hardware_lists_create();
        renderer_reset();
        frame_tick.store(0);
        platform_test_set_dialog_responder([this](const DialogCall& call) {
            alerts.push_back(call.caption + ": " + call.text);
            return 1;
        });
    }
    void TearDown() override {
        platform_test_set_dialog_responder({});
        platform_test_clear_clock();
        PendingError.store(0);
    }

    // Runs one producer pass; true when it completed a new frame.
    static bool produce() {
        const uint64_t before = last_completed_number.load();
        frame_produce();
        const uint64_t now = last_completed_number.load();
        if (now == before) return false;
        const SoftwareFrame* slot = slot_numbered(now);
        return slot && slot->state.load() == frame_ready;
    }
    static SoftwareFrame* slot_numbered(uint64_t number) {
        for (SoftwareFrame& s : frame_slots)
            if (s.number.load() == number) return &s;
        return nullptr;
    }
    // The last completed frame's pixels (empty when it was a skip).
    static std::vector<uint32_t> last_frame() {
        const SoftwareFrame* s = slot_numbered(last_completed_number.load());
        if (!s || s->state.load() != frame_ready) return {};
        return std::vector<uint32_t>(s->pixels, s->pixels + size_t(s->width) * s->height);
    }
    // Pixel i of the newest ready or shown frame.
    static uint32_t newest_pixel(int i) {
        const SoftwareFrame* s = frame_newest_ready_or_shown();
        return s ? s->pixels[i] : 0;
    }
    static const SoftwareFrame& last_slot() { return *slot_numbered(last_completed_number.load()); }
    static void set_states(int32_t a, int32_t b, int32_t c) {
        frame_slots[0].state.store(a);
        frame_slots[1].state.store(b);
        frame_slots[2].state.store(c);
    }
    static void print(const std::string& text, bool line_end = false) {
        text_print_bytes(text.data(), uint32_t(text.size()), line_end);
    }
    static ImageRecord& screen() { return *image_display(); }
};
