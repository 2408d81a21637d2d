// The display callback: picks the newest ready frame, uploads it as a
// hardware image, draws it and the hardware layers in their passes, and swaps
// buffers only when something changed. Around it: the window-size policy that
// snaps the window back to the frame, full-screen switching and the reshape
// callback.
#include "renderer.h"

#include "frames.h"
#include "hardware.h"
#include "size_policy.h"
#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/platform/monitors.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/settings.h"
#include "sharp_bilinear.h"
#include "whole_scale.h"
#include "window_scale.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <algorithm>

std::atomic<uint32_t> window_exposed{0};

namespace {

struct RendererState {
    WindowSize window, previous_window, frame;
    SizePolicy size_policy;
    bool redraw_on_reshape = false;
    int reshapes = 0;  // window_reshaped calls so far
    bool running = false;
    uint64_t last_rendered_number = 0;
    int32_t software_screen_hardware_frame = 0;
    int32_t bar_image = 0;
    int32_t sharp_image = 0;  // the frame at a whole scale, for sharp-bilinear
    int32_t whole_strip = 0;  // rows of the frame at a whole scale, scaled on the CPU
    ViewportMapping viewport;
    // A new frame of the same size goes into the texture already made: the
    // same pixels on the screen (the end-to-end tests compare them), and in
    // display_bench 10 to 25 % less window-thread time per shown frame than a
    // texture made and deleted per frame, with the wall time no worse.
    bool update_in_place = true;
    uint64_t swaps = 0;
    // The frame the desired size was last worked out for, and whether the
    // window has been given a size of the settings' own yet.
    WindowSize sized_for{0, 0}, sized{0, 0};
    bool window_sized = false;
    bool window_reshaped_once = false;  // the window library has told its first size
    // Where the window stood before full screen, to go back there when no
    // window manager does it.
    int32_t windowed_x = 0, windowed_y = 0;
    bool window_manager = false, window_manager_known = false;
};

RendererState rs;

constexpr int32_t hardware_layer_positions[2] = {2, 4};

// Sharp-bilinear: the frame as if scaled up by the largest whole factor with
// nearest and then drawn bilinear to the final size. Pixels stay crisp and of
// even width; only the last fraction is blended. One pass through a fragment
// program where the driver has them; otherwise the whole-scaled texture is
// made first (a blit where it can) and drawn bilinear.
bool sharp_bilinear_draw(int32_t image, const HardwareImage& made, const SoftwareFrame& slot, int32_t pass) {
    const ViewportMapping& m = rs.viewport;
    const int32_t kx = std::max(1, int32_t(m.sx)), ky = std::max(1, int32_t(m.sy));
    render_bind_texture(image);
    if (sharp_bilinear_begin(made.width, made.height, kx, ky)) {
        draw_hardware_img(0, 0, slot.width - 1, slot.height - 1, image, 0, 0, 0, made.width - 1, made.height - 1,
                          pass > 1, true);
        render_flush();
        sharp_bilinear_end();
        return true;
    }
    if (!renderer_framebuffer_objects()) return false;
    int32_t source = image, w = made.width, h = made.height;
    if (kx > 1 || ky > 1) {
        w *= kx;
        h *= ky;
        HardwareImage* whole = hardware_image(rs.sharp_image);
        if (!whole || whole->width != w || whole->height != h) {
            if (whole) free_hardware_img(rs.sharp_image);
            rs.sharp_image = new_hardware_img(w, h, nullptr, 0);
            if (!hardware_image(rs.sharp_image)) return false;
        }
        if (!blit_hardware_img(image, rs.sharp_image, 0, 0, w, h)) {
            draw_hardware_img(0, 0, w - 1, h - 1, image, rs.sharp_image, 0, 0, made.width - 1, made.height - 1,
                              false, false);
            render_flush();
        }
        source = rs.sharp_image;
    }
    // Sampled where the one pass samples the frame: the same picture.
    draw_hardware_img(0, 0, slot.width - 1, slot.height - 1, source, 0, 0, 0, w - 1, h - 1, pass > 1, true, kx, ky);
    render_flush();
    return true;
}

void software_pass(int32_t pass, const SoftwareFrame& slot, bool new_frame) {
    int32_t& image = rs.software_screen_hardware_frame;
    HardwareImage* existing = hardware_image(image);
    if (rs.update_in_place && existing && new_frame && existing->storage == 0 && existing->width == slot.width &&
        existing->height == slot.height) {
        render_bind_texture(image);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot.width, slot.height, GL_BGRA, GL_UNSIGNED_BYTE, slot.pixels);
    } else {
        if (existing && new_frame) {
            free_hardware_img(image);
            image = 0;
        }
        if (new_frame || !image) image = new_hardware_img(slot.width, slot.height, slot.pixels, 0);
    }
    if (image == 0) {
        alert_text("Invalid software_screen_hardware_frame!!");
        return;
    }
    const HardwareImage* made = hardware_image(image);
    if (!made) {
        alert_text("Invalid software_screen_hardware_frame!");
        return;
    }
    // The usual window shows the frame pixel for pixel, or each pixel as a
    // whole block: a plain copy draws it, with no shading for the driver to
    // prepare.
    const ViewportMapping& m = rs.viewport;
    const bool whole = m.sx == float(int32_t(m.sx)) && m.sy == float(int32_t(m.sy)) && m.sx >= 1 && m.sy >= 1;
    if (whole && !m.smooth && pass == 1 && made->width == slot.width && made->height == slot.height) {
        // A renderer on the processor copies a picture scaled there faster
        // than it scales one itself, and has nothing to compile for it.
        if ((m.sx > 1 || m.sy > 1) && renderer_whole_scale_on_cpu() &&
            whole_scale_draw(rs.whole_strip, slot, int32_t(m.sx), int32_t(m.sy), m.x0, m.y0))
            return;
        if (blit_hardware_img(image, 0, m.x0, m.y0, m.x1 - m.x0 + 1, m.y1 - m.y0 + 1)) return;
    }
    if (!whole && !m.smooth && display_settings().sharp_bilinear && sharp_bilinear_draw(image, *made, slot, pass))
        return;
    draw_hardware_img(0, 0, slot.width - 1, slot.height - 1, image, 0, 0, 0, made->width - 1, made->height - 1,
                      pass > 1, rs.viewport.smooth);
    render_flush();
}

