// The capture thread encodes and writes what the window thread copied: a
// press never costs the window a frame.
#include "screen_capture.h"

#include "frames.h"
#include "png_encode.h"
#include "window_scale.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/settings.h"
#include "runtime/platform/user_folders.h"
#include "runtime/screen/image.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// One Print Screen press as the capture thread receives it; pixels is owned by the Capture, copied
// from the shown slot, and freed by the capture thread once the press has been handled.
struct Capture {
    CaptureKind kind = CaptureKind::file;
    uint32_t* pixels = nullptr;  // malloc'd, width x height
    int32_t width = 0, height = 0;
    std::vector<uint16_t> cells;  // a text screen's cells, for the clipboard
    int32_t columns = 0, rows = 0;
    int64_t unix_ms = 0;
};

// Everything here is touched only with lock held; the capture thread is started by the first press
// that is queued, not before.
struct CaptureQueue {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Capture> waiting;
    bool thread_started = false;
};
CaptureQueue queue;

// Encodes with the frame's pixel aspect, then looks for a free file name, stopping at the first
// write that succeeds or fails outright.
void save_file(const Capture& c) {
    uint32_t ax = 0, ay = 0;
    frame_pixel_aspect(c.width, c.height, display_settings().aspect_4_3, ax, ay);
    std::vector<uint8_t> png;
    if (!png_encode(c.pixels, c.width, c.height, ax, ay, png)) {
        fprintf(stderr, "screenshot: could not be encoded as PNG\n");
        return;
    }
    const std::string program = platform_program_name();
    const std::string pictures = platform_pictures_folder();
    // The folder stays empty when the platform gives no pictures folder.
    std::string folder = pictures.empty() ? std::string() : pictures + "/" + program;
    // The person's current folder when no pictures folder can be made.
    if (!platform_make_folders(folder)) folder.clear();
    // Each bump moves the milliseconds field on by one, so 1000 tries cover every millisecond
    // value of the press's second.
    for (int32_t bump = 0; bump < 1000; ++bump) {
        const std::string name = screenshot_file_name(program, c.unix_ms, bump);
        const std::string shown = folder.empty() ? name : folder + "/" + name;
        std::string why;
        switch (platform_write_new_file(folder, name, png.data(), png.size(), why)) {
            case PlatformNewFile::written:
                fprintf(stderr, "screenshot: saved %s\n", shown.c_str());
                return;
            case PlatformNewFile::exists:
                continue;
            case PlatformNewFile::failed:
                fprintf(stderr, "screenshot: could not save %s: %s\n", shown.c_str(), why.c_str());
                return;
        }
    }
    fprintf(stderr, "screenshot: could not save: every name for this second is taken\n");
}

// A text screen's cells win over its pixels; only a graphics screen goes to the clipboard as a
// PNG.
void copy_to_clipboard(const Capture& c) {
    if (!c.cells.empty()) {
        platform_clipboard_offer(screen_text_utf8(c.cells.data(), c.columns, c.rows), {});
        fprintf(stderr, "clipboard: the text screen, %d rows\n", c.rows);
        return;
    }
    std::vector<uint8_t> png;
    // No aspect values are given here, unlike save_file.
    if (!png_encode(c.pixels, c.width, c.height, 0, 0, png)) {
        fprintf(stderr, "clipboard: the screen could not be encoded as PNG\n");
        return;
    }
    platform_clipboard_offer({}, std::move(png));
    fprintf(stderr, "clipboard: the screen, %d x %d pixels\n", c.width, c.height);
}

// The lock is held only to take one press off the queue, so encoding and writing never hold up the
// window thread's next push; the pixels are freed after each press, whatever its outcome.
void capture_thread() {
    for (;;) {
        Capture c;
        {
            std::unique_lock<std::mutex> hold(queue.lock);
            queue.ready.wait(hold, [] { return !queue.waiting.empty(); });
            c = std::move(queue.waiting.front());
            queue.waiting.pop_front();
        }
        if (c.kind == CaptureKind::file)
            save_file(c);
        else
            copy_to_clipboard(c);
        free(c.pixels);
    }
}

