// Keyboard line input driven as a person types: keys go into the keyboard
// ring from a second thread while line_input reads them, and the test looks
// at what the targets hold and what the screen shows afterwards.
#include "runtime/screen/line_input.h"
#include "runtime/core/flags.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/test_seams.h"
#include "runtime/screen/input_fields.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"
#include "screen_fixture.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Types keys into the keyboard ring, a ring's worth at a time as the reader
// empties it (the ring holds 15 entries).
class Typist {
public:
    explicit Typist(std::string keys)
        : thread_([keys = std::move(keys)] {
              size_t next = 0;
              while (next < keys.size()) {
                  if (!keyboard_ring_empty()) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      continue;
                  }
                  for (int i = 0; i < 15 && next < keys.size(); ++i) keyboard_ring_append(uint8_t(keys[next++]), 0);
              }
          }) {}
    ~Typist() { thread_.join(); }

private:
    std::thread thread_;
};

enum : uint32_t {
    i8 = 8,
    u8 = 8 | input_unsigned,
    i16 = 16,
    i32 = 32,
    i64 = 64,
    u64 = 64 | input_unsigned,
    f32 = 32 | input_floating,
    f64 = 64 | input_floating,
    f80 = 256 | input_floating,
    str = input_string,
    line_str = input_string | input_line_mode,
};

// Storage for one target of any type.
struct Target {
    uint32_t type;
    alignas(16) uint8_t bytes[32] = {};
    RtString* string = nullptr;

    void* address() { return type & input_string ? static_cast<void*>(string) : bytes; }

    // The stored value as text: integers in decimal, floats with enough
    // digits to tell them apart, strings as they are.
    std::string value() const {
        char text[64];
        if (type & input_string) return std::string(string->data, size_t(string->length));
        if (type & input_floating) {
            double v;
            if ((type & input_size_mask) == 32) {
                float f;
                memcpy(&f, bytes, 4);
                v = f;
            } else if ((type & input_size_mask) == 64) {
                memcpy(&v, bytes, 8);
            } else {
                long double x = 0;
                memcpy(&x, bytes, input_extended_bytes);
                v = double(x);
            }
            snprintf(text, sizeof text, "%.9g", v);
            return text;
        }
        const uint32_t size = (type & input_size_mask) / 8;
        uint64_t bits = 0;
        memcpy(&bits, bytes, size);
        if (type & input_unsigned) {
            snprintf(text, sizeof text, "%" PRIu64, bits);
        } else {
            const int shift = 64 - int(size) * 8;
            snprintf(text, sizeof text, "%" PRId64, int64_t(bits << shift) >> shift);
        }
        return text;
    }
};

class LineInput : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        string_storage_init();
        keyboard_ring_reset();
        runtime_flags.stop_requested.store(0);
        targets_.clear();
    }
    void TearDown() override {
        runtime_flags.stop_requested.store(0);
        ScreenTest::TearDown();
    }

    Target& target(uint32_t type, int32_t fixed_length = -1) {
        targets_.push_back(std::make_unique<Target>());
        Target& t = *targets_.back();
        t.type = type;
        if (type & input_string) {
            t.string = fixed_length >= 0 ? string_fixed(reinterpret_cast<char*>(t.bytes), fixed_length, false)
                                         : string_permanent_copy("old", 3);
        } else {
            memset(t.bytes, 0x5A, sizeof t.bytes);  // stale bytes the set-up must clear
        }
        const int32_t index = int32_t(targets_.size());
        input_targets.input_address[index] = t.address();
        input_targets.input_type[index] = type;
        return t;
    }

    // Runs line_input over the targets made so far until a stop request
    // comes 60 ms later: the screen then shows what it did while waiting.
    // Only the stop is asked for, as the stopping thread does before it
    // raises the event flag: the input raises it, so that the statement that
    // asked ends in the event check that parks the program.
    void input_until_stopped(bool line_end) {
        runtime_flags.event_flag.store(0);
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            runtime_flags.stop_requested.store(1);
        });
        line_input(int32_t(targets_.size()), line_end);
        stopper.join();
        EXPECT_NE(runtime_flags.event_flag.load(), 0) << "the statement after the input would run";
        runtime_flags.stop_requested.store(0);
        runtime_flags.event_flag.store(0);
    }

    // Types keys followed by Enter into line_input over the targets made so far.
    void type_line(const std::string& keys, bool line_end = false) {
        Typist typist(keys + "\r");
        line_input(int32_t(targets_.size()), line_end);
    }

    // The text of rows first..last of a text screen, each row's trailing
    // blanks dropped only on the last row.
    std::string screen_text(int first = 1, int last = 4) {
        std::string text;
        for (int row = first; row <= last; ++row)
            for (int c = 1; c <= dest().width; ++c) text += char(cell(dest(), row, c) & 0xFF);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }

    std::vector<std::unique_ptr<Target>> targets_;
};

