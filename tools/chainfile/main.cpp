// chainfile: writes a chain file, the hand-over a chaining program leaves for
// the program it starts, from a screen this tool draws with the runtime's own
// screen code.
//
//   chainfile [--dir FOLDER] [--mode N | --image W H MODE] [--text-size C R]
//             [--label TEXT] [--plain | --empty] FILE
//
// --dir       the folder the started program changes to (default: the current one)
// --mode      the screen mode to hand over (default 9)
// --image     an image of W x H pixels of the mode (32, 256, ...) as the screen
// --text-size the text grid of the screen, as the program's width statement sets it
// --label     the text printed over the picture (default "CHAINED")
// --plain     no picture: a cleared screen of the mode
// --empty     no screen at all: only the folder and the end marker
//
// Then start a program with the tag and the file's name, from the program's
// folder, e.g.:  build/programs/chainview '(unique-tag:=/@*$+-)chain001.tmp'
#include "chain_writer.h"

#include "runtime/core/error.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"
#include "tests/support/screen_from_zero.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The runtime library expects a program; this tool runs none.
void program_main(int) {}

namespace {

int usage() {
    fprintf(stderr,
            "usage: chainfile [--dir FOLDER] [--mode N | --image W H MODE] [--text-size C R] [--label TEXT] "
            "[--plain | --empty] FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, label = "CHAINED", path;
    int mode = 9, image_width = 0, image_height = 0, columns = 0, rows = 0;
    bool plain = false, empty = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--dir" && has_value) {
            folder = argv[++i];
        } else if (arg == "--mode" && has_value) {
            mode = atoi(argv[++i]);
        } else if (arg == "--image" && i + 3 < argc) {
            image_width = atoi(argv[++i]);
            image_height = atoi(argv[++i]);
            mode = atoi(argv[++i]);
        } else if (arg == "--text-size" && i + 2 < argc) {
            columns = atoi(argv[++i]);
            rows = atoi(argv[++i]);
        } else if (arg == "--label" && has_value) {
            label = argv[++i];
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--empty") {
            empty = true;
        } else if (arg.rfind("--", 0) == 0 || !path.empty()) {
            return usage();
        } else {
            path = arg;
        }
    }
    if (path.empty()) return usage();
    if (folder.empty()) {
        char buf[4096];
        const uint32_t length = platform_current_directory(buf, sizeof buf);
        if (length == 0 || length >= sizeof buf) {
            fprintf(stderr, "chainfile: cannot read the current folder\n");
            return 1;
        }
        folder.assign(buf, length);
    }

    ChainFileBuilder file;
    if (empty) {
        file.header(folder).end();
    } else {
        screen_from_zero();
        startup_images_create();
        if (image_width) {
            screen_set_mode(image_new(image_width, image_height, mode, true), 0, 0, screen_mode_given);
        } else {
            screen_set_mode(mode, 0, 0, screen_mode_given);
        }
        if (columns) screen_set_text_size(0, columns, rows, text_size_columns_given | text_size_rows_given);
        if (error_pending()) {
            fprintf(stderr, "chainfile: that screen cannot be made (error %u)\n", PendingError.load());
            return 1;
        }
        if (!plain) screen_pattern_draw(label);
        file = chain_file_of_screen(folder);
    }
    if (!file.write(path)) {
        fprintf(stderr, "chainfile: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
