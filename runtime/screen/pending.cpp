// Named calls of the screen subsystem whose work belongs to another area.
#include "image_ops.h"

// A 32-bit image copied to mode 33 becomes a hardware image of the display
// pipeline. Weak, so the display pipeline's definition replaces it; without
// one there are no hardware images and the copy fails with -1.
__attribute__((weak)) int32_t hardware_image_from_image(const ImageRecord&) { return -1; }
