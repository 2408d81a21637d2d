// The windowed size policy: a window found at another size than the frame is
// asked once to take the frame's size. A window manager may refuse (a
// maximised window, a tiling manager): then the window keeps its size, the
// frame is drawn into it, and the size is not asked for again until the
// window or the frame changes size. Nothing ever waits for the answer.
#pragma once

#include <cstdint>

struct WindowSize {
    int32_t width = 640, height = 400;
    bool operator==(const WindowSize&) const = default;
};

class SizePolicy {
public:
    // Whether to ask the window, now at window, for the frame's size.
    bool ask_now(WindowSize window, WindowSize frame) {
        if (window == frame) {
            // Granted: a later drag or maximise is asked about anew.
            asked_ = false;
            return false;
        }
        if (asked_ && asked_for_ == frame && asked_at_ == window) return false;
        asked(frame, window);
        return true;
    }
    // Records a request for size made while the window was at window (also
    // one made elsewhere, as on leaving full screen).
    void asked(WindowSize size, WindowSize window) {
        asked_ = true;
        asked_for_ = size;
        asked_at_ = window;
    }

private:
    bool asked_ = false;
    WindowSize asked_for_, asked_at_;
};
