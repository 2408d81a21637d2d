// A frame's rows scaled up by whole factors on the processor: each pixel a
// kx x ky block, only the rows asked for, nothing written past them.
#include <gtest/gtest.h>

#include "runtime/display/whole_scale.h"

#include <vector>

namespace {

struct ScaleCase {
    int32_t kx, ky;
    int32_t first_row, rows;
};

// Both factors alike and unlike, the specialised widths (1 to 4) and the
// general one, and strips that start inside the frame and end at its last row.
const ScaleCase scale_cases[] = {
    {1, 1, 0, 3}, {2, 2, 0, 3}, {3, 2, 1, 2}, {2, 3, 2, 1}, {4, 4, 0, 3}, {5, 1, 1, 2}, {7, 3, 0, 2},
};

TEST(WholeScale, EachPixelBecomesABlockOfTheRowsAsked) {
    constexpr int32_t width = 5, height = 3;
    std::vector<uint32_t> frame(width * height);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = 0xFF000000u | uint32_t(i * 0x010203u + 1);
    constexpr uint32_t untouched = 0xDEADBEEF;
    for (const ScaleCase& c : scale_cases) {
        SCOPED_TRACE(testing::Message() << c.kx << " x " << c.ky << ", rows " << c.first_row << " + " << c.rows);
        const int32_t out_w = width * c.kx, out_h = c.rows * c.ky;
        std::vector<uint32_t> out(size_t(out_w) * out_h + out_w, untouched);
        whole_scale_rows(frame.data(), width, c.first_row, c.rows, c.kx, c.ky, out.data());
        for (int32_t y = 0; y < out_h; ++y)
            for (int32_t x = 0; x < out_w; ++x)
                ASSERT_EQ(out[size_t(y) * out_w + x], frame[size_t(c.first_row + y / c.ky) * width + x / c.kx])
                    << "at " << x << ", " << y;
        for (int32_t x = 0; x < out_w; ++x) ASSERT_EQ(out[size_t(out_h) * out_w + x], untouched) << "past the rows";
    }
}

}  // namespace
