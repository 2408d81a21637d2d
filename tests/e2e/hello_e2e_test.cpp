// The example program of docs/writing-programs.md (examples/hello) holds to
// what the guide says it does: its three lines and its framed colour bars on
// the mode-12 screen pixel for pixel, and a key ends it with exit code 0.
//
// The plain suite runs the copy built in this tree; the package check runs
// the same test on the copy built against the installed package
// (E2E_PROGRAMS_DIR, see x_session.h).
#include "window_checks.h"

#include "runtime/screen/console.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/strings.h"

namespace {

struct Hello : WindowTest {
    // The screen the guide describes, drawn here by the runtime's own screen code.
    Screenshot expected() {
        string_storage_init();
        screen_set_mode(12, 0, 0, screen_mode_given);
        for (const char* line : {"Hello from the PC screen runtime!", "Pixels drawn: 65536", "Press any key to end."})
            text_print(string_from_text(line), true);
        for (int y = 100; y <= 355; ++y)
            for (int x = 200; x <= 455; ++x) {
                const bool frame = x == 200 || x == 455 || y == 100 || y == 355;
                pixel_set(float(x), float(y), frame ? 15 : (x - 200) / 16, pixel_colour_given);
            }
        return indexed_expected(*image_display());
    }
};

TEST_F(Hello, ShowsItsLinesAndColourBarsAndAKeyEndsItWithCodeZero) {
    const Screenshot want = expected();
    ProgramProcess p(x, "hello");
    const Window w = find_window(x, "Untitled", 10000);
    ASSERT_NE(w, 0u) << p.stderr_text();
    ASSERT_TRUE(window_size_is(x, w, 640, 480, 5000)) << "the window did not snap to the mode-12 frame";
    const Screenshot got = shot_until(x, w, [&](const Screenshot& s) { return same(s, want); }, 5000);
    if (!same(got, want)) write_ppm(got, "hello_got.ppm");
    ASSERT_TRUE(same(got, want)) << difference(got, want);

    focus_window(x, w);
    key_event(x, keycode::letter_a, true);
    key_event(x, keycode::letter_a, false);
    EXPECT_EQ(p.wait_exit(5000), 0) << p.stderr_text();
    expect_no_alert();
    expect_no_race_report(p);
}

}  // namespace
