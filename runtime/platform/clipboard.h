// The desktop clipboard: what this process offers to other programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Any thread: from now on the process owns the clipboard (CLIPBOARD) and the
// primary selection, and gives other programs text (UTF-8) when text is not
// empty, also as Latin-1 to programs that ask for STRING or TEXT, otherwise
// the PNG picture. Large pictures go in pieces (INCR). The
// process answers on a thread and display connection of its own, so no
// transfer holds up the window.
void platform_clipboard_offer(std::string text, std::vector<uint8_t> png);

// Window thread, right after the window exists and after the input hooks:
// print is called on the window thread for every press of Print Screen
// without Alt (with Alt it is System Request), shift telling whether Shift
// was held. It must not call Xlib.
void platform_print_key_hook_install(void (*print)(bool shift));
