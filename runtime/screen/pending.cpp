// Named calls of the screen subsystem whose work belongs to another area.
#include "image_ops.h"

// A 32-bit image copied to mode 33 becomes a hardware image of the display
// pipeline; until that lands there is none, and the copy fails with -1.
int32_t hardware_image_from_image(const ImageRecord&) { return -1; }
