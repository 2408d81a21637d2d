// chain_check restoring a full mode-9 page from a chain file, next to the
// baseline of reading the same file's bytes with open, read and close in the
// same run. Each round puts the start-up text screen back and then writes
// the file afresh (the check deletes it), outside the timed part, so that
// the check and the baseline both start on a file just written.
//
// The parts show where the check's time goes: the system calls it must make
// and nothing else (open, the header read, the page read, close, the delete
// and the change of folder), the delete alone, the change of folder alone
// and the mode-9 screen made from the text screen.
#include "chain_writer.h"
#include "runtime/core/error.h"
#include "runtime/core/runtime.h"
#include "runtime/core/startup_steps.h"
#include "runtime/files/chain_file.h"
#include "runtime/files/files.h"
#include "runtime/screen/image.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const chain_name = "chain900.tmp";

// The scratch folder and the chain file of a mode-9 pattern screen that
// changes to it.
struct Fixture {
    std::string folder;
    ChainFileBuilder file;
    Fixture() {
        char pattern[] = "/tmp/chain_bench_XXXXXX";
        folder = mkdtemp(pattern);
        chdir(folder.c_str());
        screen_from_zero();
        string_storage_init();
        file_lists_create();
        screen_set_mode(9, 0, 0, screen_mode_given);
        screen_pattern_draw("BENCH");
        file = chain_file_of_screen(folder);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ChainCheck_Mode9Page(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string line = std::string("level2 ") + chain_tag + chain_name;
    for (auto _ : state) {
        screen_set_mode(0, 0, 0, screen_mode_given);
        command_line = string_permanent_copy(line.data(), int32_t(line.size()));
        f.file.write(chain_name);
        const auto start = Clock::now();
        chain_check();
        state.SetIterationTime(seconds_since(start));
        string_free(command_line);
        if (PendingError.exchange(0) != 0) state.SkipWithError("the chain check raised an error");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.file.data().size()));
}
BENCHMARK(BM_ChainCheck_Mode9Page)->UseManualTime();

void BM_Baseline_ReadSameBytes(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> buffer(f.file.data().size());
    for (auto _ : state) {
        // Made afresh, as the check's file is (it deleted the last one):
        // overwriting a file in place would leave it in another state, its
        // old blocks freed and its new bytes already on the way to the disk.
        unlink(chain_name);
        f.file.write(chain_name);
        const auto start = Clock::now();
        const int fd = open(chain_name, O_RDONLY);
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        close(fd);
        state.SetIterationTime(seconds_since(start));
        if (got != ssize_t(buffer.size())) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Baseline_ReadSameBytes)->UseManualTime();

// Two parts of the check on their own, to show where its time goes: the
// mode-9 screen made from the start-up text screen, and deleting the file
// just written.
void BM_Part_ScreenMode9(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        screen_set_mode(0, 0, 0, screen_mode_given);
        const auto start = Clock::now();
        screen_set_mode(9, 0, 0, screen_mode_given);
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_Part_ScreenMode9)->UseManualTime();

// The check's system calls as it makes them, on the same fresh file: what
// the check cannot go below, whatever its own work costs.
void BM_Part_SystemCallsOfCheck(benchmark::State& state) {
    Fixture& f = fixture();
    const ImageRecord& d = *image_destination();
    const size_t page_bytes = size_t(d.width) * d.height * d.bytes_per_pixel;
    // The first read fills the file layer's read-ahead (4096 bytes) with the
    // header and the page's first bytes (the header is some 60 bytes here),
    // the second takes the rest of the page straight into its storage and
    // what follows it into the read-ahead.
    std::vector<uint8_t> header(4096), page(page_bytes), rest(4096);
    const size_t page_in_header = header.size() - 64;
    for (auto _ : state) {
        f.file.write(chain_name);
        const auto start = Clock::now();
        const int fd = open(chain_name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        const ssize_t first = pread(fd, header.data(), header.size(), 0);
        iovec parts[2] = {{page.data(), page.size() - page_in_header}, {rest.data(), rest.size()}};
        const ssize_t second = preadv(fd, parts, 2, off_t(header.size()));
        close(fd);
        unlink(chain_name);
        const int moved = chdir(f.folder.c_str());
        state.SetIterationTime(seconds_since(start));
        if (first + second != ssize_t(f.file.data().size()) || moved != 0) state.SkipWithError("short read");
        benchmark::DoNotOptimize(page.data());
    }
}
BENCHMARK(BM_Part_SystemCallsOfCheck)->UseManualTime();

void BM_Part_ChangeFolder(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto start = Clock::now();
        const int moved = chdir(f.folder.c_str());
        state.SetIterationTime(seconds_since(start));
        if (moved != 0) state.SkipWithError("chdir failed");
    }
}
BENCHMARK(BM_Part_ChangeFolder)->UseManualTime();

void BM_Part_DeleteFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.file.write(chain_name);
        const auto start = Clock::now();
        unlink(chain_name);
        state.SetIterationTime(seconds_since(start));
    }
}
BENCHMARK(BM_Part_DeleteFile)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