struct TypedCase {
    uint32_t type;
    std::string keys;    // Enter is added; \b is Backspace, \t Tab
    std::string screen;  // what the line shows afterwards
    std::string stored;  // the target's value
};

class TypedLine : public LineInput, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedLine, KeepsOnlyWhatTheTargetCanHold) {
    const TypedCase& c = GetParam();
    Target& t = target(c.type);
    type_line(c.keys);
    EXPECT_EQ(screen_text(), c.screen);
    EXPECT_EQ(t.value(), c.stored);
    EXPECT_EQ(PendingError.load(), 0u);
}

const std::string x255(255, 'x');

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedLine,
    ::testing::Values(
        // The random seed's signed 16-bit target.
        TypedCase{i16, "40000", "4000", "4000"}, TypedCase{i16, "-32768", "-32768", "-32768"},
        TypedCase{i16, "-32769", "-3276", "-3276"}, TypedCase{i16, "32767", "32767", "32767"},
        TypedCase{i16, "007", "0", "0"}, TypedCase{i16, "-", "-", "0"}, TypedCase{i16, "-05", "-0", "0"},
        TypedCase{i16, "&H7FFF", "&H7FFF", "32767"}, TypedCase{i16, "&HFFFF", "&HFFFF", "-1"},
        TypedCase{i16, "&H10000", "&H1000", "4096"}, TypedCase{i16, "&h0FFFF", "&h0FFF", "4095"},
        TypedCase{i16, "&o177777", "&o177777", "-1"}, TypedCase{i16, "&O200000", "&O20000", "8192"},
        TypedCase{i16, "&X1", "&", "0"}, TypedCase{i16, "&H", "&H", "0"}, TypedCase{i16, "1,2", "12", "12"},
        TypedCase{i16, "", "", "0"}, TypedCase{i16, "\b\b7", "7", "7"}, TypedCase{i16, "12\b3", "13", "13"},
        TypedCase{i16, "123\t4", "1234", "1234"}, TypedCase{i16, "1a2 3", "123", "123"},
        // Other widths and signs.
        TypedCase{u8, "256", "25", "25"}, TypedCase{u8, "-1", "1", "1"}, TypedCase{i8, "-129", "-12", "-12"},
        TypedCase{i8, "&HFF", "&HFF", "-1"}, TypedCase{i32, "2147483648", "214748364", "214748364"},
        TypedCase{i32, "-2147483648", "-2147483648", "-2147483648"},
        TypedCase{i32, "&O37777777777", "&O37777777777", "-1"},
        // 64-bit limits: the extreme values, and one above each.
        TypedCase{u64, "18446744073709551615", "18446744073709551615", "18446744073709551615"},
        TypedCase{u64, "18446744073709551616", "1844674407370955161", "1844674407370955161"},
        TypedCase{u64, "184467440737095516150", "18446744073709551615", "18446744073709551615"},
        TypedCase{i64, "9223372036854775807", "9223372036854775807", "9223372036854775807"},
        TypedCase{i64, "9223372036854775808", "922337203685477580", "922337203685477580"},
        TypedCase{i64, "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
        TypedCase{i64, "-9223372036854775809", "-922337203685477580", "-922337203685477580"},
        TypedCase{u64, "&HFFFFFFFFFFFFFFFF", "&HFFFFFFFFFFFFFFFF", "18446744073709551615"},
        TypedCase{u64, "&O1777777777777777777777", "&O1777777777777777777777", "18446744073709551615"},
        TypedCase{u64, "&O2" + std::string(21, '0'), "&O2" + std::string(20, '0'), "2305843009213693952"},
        // Single precision.
        TypedCase{f32, "1.5D3", "1.53", "1.52999997"}, TypedCase{f32, "1.5E3", "1.5E3", "1500"},
        TypedCase{f32, "123456789", "123456789", "123456792"}, TypedCase{f32, "1.2345678", "1.2345678", "1.23456776"},
        TypedCase{f32, "1.23456789", "1.2345678", "1.23456776"}, TypedCase{f32, "1.5e", "1.5e", "1.5"},
        TypedCase{f32, "-.5", "-.5", "-0.5"}, TypedCase{f32, "05", "0", "0"},
        TypedCase{f32, "0.05", "0.05", "0.0500000007"}, TypedCase{f32, "1.e5", "1.5", "1.5"},
        TypedCase{f32, "3.402823E38", "3.402823E38", "3.40282306e+38"},
        TypedCase{f32, "3.4028236E38", "3.4028236E3", "3402.82349"}, TypedCase{f32, "1E39", "1E3", "1000"},
        TypedCase{f32, "1.5E-45", "1.5E-45", "1.40129846e-45"}, TypedCase{f32, "1E-45", "1E-4", "9.99999975e-05"},
        TypedCase{f32, "&H10", "&H10", "16"},
        // Double and extended: D is an exponent there.
        TypedCase{f64, "1.5D3", "1.5D3", "1500"}, TypedCase{f64, "1.8D308", "1.8D30", "1.8e+30"},
        TypedCase{f64, "12345678.123456789", "12345678.12345678", "12345678.1"},
        TypedCase{f80, "2.5d-3", "2.5d-3", "0.0025"},
        // Strings: quotes, commas and the 255-byte limit.
        TypedCase{str, "\"a,b\"", "\"a,b\"", "a,b"}, TypedCase{str, "\"a,b\"c", "\"a,b\"", "a,b"},
        TypedCase{str, "a\"b", "a\"b", "a\"b"}, TypedCase{str, "a,b", "ab", "ab"},
        TypedCase{str, "abc\td", "abc     d", "abc     d"}, TypedCase{str, x255 + "yz", x255, x255},
        TypedCase{line_str, "a,\"b\",c", "a,\"b\",c", "a,\"b\",c"}));