void bars_pass() {
    const ViewportMapping& m = rs.viewport;
    if (m.bars == 0) return;
    if (!hardware_image(rs.bar_image)) {
        uint32_t black = 0;
        rs.bar_image = new_hardware_img(1, 1, &black, 0);
    }
    const int32_t fw = rs.frame.width, fh = rs.frame.height;
    if (m.bars == 1) {
        const int32_t before = int32_t(float(-m.x0) / m.sx - 1);
        const int32_t after = int32_t(float(rs.window.width - 1 - m.x0) / m.sx + 1);
        draw_hardware_img(before, 0, -1, fh - 1, rs.bar_image, 0, 0, 0, 0, 0, false, false);
        draw_hardware_img(fw, 0, after, fh - 1, rs.bar_image, 0, 0, 0, 0, 0, false, false);
    } else {
        const int32_t before = int32_t(float(-m.y0) / m.sy - 1);
        const int32_t after = int32_t(float(rs.window.height - 1 - m.y0) / m.sy + 1);
        draw_hardware_img(0, before, fw - 1, -1, rs.bar_image, 0, 0, 0, 0, 0, false, false);
        draw_hardware_img(0, fh, fw - 1, after, rs.bar_image, 0, 0, 0, 0, 0, false, false);
    }
    render_flush();
}

bool settings_scale_window() {
    const DisplaySettings& s = display_settings();
    return s.scale != 1 || s.aspect_4_3 || s.resizable;
}

// The size the settings give the window for the frame: the frame itself by
// default, else its view times the scale, measured against the monitor the
// window is on when the scale is auto (asked only when the frame changes).
WindowSize desired_size() {
    if (!settings_scale_window()) return rs.frame;
    if (rs.frame == rs.sized_for) return rs.sized;
    rs.sized_for = rs.frame;
    const DisplaySettings& s = display_settings();
    PixelSize work{};
    if (s.scale == 0) {
        const PlatformMonitor m = platform_window_monitor(runtime_flags.window_handle.load());
        work = {m.work_width, m.work_height};
    }
    const PixelSize size = window_size_for(rs.frame.width, rs.frame.height, s, work);
    rs.sized = {size.width, size.height};
    return rs.sized;
}

void window_size_policy() {
    const WindowSize desired = desired_size();
    // A resizable window takes the settings' size once (it may have opened
    // at it); after that the size is the person's, also across mode changes.
    const bool resizable = display_settings().resizable;
    if (resizable && (rs.window_sized || rs.window == desired)) {
        rs.window_sized = true;
        return;
    }
    if (rs.size_policy.ask_now(rs.window, desired)) {
        rs.window_sized = true;
        glutReshapeWindow(desired.width, desired.height);
        glutPostRedisplay();
    }
}

