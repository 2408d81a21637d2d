// Text frames: character cells drawn through the screen's font, with blinking
// characters and the blinking cursor. A text frame starts from a copy of the
// last one and redraws only the cells that changed.
#include "producer_state.h"
#include "runtime/core/display_words.h"
#include "runtime/core/error.h"
#include "runtime/screen/fonts.h"

#include <cstdlib>
#include <cstring>

CursorRows cursor_rows(int32_t s, int32_t e, int32_t ch) {
    const int32_t bottom = ch - 1;
    // The short bottom shapes sit one row up in a 16-row cell, like the
    // adapters' underline cursor; the lower half always reaches the bottom.
    const int32_t short_bottom = bottom == 15 ? 14 : bottom;
    int32_t first = 0, last = -1;
    auto up_from_bottom = [&](int32_t rows, int32_t from) {
        first = from - rows + 1;
        last = from;
    };
    if (e == 0 && s != 0) {
    } else if (e == 0 && s == 0) {
        first = last = 0;
    } else if (e < s) {
        first = e, last = bottom;
    } else if (s == e && s <= 3) {
        first = last = s;
    } else if (s == e) {
        up_from_bottom(1, short_bottom);
    } else if (s >= 3 && e == s + 1) {
        up_from_bottom(2, short_bottom);
    } else if (s >= 3 && e == s + 2) {
        up_from_bottom(3, short_bottom);
    } else if (s >= 3) {
        up_from_bottom(ch / 2, bottom);
    } else if (s <= 1 && e <= 3) {
        first = s, last = e;
    } else if (s <= 1) {
        first = s, last = bottom;
    } else if (e == 3) {
        first = 2, last = 3;
    } else if (e == 4) {
        up_from_bottom(3, short_bottom);
    } else {
        first = 2, last = bottom;
    }
    if (first >= ch || last < first) return {};
    if (first < 0) first = 0;
    if (last > bottom) last = bottom;
    return {first, last - first + 1};
}

namespace {

// One cell of cw x ch pixels at (x, y); glyph rows are 8 bytes, drawn twice
// across in the 16-wide fonts.
void cell_draw(uint32_t* frame, int32_t stride, int32_t x, int32_t y, const uint8_t* glyph, int32_t cw, int32_t ch,
               uint32_t fg, uint32_t bg) {
    const uint32_t diff = fg ^ bg;
    uint32_t* row = frame + int64_t(y) * stride + x;
    for (int32_t r = 0; r < ch; ++r, row += stride, glyph += 8) {
        if (cw == 8) {
            for (int c = 0; c < 8; ++c) row[c] = bg ^ (diff & (glyph[c] ? 0xFFFFFFFFu : 0u));
        } else {
            for (int c = 0; c < 8; ++c) row[2 * c] = row[2 * c + 1] = bg ^ (diff & (glyph[c] ? 0xFFFFFFFFu : 0u));
        }
    }
}

bool grow(uint16_t*& buffer, uint64_t& size, uint64_t bytes) {
    free(buffer);
    buffer = static_cast<uint16_t*>(malloc(bytes ? bytes : 2));
    size = buffer ? bytes : 1;
    return buffer != nullptr;
}

}  // namespace

