// The window: created on the window thread after the runtime state exists,
// with every callback registered in a fixed order.
#include "window.h"

#include "runtime/core/error.h"
#include "runtime/core/flags.h"
#include "runtime/display/hardware.h"
#include "runtime/display/renderer.h"
#include "runtime/input/key_events.h"
#include "runtime/input/mouse.h"
#include "runtime/display/screen_capture.h"
#include "runtime/display/whole_scale.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/platform.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdio>

namespace {

// The key callbacks hand the input subsystem the modifiers of the event, which
// only the window library can tell, and only inside its callback.
void key_char_down(unsigned char key, int, int) { character_key_event(key, true, glutGetModifiers()); }
void key_char_up(unsigned char key, int, int) { character_key_event(key, false, glutGetModifiers()); }
void key_special_down(int key, int, int) { special_key_event(key, true); }
void key_special_up(int key, int, int) { special_key_event(key, false); }

}  // namespace

void display_timer_tick(int) {
    // Only the first redraw comes from here. After it, the window thread is
    // asked to redraw when there is something to draw: the frame producer
    // wakes it for every new frame, and uncovering or resizing the window
    // asks too. A timer ticking 60 times a second would wake the thread for
    // nothing on a screen that does not change; frames come at most 30 times
    // a second, and each is now drawn as soon as it is ready.
    glutPostRedisplay();
}

void window_create_and_run(int argc, char** argv) {
    // The window library aborts with its own message when there is no display;
    // say it plainly instead.
    if (!platform_display_available()) {
        fprintf(stderr, "cannot open the X display: is DISPLAY set and the X server running?\n");
        platform_exit(1);
    }
    glutInit(&argc, argv);
    // Registered after the window library's own exit handler, so it runs first.
    platform_exit_guard_install();
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    int32_t width = 640, height = 400;
    renderer_initial_window_size(width, height);
    glutInitWindowSize(width, height);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) {
        platform_exit(1);
    }
    // The window library's default position is taken literally without a
    // manager: the window's top row and left column would lie off the screen.
    if (!platform_window_manager_running()) glutInitWindowPosition(0, 0);
    glutCreateWindow("Untitled");
    window_input_hooks_install();
    // Print Screen is the person's: a screenshot, with Shift the clipboard.
    platform_print_key_hook_install(
        [](bool shift) { screen_capture_take(shift ? CaptureKind::clipboard : CaptureKind::file); });
    window_hold_install();
    runtime_flags.window_handle.store(
        platform_window_hooks_install(runtime_flags.close_requested, window_exposed, window_redisplay));
    runtime_flags.window_created.store(1);
    // Again, now that the GL driver has registered its handlers, so that an
    // exit() inside the window library runs this guard first.
    platform_exit_guard_install();
    GLenum glew = glewInit();

    if (glew != GLEW_OK) alert_text(reinterpret_cast<const char*>(glewGetErrorString(glew)));
    if (glewIsSupported("GL_EXT_framebuffer_object")) renderer_set_framebuffer_objects(true);
    renderer_set_whole_scale_on_cpu(!platform_gl_renderer_accelerated());

    glutDisplayFunc(frame_render);
    glutTimerFunc(8, display_timer_tick, 0);
    glutKeyboardFunc(key_char_down);
    glutKeyboardUpFunc(key_char_up);
    glutSpecialFunc(key_special_down);
    glutSpecialUpFunc(key_special_up);
    glutMouseFunc(mouse_button);
    glutMotionFunc(mouse_motion);
    glutPassiveMotionFunc(mouse_passive_motion);
    glutReshapeFunc(window_reshaped);
    glutMouseWheelFunc(mouse_wheel);
    glutMainLoop();
}
