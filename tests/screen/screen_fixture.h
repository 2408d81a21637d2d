// A clean screen subsystem for each test: tables, fonts, palettes and the
// start-up text screen built from zero, no error pending.
#pragma once

#include "runtime/core/error.h"
#include "runtime/screen/console.h"
#include "runtime/screen/fonts.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline void screen_fresh() {
    screen_from_zero();
    startup_images_create();
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { screen_fresh(); }
    void TearDown() override { PendingError.store(0); }

    // Takes the pending error, leaving none.
    static uint32_t take_error() { return PendingError.exchange(0); }

    static ImageRecord& dest() { return *image_destination(); }

    // Prints plain bytes as the program's print statement does.
    static void print(const std::string& text, bool line_end = false) {
        text_print_bytes(text.data(), uint32_t(text.size()), line_end);
    }

    // A permanent (non-temporary) string over the text, for operations that take RtString.
    static RtString string_over(std::string& text) {
        RtString s{};
        s.data = text.data();
        s.length = int32_t(text.size());
        return s;
    }

public:
    static uint16_t cell(const ImageRecord& r, int row, int column) {
        return reinterpret_cast<const uint16_t*>(r.pixels)[(row - 1) * r.width + (column - 1)];
    }
    static uint8_t pixel(const ImageRecord& r, int x, int y) { return r.pixels[y * r.width + x]; }
    static uint32_t pixel32(const ImageRecord& r, int x, int y) {
        return reinterpret_cast<const uint32_t*>(r.pixels)[y * r.width + x];
    }
};