TEST_F(LineInput, FieldsGoToTheirTargetsInTurn) {
    Target& number = target(i16);
    Target& text = target(str);
    Target& real = target(f64);
    // A fourth field is refused; Backspace over a comma makes the field
    // before it the one being typed again.
    type_line("12,\"x,y\",2.5,\b\b\b\b,3");
    EXPECT_EQ(screen_text(), "12,\"x,y\",3");
    EXPECT_EQ(number.value(), "12");
    EXPECT_EQ(text.value(), "x,y");
    EXPECT_EQ(real.value(), "3");
}

TEST_F(LineInput, AFixedLengthStringHoldsNoMoreThanItsLength) {
    Target& t = target(str, 3);
    type_line("abcd");
    EXPECT_EQ(screen_text(), "abc");
    EXPECT_EQ(t.value(), "abc");
    type_line("z");
    EXPECT_EQ(t.value(), "z  ");
}

TEST_F(LineInput, EnterLeavesTheCursorAndOptionallyEndsTheLine) {
    print("Seed? ");
    Target& t = target(i16);
    type_line("42", true);
    EXPECT_EQ(screen_text(1, 1), "Seed? 42");
    EXPECT_EQ(t.value(), "42");
    EXPECT_EQ(dest().cursor_row, 2);
    EXPECT_EQ(dest().cursor_column, 1);
    const int32_t other = image_new(8, 8, 0, false);
    image_set_source(other);
    type_line("7", false);
    EXPECT_EQ(dest().cursor_row, 2);
    EXPECT_EQ(dest().cursor_column, 2);
    EXPECT_EQ(image_get_source(), other);
}

TEST_F(LineInput, MisuseIsErrorFiveAndAPendingErrorDoesNothing) {
    EXPECT_EQ((line_input(0, false), take_error()), 5u);
    target(48);  // no 48-bit integers
    EXPECT_EQ((line_input(1, false), take_error()), 5u);
    input_targets.input_type[1] = i16;
    error_raise(7);
    line_input(1, false);  // returns at once: no key is waited for
    EXPECT_EQ(take_error(), 7u);
}

TEST_F(LineInput, AStopRequestEndsTheWaitAndLeavesTheTargets) {
    Target& t = target(i16);
    keyboard_ring_append('5', 0);
    input_until_stopped(true);
    EXPECT_EQ(t.value(), "5");
    EXPECT_EQ(screen_text(1, 1), "5");
    EXPECT_EQ(dest().cursor_row, 1);  // no line end
}