// Full screen covers the monitor the window is on. A window manager is told
// that monitor and asked for full screen; without one, the window is placed
// over the monitor (the window library would spread it over the whole X
// screen, every monitor of it).
void fullscreen_enter() {
    if (!rs.window_manager_known) {
        rs.window_manager = platform_window_manager_running();
        rs.window_manager_known = true;
    }
    if (rs.window_manager) {
        platform_window_fullscreen_monitor(runtime_flags.window_handle.load());
        glutFullScreen();
        return;
    }
    const PlatformMonitor m = platform_window_monitor(runtime_flags.window_handle.load());
    rs.windowed_x = glutGet(GLUT_WINDOW_X);
    rs.windowed_y = glutGet(GLUT_WINDOW_Y);
    glutPositionWindow(m.x, m.y);
    glutReshapeWindow(m.width, m.height);
}

// Served at once, whatever became of an earlier size request: a window
// manager that refuses a size (a maximised window) never answers it.
void fullscreen_switch() {
    const int32_t request = fullscreen_request.load();
    if (request == 0) {
        if (fullscreen_mode.load() != 0) {
            // Back to the size the settings give (the frame's by default),
            // auto measured on the monitor the window is on now.
            rs.sized_for = {0, 0};
            const WindowSize back = desired_size();
            if (!rs.window_manager) glutPositionWindow(rs.windowed_x, rs.windowed_y);
            rs.size_policy.asked(back, rs.window);
            glutReshapeWindow(back.width, back.height);
            glutPostRedisplay();
        }
        fullscreen_mode.store(0);
    } else {
        if (fullscreen_mode.load() == 0) fullscreen_enter();
        fullscreen_mode.store(request);
    }
    fullscreen_request.store(-1);
}

}  // namespace

void renderer_initial_window_size(int32_t& width, int32_t& height) {
    width = 640, height = 400;
    if (!settings_scale_window()) return;
    // Opening at the size the first frame will want spares the reshape and
    // the redraw after it: the program has usually chosen its screen by now,
    // else it soon will; without a frame, the start-up screen's size.
    const uint64_t give_up = platform_clock_ms() + 100;
    uint32_t size = produced_frame_size.load(std::memory_order_relaxed);
    while (size == 0 && platform_clock_ms() < give_up) {
        platform_sleep_ms(2);
        size = produced_frame_size.load(std::memory_order_relaxed);
    }
    rs.frame = size ? WindowSize{int32_t(size >> 16), int32_t(size & 0xFFFF)} : WindowSize{640, 400};
    const WindowSize first = desired_size();
    width = first.width, height = first.height;
}

void renderer_reset() {
    rs = RendererState{};
    fullscreen_mode.store(0);
    fullscreen_request.store(-1);
    fullscreen_smooth.store(0);
}

const ViewportMapping& renderer_viewport() { return rs.viewport; }
void renderer_set_update_in_place(bool on) { rs.update_in_place = on; }
uint64_t renderer_swap_count() { return rs.swaps; }

int32_t frame_render_shown() {
    for (int i = frame_slot_count - 1; i >= 0; --i)
        if (frame_slots[i].state.load(std::memory_order_acquire) == frame_shown) return i;
    return -1;
}

int32_t frame_render_select(int32_t& displayed) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        displayed = frame_render_shown();
        const uint64_t base = displayed >= 0 ? frame_slots[displayed].number.load(std::memory_order_relaxed) : 0;
        int32_t chosen = -1;
        uint64_t best = base;
        for (int i = 0; i < frame_slot_count; ++i) {
            if (frame_slots[i].state.load(std::memory_order_acquire) != frame_ready) continue;
            const uint64_t n = frame_slots[i].number.load(std::memory_order_relaxed);
            if (n > best) best = n, chosen = i;
        }
        if (chosen < 0) return displayed;
        // The producer may recycle a ready slot at this very moment; then choose again.
        if (!frame_slot_move(frame_slots[chosen], frame_ready, frame_shown)) continue;
        for (int i = 0; i < frame_slot_count; ++i) {
            if (i == chosen || frame_slots[i].number.load(std::memory_order_relaxed) >= best) continue;
            if (!frame_slot_move(frame_slots[i], frame_shown, frame_free))
                frame_slot_move(frame_slots[i], frame_ready, frame_free);
        }
        return chosen;
    }
    return displayed;
}

