// The key rules of the line editor on the bare buffer.
#include "line_buffer.h"

#include "input_fields.h"

void line_buffer_start(LineBuffer& line, int32_t targets) {
    line.length = 0;
    line.tab_owed = 0;
    line.targets = targets;
    line_buffer_validate(line, LineBufferHooks{});
}

void line_buffer_validate(LineBuffer& line, const LineBufferHooks& hooks) {
    // The empty line always reads (as 0 or ""), so the loop ends.
    while (!input_line_check(line.bytes, line.length, line.targets, false) && line.length > 0) {
        // Only the last byte goes, and the check looks only at the field now being typed, because
        // the fields before it were accepted when they were typed.
        --line.length;
        if (hooks.rebuild) hooks.rebuild(line, hooks.context);
    }
}

LineKey line_buffer_key(LineBuffer& line, uint8_t key, const LineBufferHooks& hooks) {
    switch (key) {
        case 13:
            return LineKey::enter;
        case 8:
            if (line.length == 0) return LineKey::ignored;
            --line.length;
            if (hooks.rebuild) hooks.rebuild(line, hooks.context);
            line_buffer_validate(line, hooks);
            return LineKey::edited;
        case 9:
            // This owes spaces up to the next multiple of 8: length 5 owes 3, and length 8 owes a
            // full 8. The caller feeds them back one at a time as ordinary keys.
            line.tab_owed = 8 - line.length % 8;
            return LineKey::edited;
        case 7:
            return LineKey::bell;
        // Line feed and these other control bytes change nothing, so only 13 ends the line.
        case 10:
        case 11:
        case 12:
        case 28:
        case 29:
        case 30:
        case 31:
            return LineKey::ignored;
        default:
            if (line.length >= line_buffer_capacity) return LineKey::ignored;
            // The buffer has no terminator; length alone bounds it.
            line.bytes[line.length++] = char(key);
            // The echo comes before validation, so a rejected byte appears briefly and is then
            // taken off the screen by the rebuild hook.
            if (hooks.echo) hooks.echo(key, hooks.context);
            line_buffer_validate(line, hooks);
            return LineKey::edited;
    }
}

bool line_buffer_owed_space(LineBuffer& line) {
    if (line.tab_owed == 0) return false;
    --line.tab_owed;
    return true;
}
