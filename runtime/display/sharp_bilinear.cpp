// The program is built the first time a sharp-bilinear view is drawn: whole
// scales never need it, so the usual first frame compiles no shader.
#include "sharp_bilinear.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const vertex_source = R"(#version 110
void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// Within a texel the colour is the texel's own, except for the last
// 1 / scale of it towards each neighbour, where it blends as bilinear
// filtering blends a texture scaled up by scale with nearest.
const char* const fragment_source = R"(#version 110
uniform sampler2D frame;
uniform vec2 size;
uniform vec2 scale;
void main() {
    vec2 texel = gl_TexCoord[0].st * size;
    vec2 from_centre = fract(texel) - 0.5;
    vec2 plateau = 0.5 - 0.5 / scale;
    vec2 f = (from_centre - clamp(from_centre, -plateau, plateau)) * scale + 0.5;
    gl_FragColor = texture2D(frame, (floor(texel) + f) / size);
}
)";

struct SharpProgram {
    int allowed = -1;  // -1: not yet decided, from the environment
    bool tried = false;
    GLuint program = 0;
    GLint size = -1, scale = -1, frame = -1;
};
SharpProgram sp;

GLuint shader(GLenum kind, const char* source) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

void build() {
    sp.tried = true;
    if (!GLEW_VERSION_2_0) return;
    const GLuint vs = shader(GL_VERTEX_SHADER, vertex_source);
    const GLuint fs = shader(GL_FRAGMENT_SHADER, fragment_source);
    if (vs && fs) {
        const GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        GLint ok = GL_FALSE;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok == GL_TRUE) {
            sp.program = p;
            sp.size = glGetUniformLocation(p, "size");
            sp.scale = glGetUniformLocation(p, "scale");
            sp.frame = glGetUniformLocation(p, "frame");
        } else {
            glDeleteProgram(p);
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
}

bool one_pass_allowed() {
    if (sp.allowed < 0) {
        const char* two_pass = getenv("RUNTIME_SHARP_BILINEAR_TWO_PASS");
        sp.allowed = !(two_pass && strcmp(two_pass, "1") == 0);
        if (!sp.allowed) fprintf(stderr, "display: sharp-bilinear in two passes (RUNTIME_SHARP_BILINEAR_TWO_PASS)\n");
    }
    return sp.allowed != 0;
}

}  // namespace

void sharp_bilinear_allow_one_pass(bool allowed) { sp.allowed = allowed; }

bool sharp_bilinear_begin(int32_t width, int32_t height, int32_t scale_x, int32_t scale_y) {
    if (!one_pass_allowed()) return false;
    if (!sp.tried) build();
    if (!sp.program) return false;
    glUseProgram(sp.program);
    glUniform2f(sp.size, float(width), float(height));
    glUniform2f(sp.scale, float(scale_x), float(scale_y));
    glUniform1i(sp.frame, 0);
    return true;
}

void sharp_bilinear_end() { glUseProgram(0); }
