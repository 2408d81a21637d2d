// chain_check restoring a full mode-9 page from a chain file, next to the
// baseline of reading the same file's bytes with open, read and close in the
// same run. Every round writes the file afresh right before it is timed (the
// check deletes its file; the baseline deletes its own after the timing), so
// that the check and the baseline both start on a file just written; the
// check's round first puts the start-up text screen back.
//
// The parts show where the check's time goes: the system calls it must make
// and nothing else (open, the header read, the page read, close, the delete
// and the change of folder), the delete alone, the change of folder alone
// and the mode-9 screen made from the text screen. The paired benchmark runs
// the baseline, the check and its system calls in turns and gives the
// medians of their rounds.
#include "chain_writer.h"
#include "runtime/core/error.h"
#include "runtime/files/chain_file.h"
#include "runtime/files/files.h"
#include "runtime/screen/image.h"
#include "runtime/text/command_line.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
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
    ~Fixture() {
        unlink(chain_name);
        rmdir(folder.c_str());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Each round returns its seconds, or a negative value when it failed.

double check_round(Fixture& f) {
    static const std::string line = std::string("level2 ") + chain_tag + chain_name;
    screen_set_mode(0, 0, 0, screen_mode_given);
    command_line = string_permanent_copy(line.data(), int32_t(line.size()));
    f.file.write(chain_name);
    const auto start = Clock::now();
    chain_check();
    const double seconds = seconds_since(start);
    string_free(command_line);
    return PendingError.exchange(0) != 0 ? -1 : seconds;
}

// The file is deleted after the timing, as the check's is within it: a file
// overwritten in place would be in another state, its old blocks freed and
// its new bytes already on the way to the disk.
double baseline_round(Fixture& f, std::vector<uint8_t>& buffer) {
    f.file.write(chain_name);
    const auto start = Clock::now();
    const int fd = open(chain_name, O_RDONLY);
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    close(fd);
    const double seconds = seconds_since(start);
    benchmark::DoNotOptimize(buffer.data());
    unlink(chain_name);
    return got == ssize_t(buffer.size()) ? seconds : -1;
}

// The check's system calls as it makes them: the first read fills the file
// layer's read-ahead (4096 bytes) with the header and the page's first bytes
// (the header is some 60 bytes here), the second takes the rest of the page
// straight into its storage and what follows it into the read-ahead.
struct SystemCallRound {
    std::vector<uint8_t> header = std::vector<uint8_t>(4096), page, rest = std::vector<uint8_t>(4096);
    explicit SystemCallRound(const ImageRecord& d) : page(size_t(d.width) * d.height * d.bytes_per_pixel) {}

    double operator()(Fixture& f) {
        f.file.write(chain_name);
        const auto start = Clock::now();
        const int fd = open(chain_name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        const ssize_t first = pread(fd, header.data(), header.size(), 0);
        iovec parts[2] = {{page.data(), page.size() - (header.size() - 64)}, {rest.data(), rest.size()}};
        const ssize_t second = preadv(fd, parts, 2, off_t(header.size()));
        close(fd);
        unlink(chain_name);
        const int moved = chdir(f.folder.c_str());
        const double seconds = seconds_since(start);
        benchmark::DoNotOptimize(page.data());
        return first + second == ssize_t(f.file.data().size()) && moved == 0 ? seconds : -1;
    }
};

template <typename Round>
void run_rounds(benchmark::State& state, Round round) {
    for (auto _ : state) {
        const double seconds = round();
        if (seconds < 0) state.SkipWithError("a round failed");
        state.SetIterationTime(std::max(seconds, 0.0));
    }
}

void BM_ChainCheck_Mode9Page(benchmark::State& state) {
    Fixture& f = fixture();
    run_rounds(state, [&] { return check_round(f); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.file.data().size()));
}
BENCHMARK(BM_ChainCheck_Mode9Page)->UseManualTime();

void BM_Baseline_ReadSameBytes(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> buffer(f.file.data().size());
    run_rounds(state, [&] { return baseline_round(f, buffer); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_Baseline_ReadSameBytes)->UseManualTime();

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The baseline, the check and the check's system calls in turns, so that all
// three meet the same load: on a shared machine a round now and then loses
// the processor for a whole time slice, which moves a mean far more than a
// median. The counters are the medians of the rounds and the ratios to the
// baseline's; the time is the check's.
void BM_Paired_CheckAndBaseline(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<uint8_t> buffer(f.file.data().size());
    SystemCallRound system_calls(*image_destination());
    std::vector<double> baselines, checks, calls;
    for (auto _ : state) {
        const double baseline = baseline_round(f, buffer);
        const double check = check_round(f);
        const double call = system_calls(f);
        if (baseline < 0 || check < 0 || call < 0) state.SkipWithError("a round failed");
        baselines.push_back(baseline);
        checks.push_back(check);
        calls.push_back(call);
        state.SetIterationTime(std::max(check, 0.0));
    }
    if (checks.empty()) return;
    const double baseline = median(baselines), check = median(checks), call = median(calls);
    state.counters["baseline_us"] = baseline * 1e6;
    state.counters["check_us"] = check * 1e6;
    state.counters["check_ratio"] = check / baseline;
    state.counters["system_calls_ratio"] = call / baseline;
}
BENCHMARK(BM_Paired_CheckAndBaseline)->UseManualTime();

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

// What the check cannot go below, whatever its own work costs.
void BM_Part_SystemCallsOfCheck(benchmark::State& state) {
    Fixture& f = fixture();
    SystemCallRound round(*image_destination());
    run_rounds(state, [&] { return round(f); });
}
BENCHMARK(BM_Part_SystemCallsOfCheck)->UseManualTime();

void BM_Part_ChangeFolder(benchmark::State& state) {
    Fixture& f = fixture();
    run_rounds(state, [&] {
        const auto start = Clock::now();
        const int moved = chdir(f.folder.c_str());
        return moved == 0 ? seconds_since(start) : -1;
    });
}
BENCHMARK(BM_Part_ChangeFolder)->UseManualTime();

void BM_Part_DeleteFile(benchmark::State& state) {
    Fixture& f = fixture();
    run_rounds(state, [&] {
        f.file.write(chain_name);
        const auto start = Clock::now();
        const int deleted = unlink(chain_name);
        return deleted == 0 ? seconds_since(start) : -1;
    });
}
BENCHMARK(BM_Part_DeleteFile)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
