// Error numbers, the error dialog and the critical errors.
#include "error.h"

#include "flags.h"
#include "program.h"
#include "runtime/platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The error left pending by the first failing operation of a statement; it is only cleared by
// error_report once the person chooses to go on.
std::atomic<uint32_t> PendingError{0};
uint32_t error_line = 0;
uint32_t error_include_line = 0;
const char* error_include_file = nullptr;

namespace {

struct Message {
    uint32_t number;
    const char* text;
};

// Looked up by a linear search on number. Gaps such as 11 or 15 have no entry: 11 is handled as
// critical below, and any other unlisted number reads as "Unprintable error".
constexpr Message messages[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
};

struct Critical {
    const char* text;
    const char* caption;
};

// The errors that never become pending: their box, then the end.
bool critical_box(int n, Critical& out) {
    // Indexed by n - 502, so 502 gets "#2" and 518 gets "#18"; the 17 entries cover exactly the
    // range tested below.
    static const char* const memory_captions[] = {
        "Critical Error #2",  "Critical Error #3",  "Critical Error #4",  "Critical Error #5",  "Critical Error #6",
        "Critical Error #7",  "Critical Error #8",  "Critical Error #9",  "Critical Error #10", "Critical Error #11",
        "Critical Error #12", "Critical Error #13", "Critical Error #14", "Critical Error #15", "Critical Error #16",
        "Critical Error #17", "Critical Error #18",
    };
    // A true return means error_raise shows this text and caption and then ends the process, so
    // these numbers never reach PendingError or the error dialog.
    switch (n) {
        case 11:
            out = {"Division by zero", "Critical Error"};
            return true;
        case 256:
            out = {"Out of stack space", "Critical Error"};
            return true;
        case 257:
            out = {"Out of memory", "Critical Error #1"};
            return true;
        case 259:
            out = {"Cannot find dynamic library file", "Critical Error"};
            return true;
        case 260:
        case 261:
            out = {"Sub/Function does not exist in dynamic library", "Critical Error"};
            return true;
        case 262:
            out = {"Function unavailable in NUBIX", "Critical Error"};
            return true;
        case 263:
            out = {"Paths/Filename illegal in NUBIX", "Critical Error"};
            return true;
        case 270:
            out = {"_GL command called outside of SUB _GL's scope", "Critical Error"};
            return true;
        case 271:
            out = {"END/SYSTEM called within SUB _GL's scope", "Critical Error"};
            return true;
        default:
            break;
    }
    if (n >= 502 && n <= 518) {
        out = {"Out of memory", memory_captions[n - 502]};
        return true;
    }
    return false;
}

// Formats into a heap buffer of exactly the needed size; null when that
// allocation fails.
template <typename... Args>
char* format_exact(const char* format, Args... args) {
    // A call with a null buffer and size 0 returns the length without the terminator, so the
    // buffer gets one more byte; a negative result means the format failed.
    int needed = snprintf(nullptr, 0, format, args...);
    if (needed < 0) return nullptr;
    char* buf = static_cast<char*>(malloc(size_t(needed) + 1));
    if (buf) snprintf(buf, size_t(needed) + 1, format, args...);
    return buf;
}

}  // namespace

const char* error_message(uint32_t n) {
    for (const Message& m : messages)
        if (m.number == n) return m.text;
    return "Unprintable error";
}

bool error_is_critical(int n) {
    Critical c;
    return critical_box(n, c);
}

uint32_t error_raise(int n) {
    Critical c;
    // The critical check comes before n <= 0 is mapped to 5, so zero and negative numbers are
    // never critical.
    if (critical_box(n, c)) {
        message_box(c.text, c.caption, MB_SYSTEMMODAL);
        platform_exit(0);
    }
    if (n <= 0) n = 5;
    // Compare-and-set: of two errors raised at once on two threads exactly the
    // first stays pending.
    uint32_t expected = 0;
    // On failure, expected now holds the error already pending, and that is returned. The event
    // flag was raised by the first raise, so it is not raised again.
    if (!PendingError.compare_exchange_strong(expected, uint32_t(n), std::memory_order_acq_rel)) return expected;
    event_flag_raise();
    return uint32_t(n);
}

void error_report() {
    const uint32_t number = PendingError.load(std::memory_order_acquire);
    // Numbers 300 to 313 are the memory-region errors: their box has only OK, and the process ends
    // after it.
    const bool critical = number >= 300 && number <= 313;
    const bool included = error_include_line != 0;
    const uint32_t line = included ? error_include_line : error_line;
    const char* module = included ? (error_include_file ? error_include_file : "") : "main module";

    char* text =
        format_exact("Line: %u (in %s)\n%s%s", line, module, error_message(number), critical ? "" : "\nContinue?");
    char* caption = format_exact("%s%u", critical ? "Critical Error #" : "Unhandled Error #", number);
    // Without the texts no box can be shown, so the process ends with code 0.
    if (!text || !caption) platform_exit(0);

    // Stays 1 for as long as the program thread sits in the box, and is reset to 0 once the Yes/No
    // box closes.
    runtime_flags.program_in_dialog.store(1);
    if (critical) {
        message_box(text, caption, MB_OK);
        platform_exit(0);
    }
    int answer = message_box(text, caption, MB_YESNO | MB_SYSTEMMODAL);
    runtime_flags.program_in_dialog.store(0);
    free(text);
    free(caption);
    // Choosing No asks the process to end and parks the program thread, so error_report never
    // returns on this path.
    if (answer == IDNO || answer == IDOK) {
        runtime_flags.exit_requested.store(1);
        program_park();
    }
    // Choosing Yes clears the error, so operations that return at once while an error is pending
    // work again.
    PendingError.store(0, std::memory_order_release);
}

int message_box(const char* text, const char* caption, uint32_t style) {
    // The box is owned by the program window; the handle is 0 until the window exists.
    return platform_message_box(runtime_flags.window_handle.load(), text, caption, style);
}

// Owner 0 means the box does not depend on the window, so internal faults can be shown even before
// it exists.
int alert_text(const char* text) { return platform_message_box(0, text, "Alert", MB_OK); }

int alert_number(int n) {
    char buf[100] = {};
    snprintf(buf, sizeof buf, "%d", n);
    return alert_text(buf);
}
