// Textures the driver will not take at their exact size, in a real GL
// context: the padded and mipmapped ways must work for a texture made for its
// storage alone (no pixels yet), as the renderer's scratch textures are.
#include <gtest/gtest.h>

#include "runtime/display/hardware.h"
#include "x_session.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/freeglut.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Runs body in a child process with a window's GL context on the session's
// display (the window library keeps one per process); true when the child
// ended normally with code 0.
template <typename Body>
bool in_gl_child(const XSession& session, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", session.name().c_str(), 1);
        int argc = 1;
        char name[] = "hardware_texture";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
        glutInitWindowSize(64, 64);
        glutCreateWindow("hardware_texture");
        if (glewInit() != GLEW_OK) _exit(3);
        hardware_lists_create();
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HardwareTexture, AWidthPastTheDriversLimitIsStoredByAFallbackWithOrWithoutPixels) {
    XSession session;
    ASSERT_TRUE(session.ok());
    const bool ok = in_gl_child(session, [] {
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        const int32_t width = limit + 100, height = 3;
        std::vector<uint32_t> pixels(size_t(width) * height, 0xFF336699u);
        for (uint32_t* source : {static_cast<uint32_t*>(nullptr), pixels.data()}) {
            HardwareImage* image = hardware_image(new_hardware_img(width, height, source, 0));
            if (!image || image->texture == 0 || image->storage == 0) return false;
            glBindTexture(GL_TEXTURE_2D, image->texture);
            GLint stored = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &stored);
            if (stored <= 0 || stored > limit) return false;
        }
        return true;
    });
    EXPECT_TRUE(ok) << "the child crashed or a texture has no storage";
}

}  // namespace
