// The old keyboard's set-1 scan codes of the keys a Linux keyboard reports.
#include "x11_internal.h"

uint32_t scan_code_from_linux_key(uint32_t linux_code, bool ctrl) {
    // The extended keys carry the E0 prefix as bit 8; Num Lock and Pause share
    // make code hex 45 and differ by that prefix, and Ctrl turns Pause into
    // Break, which the old keyboard sent as an extended Scroll Lock.
    switch (linux_code) {
        case 69:
            return 0x145;  // Num Lock
        case 96:
            return 0x11C;  // keypad Enter
        case 97:
            return 0x11D;  // right Ctrl
        case 98:
            return 0x135;  // keypad /
        case 99:
            return 0x137;  // Print
        case 100:
            return 0x138;  // right Alt
        case 102:
            return 0x147;  // Home
        case 103:
            return 0x148;  // Up
        case 104:
            return 0x149;  // Page Up
        case 105:
            return 0x14B;  // Left
        case 106:
            return 0x14D;  // Right
        case 107:
            return 0x14F;  // End
        case 108:
            return 0x150;  // Down
        case 109:
            return 0x151;  // Page Down
        case 110:
            return 0x152;  // Insert
        case 111:
            return 0x153;  // Delete
        case 119:
            return ctrl ? 0x146 : 0x045;  // Pause, Break
        case 125:
            return 0x15B;  // left Windows key
        case 126:
            return 0x15C;  // right Windows key
        case 127:
            return 0x15D;  // Menu
        default:
            break;
    }
    // Below 84 and the three after the gap the Linux codes are the set-1 codes.
    if ((linux_code >= 1 && linux_code <= 83) || (linux_code >= 86 && linux_code <= 88)) return linux_code;
    return 0;
}
