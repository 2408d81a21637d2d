// The runtime's only door to the operating system. Everything above this
// folder speaks in these plain terms: threads, millisecond sleeps and clocks,
// a mutex behind a pointer, message boxes with the classic button numbers,
// paths and the floating-point control word.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// ---- threads and time -------------------------------------------------------

// Starts fn on a new detached thread at normal priority.
void platform_thread_start(void (*fn)());
// Sleeps for ms milliseconds; 0 gives up the rest of the time slice.
void platform_sleep_ms(uint32_t ms);
// Wall milliseconds since the process started (monotonic; never CPU time).
uint64_t platform_clock_ms();
// The calendar second now and the platform_clock_ms() reading at which it
// began, both from one reading of the two clocks. seconds is -1 when the
// calendar clock cannot be read; began_clock_ms may be negative shortly after
// the process started.
struct PlatformCalendarSecond {
    int64_t seconds;
    int64_t began_clock_ms;
};
PlatformCalendarSecond platform_calendar_second_now();
// Milliseconds from local midnight to the calendar second given; -1 on failure.
int64_t platform_local_day_ms(int64_t calendar_seconds);

// Sleeps until word no longer holds expected, another thread calls
// platform_word_wake on it, or platform_clock_ms() reaches deadline_ms
// (platform_no_deadline, or any deadline decades away: none). May return
// early; callers re-check what they wait for.
constexpr uint64_t platform_no_deadline = UINT64_MAX;
void platform_word_wait(std::atomic<uint32_t>& word, uint32_t expected, uint64_t deadline_ms);
// Wakes every thread waiting on word; change the word first.
void platform_word_wake(std::atomic<uint32_t>& word);

// ---- the lock object ---------------------------------------------------------

struct PlatformMutex;
PlatformMutex* platform_mutex_new();  // unowned, unnamed; null on failure
void platform_mutex_lock(PlatformMutex* m);
void platform_mutex_unlock(PlatformMutex* m);

// ---- message boxes -----------------------------------------------------------

enum : uint32_t {
    MB_OK = 0x0,
    MB_YESNO = 0x4,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };

// A modal desktop dialog with the caption and (multi-line) text as given,
// transient for the X window owner_window when that is not 0.
// Returns IDOK, IDYES or IDNO, or 0 when no dialog could be shown (then the
// caption and text go to standard error instead). Callable from any thread.
int platform_message_box(uint64_t owner_window, const char* text, const char* caption, uint32_t style);

// Ends every box that is open now, each answering 0, and lets no new one
// open (they answer 0 at once): the shutdown does not wait for a person.
void platform_dialogs_end();

// ---- paths -------------------------------------------------------------------

// The running executable's full path; empty when it cannot be found.
std::string platform_executable_path();
// The current directory into buf (at most size bytes with the terminator).
// Returns the length written, or the size needed (terminator included) when
// buf is too small, or 0 on failure: the contract the runtime was built on.
uint32_t platform_current_directory(char* buf, uint32_t size);
// Returns 0 on success.
int platform_change_directory(const char* path);

// ---- process -----------------------------------------------------------------

// Sets the x87 precision-control field to a 64-bit significand, keeping every
// other bit; nothing on machines without an x87 unit.
void platform_fpu_extended_precision();
// Installs handler for arithmetic-fault signals.
void platform_on_arithmetic_fault(void (*handler)(int));
// Makes exit() from any thread end the process cleanly with its status, even
// while the window library's loop runs elsewhere. Install it after the window
// library has registered its own exit handlers so that it runs first.
void platform_exit_guard_install();
// Ends the process with code at once, from any thread, after flushing the
// standard streams.
[[noreturn]] void platform_exit(int code);

// ---- standard input ------------------------------------------------------------

// One byte of standard input if one arrives within wait_ms; -1 when none did,
// or at the end of input (after waiting wait_ms, so callers can simply poll).
int32_t platform_stdin_byte(uint32_t wait_ms);

// ---- X11 ---------------------------------------------------------------------

// True when an X display can be opened (after retries): the platform's own
// connection, which stays open, so that the window library opens its own
// beside it.
bool platform_display_available();
// Called right after the window library created its window with the GL
// context current: returns the native window id and installs the hooks that
// the window library does not offer: the close request sets bit 0 of
// close_request_bits and leaves the window; an uncovered part of the window
// sets exposed to 1.
// True when a window manager runs on the display (it then places windows).
bool platform_window_manager_running();
// redisplay is called on the window thread when the window was uncovered and
// after platform_window_wake.
uint64_t platform_window_hooks_install(std::atomic<uint32_t>& close_request_bits, std::atomic<uint32_t>& exposed,
                                       void (*redisplay)());
// Any thread: has the window thread call the redisplay given above soon, even
// while it sleeps waiting for window events. Wakes that come before it has
// answered the last one are folded into that one; before the hooks are in,
// nothing happens.
void platform_window_wake();
// Window thread, with the GL context current: false when the renderer behind
// it draws on the processor (a software driver), true for a graphics card's
// or when the driver does not say.
bool platform_gl_renderer_accelerated();

