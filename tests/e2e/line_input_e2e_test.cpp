// The seed prompt in a real window: the question and the typed digits on the
// screen pixel for pixel (with the cursor cell inverted while input waits),
// a digit the 16-bit seed cannot take refused, Backspace and Enter, the
// numbers that follow against seeding with the same value directly, and the
// window closed while the prompt waits.
#include "window_checks.h"

#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/text/random_clock.h"

#include <cstdio>
#include <string>

namespace {

using LineInputWindow = WindowTest;

const std::string prompt = "Random-number seed (-32768 to 32767)? ";

// X key codes of the digit row and Backspace.
unsigned digit_key(char digit) { return digit == '0' ? 19 : 10 + unsigned(digit - '1'); }
constexpr unsigned backspace_key = 22;

void press(const XSession& x, unsigned keycode) {
    key_event(x, keycode, true);
    key_event(x, keycode, false);
}

// The program's mode-9 screen with the prompt and a typed line, the cursor
// cell after it shown as the line editor draws it.
Screenshot prompt_expected(const std::string& typed) {
    screen_from_zero();
    screen_set_mode(9, 0, 0, screen_mode_given);
    const std::string line = prompt + typed;
    text_print_bytes(line.data(), uint32_t(line.size()), false);
    ImageRecord& r = *image_display();
    const int x0 = (r.cursor_column - 1) * 8, y0 = (r.cursor_row - 1) * 14;
    for (int y = y0; y < y0 + 14; ++y)
        for (int x = x0; x < x0 + 8; ++x) {
            uint8_t& p = r.pixels[size_t(y) * r.width + x];
            p = uint8_t((p ^ r.foreground) & r.colour_mask);
        }
    return indexed_expected(r);
}

// What the program shows and prints after Enter: the seed and five numbers
// of the sequence seeded directly with it.
std::string numbers_after(int seed) {
    random_state_reset();
    random_seed_integer(seed);
    std::string text = "seed " + std::to_string(seed) + "\n";
    for (int i = 0; i < 5; ++i) {
        char number[32];
        snprintf(number, sizeof number, "%.8f\n", double(random_next(0, false)));
        text += number;
    }
    return text;
}

Screenshot result_expected(const std::string& typed, const std::string& printed) {
    screen_from_zero();
    screen_set_mode(9, 0, 0, screen_mode_given);
    const std::string line = prompt + typed;
    text_print_bytes(line.data(), uint32_t(line.size()), true);
    size_t start = 0;
    for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
        text_print_bytes(printed.data() + start, uint32_t(end - start), true);
    return indexed_expected(*image_display());
}

TEST_F(LineInputWindow, TypingBackspaceAndEnterAtTheSeedPrompt) {
    ProgramProcess p(x, "seed_prompt");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    auto shows = [&](const Screenshot& want) {
        const Screenshot got = shot_until(
            x, w, [&](const Screenshot& s) { return same(s, want); }, hang_limit_ms);
        return same(got, want) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << difference(got, want);
    };
    ASSERT_TRUE(shows(prompt_expected(""))) << "the prompt";

    focus_window(x, w);
    for (char c : std::string("40000")) press(x, digit_key(c));
    EXPECT_TRUE(shows(prompt_expected("4000"))) << "40000 typed: the last 0 is refused";
    press(x, backspace_key);
    EXPECT_TRUE(shows(prompt_expected("400"))) << "after Backspace";
    press(x, keycode::enter);

    const std::string want = numbers_after(400);
    EXPECT_EQ(p.stdout_once_it_holds(want, hang_limit_ms), want);
    EXPECT_TRUE(shows(result_expected("400", want))) << "the seed and the numbers";

    // The same seed given directly, without the prompt, gives the same numbers.
    {
        ProgramProcess direct(x, "seed_prompt", {"400"});
        EXPECT_EQ(direct.stdout_once_it_holds(want, 10000), want);
    }
    closes_cleanly(p, w);
}

TEST_F(LineInputWindow, ClosingTheWindowWhileThePromptWaitsExitsWithZero) {
    ProgramProcess p(x, "seed_prompt");
    Window w = 0;
    ASSERT_NO_FATAL_FAILURE(snapped_window(p, w));
    const Screenshot want = prompt_expected("");
    const Screenshot got = shot_until(
        x, w, [&](const Screenshot& s) { return same(s, want); }, hang_limit_ms);
    ASSERT_TRUE(same(got, want)) << difference(got, want);
    closes_cleanly(p, w);
    EXPECT_EQ(p.stdout_text(), "");  // no seed was taken
}

}  // namespace