bool frame_render_due(int32_t chosen, int32_t displayed) {
    // The producer publishes a new number after every pass, also when it made
    // no frame. That matters only to queued hardware commands: without any,
    // drawing the same frame again would cost a full redraw and swap about 30
    // times a second for a screen that does not change.
    const bool exposed = window_exposed.exchange(0) != 0;
    const bool number_moved = last_completed_number.load(std::memory_order_acquire) != rs.last_rendered_number;
    return (number_moved && hardware_commands_waiting()) || chosen != displayed || fullscreen_request.load() != -1 ||
           rs.redraw_on_reshape || exposed;
}

void frame_render() {
    if (rs.running) return;
    rs.running = true;
    // While the program is paused the window keeps its last frame: newer
    // frames wait for the pause to end, but the shown one is drawn again
    // whenever the window needs it (uncovered, resized, switched).
    const bool paused = runtime_flags.pause_flags.load() != 0;
    int32_t displayed = -1;
    const int32_t chosen = paused ? (displayed = frame_render_shown()) : frame_render_select(displayed);
    if (chosen < 0 || !frame_render_due(chosen, displayed)) {
        rs.running = false;
        return;
    }
    const SoftwareFrame& slot = frame_slots[chosen];
    const uint64_t chosen_number = slot.number.load(std::memory_order_relaxed);
    rs.frame = {slot.width, slot.height};
    rs.redraw_on_reshape = false;
    if (fullscreen_mode.load() == 0 && fullscreen_request.load() == -1) window_size_policy();
    if (fullscreen_request.load() != -1) fullscreen_switch();
    // A window held at another size by its manager shows the whole frame,
    // scaled with its aspect kept, as full screen does; a window the
    // person's settings scale shows it so at any size.
    const int32_t mode = fullscreen_mode.load();
    const bool scaled_window = settings_scale_window();
    const bool held = mode == 0 && !(rs.window == rs.frame) && !scaled_window;
    const PixelSize view = frame_view_size(rs.frame.width, rs.frame.height, display_settings().aspect_4_3);
    rs.viewport = viewport_compute(held ? 2 : mode, mode != 0 && fullscreen_smooth.load() != 0, rs.window.width,
                                   rs.window.height, rs.frame.width, rs.frame.height, view.width, view.height,
                                   scaled_window);
    render_set_window_size(rs.window.width, rs.window.height);

    const int32_t software_position = software_layer_position.load();
    bool first_hardware_pass = true;
    for (int32_t pass = 0; pass <= 5; ++pass) {
        if (pass == 0) {
            render_set_target(0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        if (pass != 0 && pass == software_position) software_pass(pass, slot, chosen != displayed);
        for (int layer = 0; layer < 2; ++layer) {
            if (pass != hardware_layer_positions[layer]) continue;
            hardware_commands_replay(chosen_number, layer == 0 ? 0 : -1, first_hardware_pass);
            first_hardware_pass = false;
            render_flush();
        }
        if (pass == 5) bars_pass();
    }
    // Frames completed during a pause are drawn after it.
    if (!paused) rs.last_rendered_number = last_completed_number.load(std::memory_order_acquire);
    glutSwapBuffers();
    ++rs.swaps;
    rs.running = false;
}

namespace {
// The driver may draw the first frame after a change of size at the size it
// knew before, cut off at the old edges (seen on a software renderer when
// the program was slow); one more redraw a little later, at the size it
// knows by then, puts the picture right.
void redraw_after_reshape(int reshape) {
    // A drag reshapes many times: only the last reshape's timer redraws.
    if (reshape != rs.reshapes) return;
    rs.redraw_on_reshape = true;
    window_redisplay();
}
}  // namespace

void window_reshaped(int width, int height) {
    // The runtime asks for a size only once it has sized the window, so a
    // resizable window's change of size before that is the person's (or the
    // window manager's), made while the program was still choosing its
    // screen: that size is kept, not replaced by the settings' size.
    if (rs.window_reshaped_once && display_settings().resizable) rs.window_sized = true;
    rs.window_reshaped_once = true;
    rs.previous_window = rs.window;
    rs.window = {width, height};
    rs.redraw_on_reshape = true;
    render_set_mode(0);
    // Nothing else would ask: redraws come only when something is to draw.
    glutPostRedisplay();
    glutTimerFunc(50, redraw_after_reshape, ++rs.reshapes);
}

void window_redisplay() {
    // Called from the window's event hooks, which still run while the process
    // ends and the window library has already let go of its window.
    if (glutGet(GLUT_INIT_STATE) && glutGetWindow() != 0) glutPostRedisplay();
}
