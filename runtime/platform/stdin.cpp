// Standard input for a console image's line input, read byte by byte and
// never blocking for long, so a stop request is seen between bytes.
#include "platform.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int32_t platform_stdin_byte(uint32_t wait_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, int(wait_ms));
    if (ready <= 0) return -1;
    unsigned char byte;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) return byte;
    // End of input (or a closed descriptor, which polls ready at once):
    // wait as if nothing came, rather than spin.
    platform_sleep_ms(wait_ms);
    return -1;
}