// What the window's own key and mouse hooks report, each called on the window
// thread in the order the events arrived. The window library's callbacks still
// get every key they know; these are the keys and events it has no callback for.
struct PlatformInputSink {
    // The Pause key; with Ctrl held when it went down it is the Break key, and
    // its release reports the same.
    void (*pause_key)(bool down, bool break_key);
    // The hardware scan code of every key event: PC set 1, bit 8 for the
    // extended prefix (0 to 511).
    void (*scan_code)(uint32_t scan_code, bool down);
    // Relative mouse movement, counted only while the window has the focus.
    void (*raw_motion)(int32_t dx, int32_t dy);
    // The window lost the keyboard focus: releases of keys held now will go
    // to another window.
    void (*focus_lost)();
};
// Called on the window thread right after the window library created its
// window, before platform_window_hooks_install (whose requests would let early
// key events pass unhooked):
// installs the key and focus hooks, turns on detectable auto-repeat (a held
// key gives repeated presses and one release) and starts the raw-mouse reader.
// From then on the window library reports every key as the key itself: its
// own character without Ctrl (the runtime applies Ctrl from its held Ctrl
// key, as it does Alt), Tab with Shift as Tab, and a release or a repeat as
// the character its key went down as.
void platform_input_hooks_install(const PlatformInputSink& sink);
// Stops the raw-mouse reader and closes its display connection.
void platform_raw_mouse_stop();

// ---- keyboard state ----------------------------------------------------------

// The keys whose state start-up and the main loop read from the keyboard
// itself rather than from key events.
enum class PlatformKey {
    scroll_lock,
    caps_lock,
    num_lock,
    left_shift,
    right_shift,
    left_ctrl,
    right_ctrl,
    left_alt,
    right_alt
};
constexpr int platform_key_count = int(PlatformKey::right_alt) + 1;
struct PlatformKeyState {
    bool down;     // held now
    bool toggled;  // the lock is on (lock keys only)
};
// The whole keyboard at one moment, indexed by PlatformKey.
struct PlatformKeyboardState {
    PlatformKeyState keys[platform_key_count];
    const PlatformKeyState& operator[](PlatformKey key) const { return keys[int(key)]; }
};
// Any thread. Caps Lock and Num Lock come from the keyboard's indicators, which
// the platform follows from the server's indicator events, so reading them
// costs no round trip to the X server; the Scroll Lock toggle from the
// window's own key events (the usual keymap gives it no indicator). With
// held_keys the held state of every key comes too, from one question to the
// server; without it every down is false.
PlatformKeyboardState platform_keyboard_state(bool held_keys);

// ---- files -------------------------------------------------------------------
// Names may use '\' as well as '/' between folders, as the programs of this
// runtime were written for; both separate folders here.

// Why a file call failed, in the terms the runtime's error numbers are made of.
enum class PlatformFileError {
    none,
    path_not_found,     // a folder of the path is missing, or the name is too long
    too_many_open,      // no descriptor left, in the process or the system
    io_fault,           // the device failed to read or write
    access_denied,      // permissions, or a folder where a file was wanted
    write_protected,    // a read-only file system or a running executable
    locked,             // locked or busy
    drive_unavailable,  // no such device, or no medium in it
    bad_name,           // a name the system refuses outright
    other,
};
enum class PlatformFileAccess { read_write, read_only, write_only };

// Opens a file, creating it when it is missing: read/write first, then read
// only, then write only. Returns the handle (>= 0) and the access it got, or
// -1 with the last failure. A folder is never opened as a file.
int32_t platform_file_open(const char* name, PlatformFileAccess& access, PlatformFileError& error);
// Reads up to length bytes at offset (the seek is part of the read). Returns
// the bytes read, fewer only at the end of the file, or -1 with the failure.
int64_t platform_file_read(int32_t handle, uint64_t offset, void* buffer, uint64_t length, PlatformFileError& error);
// Reads length bytes at offset into buffer and, in the same call, up to
// spill_length of the bytes after them into spill: a large read and the
// read-ahead behind it cost one system call. Returns the bytes read into
// both, fewer than length + spill_length only at the end of the file, or -1
// with the failure.
int64_t platform_file_read_spill(int32_t handle, uint64_t offset, void* buffer, uint64_t length, void* spill,
                                 uint64_t spill_length, PlatformFileError& error);
void platform_file_close(int32_t handle);
// Deletes one file, exactly as named (no wildcards); false with the failure.
bool platform_file_delete(const char* name, PlatformFileError& error);
// The plain files (never folders) of folder ("" is the current one) whose
// names match pattern: '*' any run of characters, '?' one character, "*.*"
// every name. False with the failure when the folder cannot be read.
bool platform_file_list(const char* folder, const char* pattern, std::vector<std::string>& names,
                        PlatformFileError& error);