// The slot the window shows; null before the first frame.
const SoftwareFrame* shown_slot() {
    // The first slot found in frame_shown state is taken; the acquire load makes the slot's fields
    // read after it at least as new as that state.
    for (const SoftwareFrame& slot : frame_slots)
        if (slot.state.load(std::memory_order_acquire) == frame_shown) return &slot;
    return nullptr;
}

// The shown slot stays shown while the window thread, which alone changes
// that, is here; its pixels are the producer's no more.
bool copy_shown(Capture& c) {
    const SoftwareFrame* slot = shown_slot();
    // Nothing to copy before the first frame or for an empty one; the press is then dropped.
    if (!slot || !slot->pixels || slot->width <= 0 || slot->height <= 0) return false;
    // Four bytes per pixel in 64 bits, e.g. 640 x 400 gives 1,024,000 bytes.
    const uint64_t bytes = uint64_t(slot->width) * uint64_t(slot->height) * 4;
    c.pixels = static_cast<uint32_t*>(malloc(bytes));
    if (!c.pixels) return false;
    memcpy(c.pixels, slot->pixels, bytes);
    c.width = slot->width;
    c.height = slot->height;
    return true;
}

}  // namespace

// The time is taken before the copy, so the file name gives the moment of the press; a press with
// no shown frame queues nothing.
void screen_capture_take(CaptureKind kind) {
    Capture c;
    c.kind = kind;
    c.unix_ms = platform_unix_ms();
    if (!copy_shown(c)) return;
    if (kind == CaptureKind::clipboard) {
        // A text screen goes as its characters; read like the producer
        // reads it, while the program may be printing.
        const ImageRecord* record = image_display();
        ImageRecord screen;
        // The record is read through screen_shared_access, as the producer reads it, rather than
        // directly.
        if (record) screen_shared_access(&screen, record, sizeof screen, false);
        // Mode 0 is taken as a text screen, whose width and height count columns and rows.
        if (record && screen.mode == 0 && screen.pixels && screen.width > 0 && screen.height > 0) {
            c.columns = screen.width;
            c.rows = screen.height;
            c.cells.resize(size_t(c.columns) * size_t(c.rows));
            // Two bytes per cell.
            screen_shared_access(c.cells.data(), screen.pixels, c.cells.size() * 2, false);
        }
    }
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.waiting.push_back(std::move(c));
    // Tested and set under the lock, so at most one capture thread is ever started.
    if (!queue.thread_started) {
        queue.thread_started = true;
        platform_thread_start(capture_thread);
    }
    queue.ready.notify_one();
}

// Runs the same copy as a press and frees it at once; the result is width x height x 4.
uint64_t screen_capture_copy_only() {
    Capture c;
    if (!copy_shown(c)) return 0;
    free(c.pixels);
    return uint64_t(c.width) * uint64_t(c.height) * 4;
}

// Every row ends in a newline, even a row that is all blanks; e.g. the cells "AB" then two spaces
// give "AB\n".
std::string screen_text_utf8(const uint16_t* cells, int32_t columns, int32_t rows) {
    std::string text;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t end = columns;
        // Trailing blanks: spaces and empty cells alike.
        while (end > 0 && ((cells[int64_t(r) * columns + end - 1] & 0xFF) == ' ' ||
                           (cells[int64_t(r) * columns + end - 1] & 0xFF) == 0))
            --end;
        for (int32_t col = 0; col < end; ++col)
            text += platform_cp437_utf8(uint8_t(cells[int64_t(r) * columns + col] & 0xFF));
        text += '\n';
    }
    return text;
}

// Bump 0 keeps the stamp as the platform gives it.
std::string screenshot_file_name(const std::string& program, int64_t unix_ms, int32_t bump) {
    std::string stamp = platform_local_time_stamp(unix_ms);
    if (bump > 0) {
        // The milliseconds field counts on from the one taken.
        const int32_t n = (int32_t(unix_ms % 1000) + bump) % 1000;
        char digits[16];
        snprintf(digits, sizeof digits, "%03d", n);
        // The last three characters of the stamp are taken as its milliseconds.
        stamp.replace(stamp.size() - 3, 3, digits);
    }
    return program + "-" + stamp + ".png";
}
