// Numbered errors: raising, reporting in the error dialog, critical errors
// that end the process, and the "Alert" boxes for internal faults.
#pragma once

#include <atomic>
#include <cstdint>

// The error an operation left pending; 0 = none. The first one of a statement
// wins. Operations that can fail return at once while it is non-zero.
extern std::atomic<uint32_t> PendingError;

// Where the pending error was found, set by event_check before reporting.
extern uint32_t error_line;
extern uint32_t error_include_line;
extern const char* error_include_file;

inline bool error_pending() { return PendingError.load(std::memory_order_relaxed) != 0; }

// Leaves n pending (n <= 0 becomes 5) unless an error is already pending, and
// raises the event flag; a critical number shows its box and ends the process.
// Returns the pending error in effect afterwards. Any thread.
uint32_t error_raise(int n);
// Shows the error dialog for PendingError (program thread only). Returns only
// when the program is to go on, with PendingError cleared.
void error_report();

// The message of the error dialog for n ("Unprintable error" when unlisted).
const char* error_message(uint32_t n);
// True when error_raise(n) ends the process at once.
bool error_is_critical(int n);

// Start-up calls this before the program thread starts: from then on every
// box waits for the window to exist before it opens (for a few seconds at
// most), so that its X connection does not open beside the window library's.
void error_boxes_follow_window();
// A modal box owned by the program window; returns the button pressed.
int message_box(const char* text, const char* caption, uint32_t style);
// Internal faults that need no decision: caption "Alert", one OK button.
int alert_text(const char* text);
int alert_number(int n);
