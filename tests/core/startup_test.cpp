/*
 * Checks start-up steps and main-loop timing. These cover cutting the executable path down to its
 * folder, joining argv into the command text, and reading the current and executable directories
 * into runtime strings. They also cover setting the time base and turning clock readings into the
 * tick count held in emulated memory. Each case fixes the time of day by setting
 * platform_test_set_clock_ms, clock_ms_at_start and day_ms_at_start, and platform_test_clear_clock
 * undoes the fixed clock afterwards. Timer arming and firing, and a shutdown that must see both
 * threads end before exiting with 0, are covered too.
 */
#include "core_fixture.h"
#include "runtime/core/main_loop.h"
#include "runtime/core/runtime.h"
#include "runtime/core/startup_steps.h"
#include "runtime/platform/platform.h"
#include "runtime/text/strings.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

TEST(Startup, ExecutableFolderCutsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // The folder is everything before the last separator, and the separator itself is dropped. A
    // drive colon with no separator after it is kept, so D:game.exe gives D:, and a path with no
    // separator at all gives an empty folder.
    const Case cases[] = {
        {"C:\\game.exe", "C:"},  // the drive's current directory, not its root
        {"C:\\games\\shooter\\game.exe", "C:\\games\\shooter"},
        {"/usr/local/bin/game", "/usr/local/bin"},
        {"/game", ""},
        {"D:game.exe", "D:"},
        {"game", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(executable_folder(c.path), c.folder) << c.path;
}

TEST(Startup, CommandLineJoinsTheArgumentsAfterTheProgramName) {
    std::vector<std::string> words{"game", "a", "b c", "d"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    // Arguments after argv[0] are joined with single spaces and no quoting, so "b c" reads the
    // same as two separate words.
    EXPECT_EQ(command_line_text(4, argv.data()), "a b c d");
    EXPECT_EQ(command_line_text(1, argv.data()), "");
    // An argument count of 1 or 0 gives empty text.
    EXPECT_EQ(command_line_text(0, argv.data()), "");
}

TEST(Startup, CurrentDirectoryReadGivesATemporaryCopyOfTheDirectory) {
    emulated_memory_clear();
    string_storage_init();
    const uint32_t mark = string_temporary_count();
    RtString* dir = current_directory_read();
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir->data, size_t(dir->length)), expected);
    // Marked temporary, unlike the strings directories_init keeps below.
    EXPECT_TRUE(dir->temporary);
    string_cleanup_temporaries(mark, 0);
}

// The directories outlive the statements: the first statement's clean-up and
// the strings made after it leave them as they were read.
TEST(Startup, DirectoriesAreHeldAsPermanentStrings) {
    emulated_memory_clear();
    string_storage_init();
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const uint32_t mark = string_temporary_count();
    // directories_init moves the working directory to the executable's folder, so getcwd is read
    // on both sides of it.
    directories_init();
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    // Changes back to the starting directory so later tests run where they began.
    ASSERT_EQ(chdir(before), 0);
    string_cleanup_temporaries(mark, 0);
    // Twenty new temporaries would reuse any storage the clean-up released and overwrite a
    // directory kept there.
    for (int i = 0; i < 20; ++i) string_temporary_copy("a string that takes the place of a freed one", 44);
    const struct {
        RtString* value;
        const char* want;
    } cases[] = {{startup_directory, before}, {executable_directory, after}};
    for (const auto& c : cases) {
        ASSERT_NE(c.value, nullptr);
        EXPECT_FALSE(c.value->temporary);
        EXPECT_EQ(std::string(c.value->data, size_t(c.value->length)), c.want);
    }
    // The working directory after directories_init is the folder cut from the executable path.
    EXPECT_EQ(std::string(after), executable_folder(platform_executable_path()));
    string_cleanup_temporaries(mark, 0);
}

TEST(Startup, TimeBaseFallsOnACalendarSecond) {
    time_base_init();
    // day_ms_at_start is whole seconds and lies within one day.
    EXPECT_EQ(day_ms_at_start % 1000, 0u);
    EXPECT_LT(day_ms_at_start, 86400000u);
}

// A start time of day and the three low bytes of the tick count it must produce.
struct TickCase {
    uint32_t day_ms;
    uint8_t bytes[3];
};

TEST(MainLoop, TickCountFollowsTheClockAt18Point2PerSecond) {
    emulated_memory_clear();
    const TickCase cases[] = {
        {43200000, {0x40, 0xFF, 0x0B}},  // 12:00:00 -> 786240
        {0, {0, 0, 0}},
        {1000, {18, 0, 0}},
        {86399999, {0x7F, 0xFE, 0x17}},  // the last millisecond of the day: 1572479
        {86400000, {0, 0, 0}},           // midnight wraps
    };
    for (const TickCase& c : cases) {
        platform_test_set_clock_ms(5000);
        // The start and current clock readings are equal, so no time has elapsed and only
        // day_ms_at_start counts; for example, 1000 ms gives 18.2, stored as 18.
        clock_ms_at_start = 5000;
        day_ms_at_start = c.day_ms;
        tick_count_update();
        const uint8_t* m = emulated_memory();
        EXPECT_EQ(m[0x46C], c.bytes[0]) << c.day_ms;
        EXPECT_EQ(m[0x46D], c.bytes[1]) << c.day_ms;
        EXPECT_EQ(m[0x46E], c.bytes[2]) << c.day_ms;
        EXPECT_EQ(m[0x46F], 0) << c.day_ms;
    }
    // The clock moving on moves the count: two hours after 10:00:00.
    clock_ms_at_start = 1000;
    day_ms_at_start = 36000000;
    platform_test_set_clock_ms(1000 + 7200000);
    tick_count_update();
    // Two hours after 10:00:00 is noon, 43200000 ms, and at 0.0182 ticks per millisecond that
    // gives 786240.
    const uint32_t ticks = uint32_t(43200000.0 * 0.0182);
    // The three bytes are reassembled low byte first.
    EXPECT_EQ(emulated_memory()[0x46C] | emulated_memory()[0x46D] << 8 | emulated_memory()[0x46E] << 16, ticks);
    platform_test_clear_clock();
}

TEST(MainLoop, FramesAreDueOnEveryOtherCycle) {
    core_flags_reset();
    emulated_memory_clear();
    uint32_t parity = 0;
    const uint32_t before = frame_tick.load();
    // Four cycles that share one parity variable advance frame_tick by two, one frame for every
    // other cycle. They leave retrace marked as seen but not in progress.
    for (int i = 0; i < 4; ++i) main_loop_cycle(parity);
    EXPECT_EQ(frame_tick.load() - before, 2u);
    EXPECT_EQ(retrace_seen.load(), 1);
    EXPECT_EQ(retrace_in_progress.load(), 0);
}

TEST(TimerThread, ArmsThenFiresAndCatchesUpWhenFarBehind) {
    core_flags_reset();
    TimerRecord& r = timed_event_table()[0];
    r.handler = 1;
    r.state = 1;
    r.interval = 0.5;
    // The first pass only records 10.0. At 10.4 less than one interval has passed, and at 10.6 the
    // record fires and last_time steps by exactly one interval to 10.5.
    timed_events_service(10.0);
    EXPECT_EQ(r.last_time, 10.0) << "the first pass only arms";
    EXPECT_EQ(r.fired.load(), 0);
    timed_events_service(10.4);
    EXPECT_EQ(r.fired.load(), 0);
    timed_events_service(10.6);
    EXPECT_EQ(r.fired.load(), 1);
    EXPECT_EQ(r.last_time, 10.5);
    EXPECT_EQ(runtime_flags.event_flag.load(), 1);
    // Cleared by hand because no dispatch runs here.
    r.fired = 0;
    // 20.0 is nineteen intervals past 10.5, so last_time jumps to now instead of stepping.
    timed_events_service(20.0);
    EXPECT_EQ(r.last_time, 20.0) << "more than one interval behind starts again from now";
    core_flags_reset();
}

TEST(StartupDeath, ShutdownWaitsForBothThreadsThenExitsWithZero) {
    // Runs in a child because shutdown_run ends the process, and exit code 0 is the only pass.
    EXPECT_EXIT(
        {
            core_flags_reset();
            std::thread([] {
                while (!runtime_flags.stop_requested.load()) std::this_thread::yield();
                // Marks the program thread as ended (bit 1) once the stop is seen;
                // timer_thread_main sets its own bit when it ends.
                runtime_flags.threads_ended.fetch_or(1);
            }).detach();
            std::thread(timer_thread_main).detach();
            shutdown_run();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
