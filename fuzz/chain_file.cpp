// The chain check over any bytes as the chain file, in a scratch folder with
// a file beside it and one in a folder inside: nothing may crash or trip a
// sanitizer, the chain file must always be gone, and no other file may be.
#include "runtime/files/chain_file.h"
#include "runtime/core/error.h"
#include "runtime/core/machine.h"
#include "runtime/files/files.h"
#include "runtime/screen/image.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string scratch;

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
    screen_from_zero();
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
    return 0;
}
