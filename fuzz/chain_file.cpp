// The chain check over any bytes as the chain file, in a scratch folder with
// a file beside it and one in a folder inside: nothing may crash or trip a
// sanitizer, the chain file must always be gone, and no other file may be.
// Then the program's first statements use what was restored, as the game's
// do (its mode selection keeps a restored screen of the same mode): a frame
// of it, a clear and a few printed lines. A restored state that is wrong
// shows only there. The scratch folder goes when the fuzzer exits.
#include "runtime/files/chain_file.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/display/frames.h"
#include "runtime/files/files.h"
#include "runtime/platform/test_seams.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string scratch;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void scratch_remove() {
    if (!scratch.empty()) nftw(scratch.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// A frame of the screen, a clear and three lines, the last one longer than a
// narrow screen is wide. The restore's error was reported and the program
// goes on, as the error box lets it.
void screen_use() {
    PendingError.store(0);
    frame_produce();
    text_clear(0, 0, 0);
    for (const char* line : {"TITLE", "PRESS ANY KEY", "A LINE LONGER THAN FORTY COLUMNS OF TEXT ON A NARROW SCREEN"})
        text_print_bytes(line, uint32_t(strlen(line)), true);
    PendingError.store(0);
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/chain_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) abort();
    scratch = pattern;
    mkdir((scratch + "/sub").c_str(), 0755);
    atexit(scratch_remove);
    screen_from_zero();
    frame_slots_reset();
    // An alert the producer might raise is answered here, not shown.
    platform_test_set_dialog_responder([](const DialogCall&) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(scratch.c_str()) != 0) abort();
    // The fonts and palettes stay loaded; the screen starts afresh.
    PendingError.store(0);
    emulated_memory_clear();
    image_table_init();
    console_init();
    screen_startup_mode();
    startup_images_create();
    string_storage_init();
    file_lists_create();
    // Files a crafted name or path could reach: the chain file's neighbours.
    const uint8_t other[] = "another program's";
    write_file(scratch + "/chain124.tmp", other, sizeof other);
    write_file(scratch + "/sub/chainABC.tmp", other, sizeof other);
    write_file(scratch + "/chain*?*.tmp", data, size);
    const std::string line = std::string("level2 ") + chain_tag + "chain*?*.tmp";
    command_line = string_permanent_copy(line.data(), int32_t(line.size()));

    chain_check();

    PendingError.store(0);
    if (exists(scratch + "/chain*?*.tmp")) abort();                                             // the chain file stays
    if (!exists(scratch + "/chain124.tmp") || !exists(scratch + "/sub/chainABC.tmp")) abort();  // another went
    if (std::string(command_line->data, size_t(command_line->length)) != "level2") abort();

    screen_use();
    return 0;
}