bool frame_text_path(SoftwareFrame& slot, const ImageRecord& screen) {
    ProducerState& st = producer_state();
    // Fonts from files never reach a text screen; anything else has no shape to draw.
    if (!font_is_builtin(screen.font) || !screen.pixels || !screen.palette) return false;
    const int32_t cw = font_table.width[screen.font];
    const int32_t ch = font_table.height[screen.font];
    const int32_t columns = screen.width, rows = screen.height;
    const uint64_t cells = uint64_t(columns) * rows;
    const uint64_t bytes = cells * 2;

    bool valid = previous_frame_valid.load() != 0;
    if (bytes != st.text_cells_bytes) {
        if (!grow(st.text_cells, st.text_cells_bytes, bytes)) return false;
        valid = false;
    }
    if (software_layer_position.load() == 0 && valid) return false;
    if (!valid) {
        screen_shared_access(st.palette_copy, screen.palette, sizeof st.palette_copy, false);
    } else if (screen_shared_access(st.palette_copy, screen.palette, sizeof st.palette_copy, true)) {
        screen_shared_access(st.palette_copy, screen.palette, sizeof st.palette_copy, false);
        valid = false;
    }
    // One consistent view of the cells for the whole pass.
    if (st.cell_snapshot_bytes < bytes) {
        if (!grow(st.cell_snapshot, st.cell_snapshot_bytes, bytes)) return false;
    }
    screen_shared_access(st.cell_snapshot, screen.pixels, bytes, false);
    const uint16_t* cell = st.cell_snapshot;

    const bool phase = (frame_tick.load() & 8) != 0;
    int32_t cursor_x = screen.cursor_column - 1, cursor_y = screen.cursor_row - 1;
    if (screen.wrap_pending == 2 && cursor_y != rows - 1) cursor_x = 0, cursor_y += 1;
    const bool cursor_moved = cursor_x != st.cursor_column || cursor_y != st.cursor_row;
    const bool char_phase_changed = phase != st.char_blink_phase;
    const bool cursor_phase_changed = phase != st.cursor_blink_phase;

    bool changed =
        !valid || memcmp(cell, st.text_cells, bytes) != 0 || char_phase_changed || cursor_phase_changed || cursor_moved;
    if (!changed) return false;
    if (!frame_make_room(slot, columns * cw, rows * ch)) return false;
    if (valid) {
        const SoftwareFrame* last = frame_newest_ready_or_shown();
        if (!last) {
            alert_text("Text Screen Update: Failed to locate previous frame's data for comparison");
            valid = false;
        } else if (last->width != slot.width || last->height != slot.height) {
            // A frame of another size cannot stand in for this one.
            valid = false;
        } else {
            memcpy(slot.pixels, last->pixels, uint64_t(slot.width) * slot.height * 4);
        }
    }

    const int64_t cursor_cell = cursor_y >= 0 && cursor_y < rows && cursor_x >= 0 && cursor_x < columns
                                    ? int64_t(cursor_y) * columns + cursor_x
                                    : -1;
    const int64_t last_cursor_cell =
        st.cursor_row >= 0 && st.cursor_column >= 0 ? int64_t(st.cursor_row) * columns + st.cursor_column : -1;
    const CursorRows block = cursor_rows(screen.cursor_start, screen.cursor_stop, ch);
    const bool cursor_on = screen.cursor_visible && phase;
    for (int64_t i = 0; i < int64_t(cells); ++i) {
        const uint16_t value = cell[i];
        const uint32_t a = value >> 8;
        // The new cursor cell is redrawn when the cursor moved, so the cursor
        // shows at once where it now is, not only at the next phase change.
        const bool redraw = !valid || st.text_cells[i] != value || ((a & 0x80) && char_phase_changed) ||
                            (i == cursor_cell && (cursor_phase_changed || cursor_moved)) ||
                            (i == last_cursor_cell && cursor_moved);
        if (!redraw) continue;
        st.text_cells[i] = value;
        uint32_t f = a & 15, b;
        if (st.blink_attribute_mode) {
            b = (a >> 4) & 7;
            if ((a & 0x80) && phase) f = b;
        } else {
            b = a >> 4;
        }
        const int32_t x = int32_t(i % columns) * cw, y = int32_t(i / columns) * ch;
        cell_draw(slot.pixels, slot.width, x, y, font_glyph(screen.font, value & 0xFF), cw, ch, st.palette_copy[f],
                  st.palette_copy[b]);
        if (cursor_on && i == cursor_cell) {
            const uint32_t colour = st.palette_copy[a & 15];
            for (int32_t r = block.first; r < block.first + block.count; ++r) {
                uint32_t* p = slot.pixels + int64_t(y + r) * slot.width + x;
                for (int32_t c = 0; c < cw; ++c) p[c] = colour;
            }
        }
    }
    st.char_blink_phase = st.cursor_blink_phase = phase;
    st.cursor_column = cursor_x;
    st.cursor_row = cursor_y;
    return true;
}
