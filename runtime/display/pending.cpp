// Named calls of the display pipeline that have not been built yet.
#include "runtime/core/startup_steps.h"

std::atomic<int32_t> auto_display{0};
void frame_slots_reset() {}
void render_cache_reset() {}
void hardware_lists_create() {}
void renderer_set_framebuffer_objects(bool) {}
void frame_produce() {}
void frame_render() {}
void window_reshaped(int, int) {}
