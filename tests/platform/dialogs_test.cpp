// The dialog process as the program meets it: a box whose process has gone
// before it took the request is a refused box, never the end of the program.
#include <gtest/gtest.h>

#include "runtime/platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// The dialog process reads the request's lengths first and gives up on a
// text longer than it takes (16 MB), ending while the program is still
// sending it: the program's next write meets a closed channel, as it does
// whenever the dialog process dies before the request is written.
TEST(DialogProcess, OneThatEndsBeforeTheRequestIsWrittenIsARefusedBox) {
    EXPECT_EXIT(
        {
            // A refused box is told on standard error; 17 MB of it is noise here.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            const std::string text(17u << 20, 'x');
            _exit(platform_message_box(0, text.c_str(), "Unhandled Error #5", MB_YESNO));
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