// Typing past the screen's last column wraps and scrolls the print window;
// Backspace brings back what the scroll pushed away, pixel for pixel.
class GraphicsLineInput : public LineInput {
protected:
    void SetUp() override {
        LineInput::SetUp();
        screen_set_mode(9, 0, 0, screen_mode_given);
        // Distinct rows, so a scroll left behind would show.
        for (int row = 1; row <= 25; ++row) {
            dest().foreground = row % 15 + 1;
            text_locate(row, 1, 0, 0, 0, locate_row_given | locate_column_given);
            print("row " + std::to_string(row));
        }
        dest().foreground = 14;
        text_locate(25, 70, 0, 0, 0, locate_row_given | locate_column_given);
        print("Name? ");  // the cursor is at column 76 of the last row
    }
    std::vector<uint8_t> pixels() { return std::vector<uint8_t>(dest().pixels, dest().pixels + 640 * 350); }
};

TEST_F(GraphicsLineInput, BackspaceAfterAWrapAndScrollRestoresTheScreen) {
    const int32_t copies = int32_t(image_table_count());
    target(str);
    type_line("1234567\b\b\b");
    // Both copies of the screen were freed.
    EXPECT_FALSE(image_record(copies)->in_use);
    EXPECT_FALSE(image_record(copies + 1)->in_use);
    const std::vector<uint8_t> edited = pixels();
    const int16_t row = dest().cursor_row, column = dest().cursor_column;

    SetUp();
    target(str);
    type_line("1234");
    EXPECT_EQ(pixels(), edited);
    EXPECT_EQ(row, dest().cursor_row);
    EXPECT_EQ(column, dest().cursor_column);
    EXPECT_EQ(row, 25);
    EXPECT_EQ(column, 80);
}

TEST_F(GraphicsLineInput, TheCursorIsTheCellInverseWhileWaiting) {
    target(str);
    const std::vector<uint8_t> clean = pixels();
    // A stop request leaves the cursor drawn.
    input_until_stopped(false);
    const std::vector<uint8_t> waiting = pixels();
    // Cell (25, 76) is XOR the foreground 14; nothing else changed.
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = size_t(y) * 640 + x;
            const bool in_cell = y >= 24 * 14 && x >= 75 * 8 && x < 76 * 8;
            ASSERT_EQ(waiting[i], in_cell ? uint8_t(clean[i] ^ 14) : clean[i]) << x << "," << y;
        }
    SetUp();
    target(str);
    type_line("");
    EXPECT_EQ(pixels(), clean);  // removed again at Enter
}

TEST_F(LineInput, OnThirtyTwoBitImagesTheCursorIsOnePixelWideAndBlinks) {
    image_set_destination(image_new(32, 32, 32, true));
    const ImageRecord& r = dest();
    const int ch = image_char_height(r);
    ASSERT_GT(ch, 0);
    target(str);
    const std::vector<uint32_t> clean(reinterpret_cast<const uint32_t*>(r.pixels),
                                      reinterpret_cast<const uint32_t*>(r.pixels) + 32 * 32);
    // Bit 9 of the millisecond clock: set in the hidden phase, clear in the shown one.
    for (const uint64_t phase_ms : {512u, 0u}) {
        platform_test_set_clock_ms(phase_ms);
        input_until_stopped(false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool cursor = phase_ms == 0 && x == 0 && y < ch;
                const uint32_t before = clean[size_t(y) * 32 + x];
                ASSERT_EQ(pixel32(r, x, y), cursor ? before ^ uint32_t(r.foreground) : before)
                    << phase_ms << ": " << x << "," << y;
            }
    }
    platform_test_clear_clock();
}

TEST_F(LineInput, TheConsoleReadsStandardInputWithoutEcho) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const int saved_stdin = dup(0);
    dup2(pipe_ends[0], 0);
    const char typed[] = "12x\r\n34\n";
    ASSERT_EQ(write(pipe_ends[1], typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
    dest().is_console = 1;
    Target& t = target(i16);
    line_input(1, true);
    const std::string first = t.value();
    line_input(1, true);
    dup2(saved_stdin, 0);
    close(saved_stdin);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    EXPECT_EQ(first, "12");
    EXPECT_EQ(t.value(), "34");
    EXPECT_EQ(screen_text(1, 1), "");
}

TEST_F(LineInput, TheRandomSeedAsksForASignedSixteenBitNumber) {
    random_state_reset();
    Typist typist("-40000\r");
    random_seed(0, 0);
    EXPECT_EQ(screen_text(1, 1), "Random-number seed (-32768 to 32767)? -4000");
    EXPECT_EQ(dest().cursor_row, 2);
    EXPECT_EQ(random_state_get(), (uint32_t(uint16_t(-4000)) << 8) | (327680u & 255));
}

}  // namespace
