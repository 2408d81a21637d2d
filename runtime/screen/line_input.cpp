// The line editor on the screen: set-up, the key loop with its cursor, the
// echo, and the rebuilding of the screen after a removal. A removal does not
// try to undo what the echo did (a wrap, a scroll of the print window);
// instead the line is printed again, from the cursor where input began, onto
// a copy of the screen as it was then, and that copy becomes the screen.
#include "line_input.h"

#include "console.h"
#include "image.h"
#include "image_ops.h"
#include "input_fields.h"
#include "line_buffer.h"
#include "pixels.h"
#include "runtime/core/display_words.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/core/machine.h"
#include "runtime/core/program.h"
#include "runtime/input/keyboard_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/text/program_scope.h"
#include "runtime/text/strings.h"
#include "screen_state.h"

#include <algorithm>

namespace {

constexpr uint32_t key_poll_ms = 10;
constexpr uint64_t blink_phase_bit = 512;  // 512 ms shown, 512 ms hidden

// One call's working state.
struct LineInputCall {
    int32_t destination = 0;  // image number
    int32_t backup = 0;       // handles of the two copies
    int32_t scratch = 0;
    int16_t column = 0, row = 0;
    uint8_t wrap_pending = 0;
    bool console = false;
    bool blinking = false;      // the one-pixel blinking cursor
    bool cursor_shown = false;  // the graphics cursor is drawn
};

void echo_byte(uint8_t byte, void*) {
    const char c = char(byte);
    text_print_bytes(&c, 1, false);
}

void screen_rebuild(const LineBuffer& line, void* context) {
    auto& call = *static_cast<LineInputCall*>(context);
    if (call.console) return;
    screen_page_copy(call.backup, call.scratch);
    select_destination(-call.scratch);
    ImageRecord& scratch = *image_destination();
    scratch.cursor_column = call.column;
    scratch.cursor_row = call.row;
    scratch.wrap_pending = call.wrap_pending;
    // Byte by byte, as the echo printed them, so the wraps come out alike.
    for (uint32_t i = 0; i < line.length; ++i) text_print_bytes(line.bytes + i, 1, false);
    select_destination(call.destination);
    screen_page_copy(call.scratch, -call.destination);
    ImageRecord& destination = *image_destination();
    destination.cursor_column = scratch.cursor_column;
    destination.cursor_row = scratch.cursor_row;
    // The owed line end too: the next echo must wrap as typing would have.
    destination.wrap_pending = scratch.wrap_pending;
}

// Draws or removes the graphics cursor: each pixel of the character cell at
// the cursor (or of its first column only) XOR the foreground.
void cursor_toggle(LineInputCall& call) {
    ImageRecord& r = *image_destination();
    const int32_t cw = std::max(image_char_width(r), 1), ch = std::max(image_char_height(r), 1);
    const int64_t x0 = int64_t(r.cursor_column - 1) * cw, y0 = int64_t(r.cursor_row - 1) * ch;
    const int64_t x1 = std::min<int64_t>(x0 + (call.blinking ? 1 : cw), r.width);
    const int64_t y1 = std::min<int64_t>(y0 + ch, r.height);
    const uint8_t no_blend = r.no_blend;
    r.no_blend = 1;
    for (int64_t y = std::max<int64_t>(y0, 0); y < y1; ++y)
        for (int64_t x = std::max<int64_t>(x0, 0); x < x1; ++x)
            pixel_write(int32_t(x), int32_t(y), pixel_read(int32_t(x), int32_t(y)) ^ uint32_t(r.foreground));
    r.no_blend = no_blend;
    call.cursor_shown = !call.cursor_shown;
}

void cursor_show(LineInputCall& call) {
    if (call.console || image_destination()->is_text) return;
    const bool wanted = !call.blinking || (clock_ms() & blink_phase_bit) == 0;
    if (wanted != call.cursor_shown) cursor_toggle(call);
}

void cursor_remove(LineInputCall& call) {
    if (call.cursor_shown) cursor_toggle(call);
}

// The next key's bytes: 1 byte for a key the editor takes, 0 for none or an
// extended key.
uint32_t key_next(const LineInputCall& call, LineBuffer& line, uint32_t mark, uint8_t& byte) {
    uint32_t length = 0;
    if (line_buffer_owed_space(line)) {
        byte = ' ';
        length = 1;
    } else if (call.console) {
        const int32_t c = console_key_read();
        if (c >= 0) {
            byte = uint8_t(c);
            length = 1;
        }
    } else {
        platform_sleep_ms(key_poll_ms);
        const RtString* key = key_read();
        length = uint32_t(std::max(key->length, 0));
        if (length) byte = uint8_t(key->data[0]);
        const int32_t suppressed = runtime_flags.events_suppressed.exchange(1);
        program_idle();
        runtime_flags.events_suppressed.store(suppressed);
    }
    string_cleanup_temporaries(mark, 0);
    return length;
}

// A frame is wanted before the program goes on when it draws its own frames.
void auto_display_restore(int32_t saved) {
    if (saved != 0) return;
    auto_display.store(-1);
    while (auto_display.load() == -1) {
        // Without the main loop (no threads yet, or stopping) nobody would answer.
        if (runtime_flags.threads_started.load() == 0 || program_stop_seen()) {
            auto_display.store(0);
            break;
        }
        platform_sleep_ms(1);
    }
}

}  // namespace

void line_input(int32_t n, bool line_end) {
    if (error_pending()) return;
    if (!input_targets_valid(n)) {
        error_raise(5);
        return;
    }
    const uint32_t mark = string_temporary_count();
    const int32_t saved_auto_display = auto_display.exchange(1);
    const int32_t saved_source = image_source_number();
    LineInputCall call;
    call.destination = image_destination_number();
    select_source(call.destination);

    call.backup = image_copy(-call.destination, 0, false);
    if (call.backup == -1) error_raise(516);
    call.scratch = image_copy(-call.destination, 0, false);
    if (call.scratch == -1) error_raise(517);

    ImageRecord* d = image_destination();
    call.column = d->cursor_column;
    call.row = d->cursor_row;
    call.wrap_pending = d->wrap_pending;
    call.console = d->is_console;
    call.blinking = d->font > 31 || d->bits_per_pixel == 32 || d->mode == 256;
    const uint8_t saved_cursor_visible = d->cursor_visible;
    d->cursor_visible = 1;

    input_targets_clear(n);
    LineBuffer line;
    line_buffer_start(line, n);
    const LineBufferHooks hooks{call.console ? nullptr : echo_byte, screen_rebuild, &call};

    for (;;) {
        cursor_show(call);
        uint8_t byte = 0;
        const uint32_t length = key_next(call, line, mark, byte);
        if (program_stop_seen()) return;
        if (length != 1) continue;
        cursor_remove(call);
        const LineKey result = line_buffer_key(line, byte, hooks);
        if (result == LineKey::enter) break;
        if (result == LineKey::bell) text_print_bytes("\a", 1, false);
    }

    if (line_end && !call.console) text_print_bytes(nullptr, 0, true);
    image_destination()->cursor_visible = saved_cursor_visible;
    image_free(call.backup, true);
    image_free(call.scratch, true);
    auto_display_restore(saved_auto_display);
    select_source(saved_source);
}
