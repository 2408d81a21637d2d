// The display's shared words, defined below every layer that uses them.
#include "display_words.h"

std::atomic<int32_t> fullscreen_mode{0};
std::atomic<int32_t> fullscreen_request{-1};
std::atomic<int32_t> fullscreen_smooth{0};
std::atomic<int32_t> force_frame{0};
std::atomic<uint32_t> produced_frame_size{0};
std::atomic<int32_t> auto_display{1};
std::atomic<uint32_t> frame_tick{0};
