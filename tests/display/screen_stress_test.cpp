// The screen changing under a running display: a producer thread makes frames
// without pause and a renderer-side thread takes them and reads their pixels,
// while this thread, the program, creates, replaces, resizes and frees every
// kind of storage the display may show, in random order. Run under
// AddressSanitizer this is what catches a free racing a read; the race checker
// is told to ignore the producer's screen reads and cannot.
//
// The run lasts SCREEN_STRESS_MS milliseconds (default 2000).
#include "display_fixture.h"
#include "runtime/core/flags.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

int stress_ms() {
    const char* text = getenv("SCREEN_STRESS_MS");
    const int ms = text ? atoi(text) : 0;
    return ms > 0 ? ms : 2000;
}

struct ScreenStress : DisplayTest {
    std::atomic<bool> done{false};
    std::atomic<uint64_t> frames_read{0};
    std::vector<int32_t> images;  // handles the program made and may free

    void SetUp() override {
        DisplayTest::SetUp();
        startup_images_create();
        runtime_flags.stop_requested.store(0);
        // The screen operations pause the producer only while the threads run.
        runtime_flags.threads_started.store(1);
    }
    void TearDown() override {
        runtime_flags.threads_started.store(0);
        DisplayTest::TearDown();
    }

    void producer() {
        while (!done.load()) frame_produce();
        // Any pause still asked for is answered, so the program thread never hangs.
        frame_produce();
    }

    // What the window thread does with a frame: take the newest, read it all.
    void renderer() {
        uint64_t sum = 0;
        while (!done.load()) {
            int32_t displayed = -1;
            const int32_t chosen = frame_render_select(displayed);
            if (chosen < 0) {
                std::this_thread::yield();
                continue;
            }
            const SoftwareFrame& slot = frame_slots[chosen];
            const uint64_t count = uint64_t(slot.width) * uint64_t(slot.height);
            for (uint64_t i = 0; i < count; i += 7) sum += slot.pixels[i];
            frames_read.fetch_add(1);
        }
        volatile uint64_t keep = sum;
        (void)keep;
    }

    // One random screen operation; its errors (a grid no font gives, a page
    // of another mode) are part of the mix and are dropped.
    void step(std::mt19937& random) {
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        static const int32_t modes[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13};
        switch (pick(10)) {
            case 0:
                screen_set_mode(modes[pick(10)], 0, 0, screen_mode_given);
                break;
            case 1: {
                const int32_t page = pick(4);
                screen_set_mode(modes[pick(10)], page, pick(4),
                                screen_mode_given | screen_active_given | (pick(2) ? screen_visual_given : 0));
                break;
            }
            case 2:
                screen_set_mode(0, pick(4), pick(4), screen_active_given | screen_visual_given);
                break;
            case 3: {
                static const int32_t columns[] = {40, 80, 80, 100};
                static const int32_t rows[] = {25, 43, 50, 30, 60};
                screen_set_text_size(0, columns[pick(4)], rows[pick(5)],
                                     text_size_columns_given | text_size_rows_given);
                break;
            }
            case 4:
            case 5: {
                const int32_t handle = image_new(16 + pick(200), 16 + pick(120), pick(2) ? 32 : 256, true);
                if (handle < -1) {
                    images.push_back(handle);
                    if (pick(2)) screen_set_mode(handle, 0, pick(3), screen_mode_given | screen_visual_given);
                }
                break;
            }
            case 6:
                if (!images.empty()) {
                    const size_t i = size_t(pick(int(images.size())));
                    image_free(images[i], true);
                    images.erase(images.begin() + long(i));
                }
                break;
            case 7:
                font_set(pick(2) ? 8 : 16, 0, true);
                break;
            case 8:
                print("stress", pick(2) != 0);
                break;
            default:
                for (int i = 0; i < 50; ++i) pixel_set(float(pick(400)), float(pick(300)), pick(16), 2);
                break;
        }
        PendingError.store(0);
    }
};

TEST_F(ScreenStress, EveryStorageChangeWhileFramesAreMadeAndRead) {
    std::thread produce([this] { producer(); });
    std::thread render([this] { renderer(); });
    std::mt19937 random(20250613u);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(stress_ms());
    uint64_t steps = 0;
    while (std::chrono::steady_clock::now() < end) {
        step(random);
        ++steps;
    }
    done.store(true);
    produce.join();
    render.join();
    EXPECT_GT(steps, 100u);
    EXPECT_GT(frames_read.load(), 0u);
    EXPECT_EQ(producer_pause.load(), 0);
}

}  // namespace
