// What kind of renderer stands behind the current GL context, as GLX tells it.
#include "platform.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

bool platform_gl_renderer_accelerated() {
    // Mesa answers through GLX_MESA_query_renderer; a driver without it is
    // taken for a graphics card's, the usual case for one that is not Mesa's.
    const auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    Display* display = glXGetCurrentDisplay();
    if (!query || !display) return true;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions || !strstr(extensions, "GLX_MESA_query_renderer")) return true;
    unsigned int accelerated = 1;
    if (!query(GLX_RENDERER_ACCELERATED_MESA, &accelerated)) return true;
    return accelerated != 0;
}
