// The old PC character set as Unicode text, for copying a text screen.
#include "cp437.h"

#include <iconv.h>


namespace {

// The C library's converter gives the control codes 1 to 31 and 127 as
// controls; on the screen they were pictures (faces, suits, arrows), and a
// person copying a screen wants the pictures.
const char* const control_pictures[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

struct Table {
    std::string utf8[256];
    Table() {
        iconv_t cd = iconv_open("UTF-8", "CP437");
        for (int c = 0; c < 256; ++c) {
            if (c < 32) {
                utf8[c] = control_pictures[c];
                continue;
            }
            if (c == 127) {
                utf8[c] = "⌂";
                continue;
            }
            char in[1] = {char(c)}, out[8];
            char* from = in;
            char* to = out;
            size_t in_left = 1, out_left = sizeof out;
            if (cd != iconv_t(-1) && iconv(cd, &from, &in_left, &to, &out_left) != size_t(-1))
                utf8[c].assign(out, size_t(to - out));
            else
                utf8[c] = c < 128 ? std::string(1, char(c)) : "?";
        }
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
};

}  // namespace

const std::string& platform_cp437_utf8(uint8_t c) {
    static const Table table;
    return table.utf8[c];
}
