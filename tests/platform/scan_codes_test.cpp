// The set-1 scan codes the keyboard device records for the keys of a Linux
// keyboard: the plain range as it is, the extended keys with bit 8, the keys
// whose make codes collide (Num Lock and Pause) told apart, Break with Ctrl.
#include <gtest/gtest.h>

#include "runtime/platform/x11_internal.h"

namespace {

struct ScanCase {
    const char* key;
    uint32_t linux_code;
    bool ctrl;
    uint32_t scan_code;
};

const ScanCase scan_cases[] = {
    {"Escape", 1, false, 0x01},
    {"A", 30, false, 0x1E},
    {"A with Ctrl", 30, true, 0x1E},
    {"left Ctrl", 29, false, 0x1D},
    {"keypad 8", 72, false, 0x48},
    {"keypad .", 83, false, 0x53},
    {"102nd key", 86, false, 0x56},
    {"F11", 87, false, 0x57},
    {"F12", 88, false, 0x58},
    {"Num Lock", 69, false, 0x145},
    {"Pause", 119, false, 0x045},
    {"Break", 119, true, 0x146},
    {"keypad Enter", 96, false, 0x11C},
    {"right Ctrl", 97, false, 0x11D},
    {"keypad /", 98, false, 0x135},
    {"Print", 99, false, 0x137},
    {"right Alt", 100, false, 0x138},
    {"Home", 102, false, 0x147},
    {"Up", 103, false, 0x148},
    {"Page Up", 104, false, 0x149},
    {"Left", 105, false, 0x14B},
    {"Right", 106, false, 0x14D},
    {"End", 107, false, 0x14F},
    {"Down", 108, false, 0x150},
    {"Page Down", 109, false, 0x151},
    {"Insert", 110, false, 0x152},
    {"Delete", 111, false, 0x153},
    {"left Windows", 125, false, 0x15B},
    {"right Windows", 126, false, 0x15C},
    {"Menu", 127, false, 0x15D},
    // Keys the old keyboard did not have give no scan code.
    {"nothing", 0, false, 0},
    {"gap after keypad .", 84, false, 0},
    {"Zenkaku", 85, false, 0},
    {"RO", 89, false, 0},
    {"volume up", 115, false, 0},
    {"beyond the table", 300, false, 0},
};

TEST(ScanCodes, LinuxKeyCodesBecomeSetOneCodesWithTheExtendedBit) {
    for (const ScanCase& c : scan_cases)
        EXPECT_EQ(scan_code_from_linux_key(c.linux_code, c.ctrl), c.scan_code) << c.key;
}

}  // namespace
