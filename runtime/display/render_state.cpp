// The cached GL state, the vertex batch and image drawing. Every setter
// flushes the batch first, so batched rectangles are always drawn with the
// state they were queued under, and skips GL entirely when nothing changes.
#include "hardware.h"
#include "renderer.h"
#include "viewport.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/glu.h>

#include <cstdlib>
#include <utility>

namespace {

// Holds the last value each setter gave GL. A -1 means unknown, so the first call of that setter
// always reaches GL.
struct RenderStateCache {
    int32_t target = -1;  // -1 unknown, 0 window, otherwise an image handle
    int32_t texture = -1;
    int32_t mode = 0;
    int32_t blend = -1;
    int32_t depth = -1;
    int32_t cull = -1;
    int32_t window_width = 640, window_height = 400;
    bool blit_refused = false;  // the driver would not read a texture as a blit source
};

// Rectangles queued by draw_hardware_img: each adds six vertices (two triangles) to growable float
// arrays. render_flush draws them all with one glDrawArrays and empties the batch.
struct VertexBatch {
    float* positions = nullptr;
    int32_t position_count = 0, position_capacity = 0;
    float* texcoords = nullptr;
    int32_t texcoord_count = 0, texcoord_capacity = 0;
    int32_t vertices = 0;
    int32_t components = 2;  // positions per vertex
};

RenderStateCache cache;
VertexBatch batch;

// Makes sure at least margin floats are free, growing to twice the capacity plus the margin: from
// 0 with margin 18 to 18, then to 54. On realloc failure the array and capacity are left untouched
// and false tells the caller to drop the rectangle.
bool reserve(float*& array, int32_t count, int32_t& capacity, int32_t margin) {
    if (capacity - count >= margin) return true;
    const int32_t grown = 2 * capacity + margin;
    float* more = static_cast<float*>(realloc(array, size_t(grown) * sizeof(float)));
    if (!more) return false;
    array = more;
    capacity = grown;
    return true;
}

// Acts on the texture bound now, so the caller binds first. Flushing before any change keeps
// already queued rectangles drawn with the old parameters. Mipmapped storage (2) is filtered
// linearly even when not smoothed.
void texture_parameters(HardwareImage& image, bool smooth) {
    const int32_t filter = smooth ? 1 : 0;
    if (image.mag_filter != filter || image.min_filter != filter) {
        render_flush();
        const GLint sharp = image.storage == 2 ? GL_LINEAR : GL_NEAREST;
        const GLint value = smooth ? GL_LINEAR : sharp;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, value);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, value);
        image.mag_filter = image.min_filter = filter;
    }
    // Clamping keeps samples at a border from blending in texels of the opposite edge.
    if (image.wrap != 0) {
        render_flush();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        image.wrap = 0;
    }
}

}  // namespace

// The window size survives because it comes from reshapes, not from GL state. Queued rectangles
// are discarded, not drawn.
void render_cache_reset() {
    const int32_t w = cache.window_width, h = cache.window_height;
    cache = RenderStateCache{};
    cache.window_width = w;
    cache.window_height = h;
    batch.position_count = batch.texcoord_count = batch.vertices = 0;
}

void render_set_window_size(int32_t width, int32_t height) {
    cache.window_width = width;
    cache.window_height = height;
}

// Positions are read with batch.components floats per vertex and texture coordinates with two. The
// client arrays must already be enabled, which render_set_mode(1) does.
void render_flush() {
    if (batch.vertices == 0) return;
    glVertexPointer(batch.components, GL_FLOAT, 0, batch.positions);
    glTexCoordPointer(2, GL_FLOAT, 0, batch.texcoords);
    glDrawArrays(GL_TRIANGLES, 0, batch.vertices);
    batch.position_count = batch.texcoord_count = batch.vertices = 0;
}

// The flush comes before the early return, so queued rectangles are drawn even when the setting
// does not change. With framebuffer objects, destination alpha becomes source plus destination
// alpha instead of being scaled.
void render_set_blend(int32_t on) {
    render_flush();
    if (cache.blend == on) return;
    cache.blend = on;
    if (!on) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (renderer_framebuffer_objects())
        glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Only mode 0 changes GL; any other mode is only recorded.
void render_set_depth(int32_t mode) {
    render_flush();
    if (cache.depth == mode) return;
    cache.depth = mode;
    // Only the flat mode is drawn in this system; the others need the
    // three-dimensional commands.
    if (mode == 0) {
        glDisable(GL_DEPTH_TEST);
        glAlphaFunc(GL_ALWAYS, 0);
    }
}

void render_set_cull(int32_t mode) {
    render_flush();
    if (cache.cull == mode) return;
    cache.cull = mode;
    if (mode == 0) glDisable(GL_CULL_FACE);
}

// Mode 3 undoes the drawing state and resets the cache, so every later setter reaches GL again.
// Mode 1 sets up textured 2D drawing, and coming from mode 2 it only redoes the projection. Any
// other mode is only recorded, which forces the next render_set_mode(1) to redo the projection.
void render_set_mode(int32_t mode) {
    render_flush();
    if (cache.mode == mode) return;
    const int32_t from = cache.mode;
    cache.mode = mode;
    if (mode == 3) {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        render_cache_reset();
        return;
    }
    if (mode != 1) return;
    if (from != 2) {
        glColor4f(1, 1, 1, 1);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHTING);
        render_set_blend(1);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glCullFace(GL_BACK);
    }
    // A target of -1 (unknown) also gets the window's projection.
    if (cache.target <= 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, cache.window_width, 0, cache.window_height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Origin at the top-left corner, y growing downwards like frame rows.
        glScalef(1, -1, 1);
        glTranslatef(0, GLfloat(-cache.window_height), 0);
        glViewport(0, 0, cache.window_width, cache.window_height);
    } else if (HardwareImage* image = hardware_image(cache.target)) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0, image->width, 0, image->height);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, image->width, image->height);
    }
}

// For a missing image, or when there are no framebuffer objects, the function returns without
// changing cache.target. Callers compare cache.target afterwards to see whether the switch
// happened.
void render_set_target(int32_t target) {
    render_flush();
    if (cache.target == target) return;
    if (target == 0) {
        if (renderer_framebuffer_objects()) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    } else {
        HardwareImage* image = hardware_image(target);
        if (!image || !renderer_framebuffer_objects()) return;
        if (image->framebuffer == 0) {
            // On the first use as a target, pending pixels are uploaded first, so the framebuffer
            // has a texture to attach.
            hardware_image_upload_pending(*image);
            GLuint fb = 0;
            glGenFramebuffersEXT(1, &fb);
            image->framebuffer = fb;
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, image->texture, 0);
            glColor4f(1, 1, 1, 1);
            // The texture cache is forgotten so the next bind reaches GL again.
            cache.texture = -1;
        } else {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, image->framebuffer);
        }
    }
    cache.target = target;
    // Mode 0 makes the next render_set_mode(1) set the projection for the new target's size.
    cache.mode = 0;
}

void render_bind_texture(int32_t handle) {
    render_flush();
    HardwareImage* image = hardware_image(handle);
    if (!image) return;
    // Textures made off the window thread are created here, at their first bind.
    if (image->pending_pixels) hardware_image_upload_pending(*image);
    // Without framebuffer objects, the image's recorded parameters are cleared, so
    // texture_parameters reissues them on every draw.
    if (!renderer_framebuffer_objects()) image->mag_filter = image->min_filter = image->wrap = -1;
    if (cache.texture == handle) return;
    glBindTexture(GL_TEXTURE_2D, image->texture);
    cache.texture = handle;
}

void render_bind_texture_forget() { cache.texture = -1; }

// Called when an image is freed, so a later image given the same handle is not taken as already
// bound or already targeted.
void render_forget_handle(int32_t handle) {
    if (cache.texture == handle) cache.texture = -1;
    if (cache.target == handle && handle != 0) {
        cache.target = -1;
        cache.mode = 0;
    }
}

// Maps the inclusive pixel span lo..hi to texture coordinates, inset slightly from both ends. For
// lo 0, hi 319, size 320 and scale 1 this gives 0.01/320 to 319.99/320. With scale 3 the inset is
// 0.03. When lo > hi the span comes out reversed, which mirrors the image.
void texture_span(int32_t lo, int32_t hi, int32_t size, float& from, float& to, int32_t scale) {
    const float s = float(size > 0 ? size : 1);
    const float in = scale > 1 ? 0.01f * float(scale) : 0.01f, out = scale > 1 ? 1 - in : 0.99f;
    if (lo <= hi) {
        from = (float(lo) + in) / s;
        to = (float(hi) + out) / s;
    } else {
        from = (float(lo) + out) / s;
        to = (float(hi) + in) / s;
    }
}

// Returns false in every case where the caller must draw instead: no image, a copy onto itself, an
// earlier refusal, no framebuffer objects or no blit extension, no texture, or mipmapped storage.
// The refusal lasts until render_cache_reset.
bool blit_hardware_img(int32_t handle, int32_t target, int32_t x, int32_t y, int32_t width, int32_t height) {
    HardwareImage* image = hardware_image(handle);
    if (!image || handle == target || cache.blit_refused || !renderer_framebuffer_objects() ||
        !GLEW_EXT_framebuffer_blit)
        return false;
    if (image->pending_pixels) hardware_image_upload_pending(*image);
    // A mipmapped texture is scaled to a power of two: no longer pixel for pixel.
    if (!image->texture || image->storage == 2) return false;
    render_set_target(target);
    // render_set_target may have left the target unchanged.
    if (cache.target != target) return false;
    // The frame's image is never a drawing target, so its framebuffer serves
    // as the source of the copy.
    if (image->framebuffer == 0) {
        GLuint fb = 0;
        glGenFramebuffersEXT(1, &fb);
        image->framebuffer = fb;
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fb);
        glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, image->texture, 0);
        if (glCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
            glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
            glDeleteFramebuffersEXT(1, &fb);
            image->framebuffer = 0;
            cache.blit_refused = true;
            return false;
        }
    } else {
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, image->framebuffer);
    }
    const int32_t w = image->width, h = image->height;
    // Zero or negative sizes mean the image's own size; other sizes scale it with nearest
    // sampling.
    if (width <= 0 || height <= 0) width = w, height = h;
    if (target == 0) {
        // The image's first row is its top line; the window counts rows from
        // the bottom.
        const int32_t top = cache.window_height;
        // The destination rows run downwards. With a window height of 400, y 0 and height 400,
        // rows 400 to 0 are written, which flips the image upright.
        glBlitFramebufferEXT(0, 0, w, h, x, top - y, x + width, top - y - height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    } else {
        // Images keep their first row first, both of them.
        glBlitFramebufferEXT(0, 0, w, h, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Binding GL_FRAMEBUFFER_EXT had set the read framebuffer to the target as well, so that
        // binding is restored.
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, hardware_image(target)->framebuffer);
    }
    return true;
}

void draw_hardware_img(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t handle, int32_t target, int32_t sx0,
                       int32_t sy0, int32_t sx1, int32_t sy1, bool blend, bool smooth, int32_t scale_x,
                       int32_t scale_y) {
    // Corners are inclusive. Swapping the source range along with the destination keeps a mirrored
    // request mirrored: x0 10, x1 0 with sx0 0, sx1 9 becomes x0 0, x1 10 with sx0 9, sx1 0.
    if (x1 < x0) std::swap(x0, x1), std::swap(sx0, sx1);
    if (y1 < y0) std::swap(y0, y1), std::swap(sy0, sy1);
    // Any negative target means the window.
    if (target < 0) target = 0;
    HardwareImage* image = hardware_image(handle);
    if (!image) return;
    render_set_target(target);
    if (cache.target != target) return;  // an image target without framebuffer support
    render_set_mode(1);
    if (target == 0) {
        // Only window drawing goes through the viewport, which maps frame pixels to window pixels.
        const ViewportRect r = viewport_map_rect(renderer_viewport(), x0, y0, x1, y1);
        x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    }
    render_bind_texture(handle);
    texture_parameters(*image, smooth);
    render_set_blend(blend ? 1 : 0);
    render_set_depth(0);
    render_set_cull(0);

    // Padded textures (storage 1) are normalised against their padded size, so coordinates still
    // address the original pixels. Exact and mipmapped textures use the image's own size.
    const int32_t tw = image->storage == 1 ? image->stored_width : image->width;
    const int32_t th = image->storage == 1 ? image->stored_height : image->height;
    Quad q;
    texture_span(sx0, sx1, tw, q.u0, q.u1, scale_x);
    texture_span(sy0, sy1, th, q.v0, q.v1, scale_y);
    const HardwareImage* into = target == 0 ? nullptr : hardware_image(target);
    const int32_t width = into ? into->width : cache.window_width;
    const int32_t height = into ? into->height : cache.window_height;
    // A false result from quad_clip drops the rectangle.
    if (!quad_clip(x0, y0, x1, y1, width, height, q)) return;

    // If either array cannot grow, the rectangle is dropped without any notice.
    if (!reserve(batch.positions, batch.position_count, batch.position_capacity, 18) ||
        !reserve(batch.texcoords, batch.texcoord_count, batch.texcoord_capacity, 12))
        return;
    // The two triangles are top-left, top-right, bottom-left and bottom-left, top-right,
    // bottom-right. The texture coordinates below match them corner for corner, with u0,v0 at the
    // top-left.
    const float positions[12] = {q.left, q.top,    q.right, q.top, q.left,  q.bottom,
                                 q.left, q.bottom, q.right, q.top, q.right, q.bottom};
    const float coords[12] = {q.u0, q.v0, q.u1, q.v0, q.u0, q.v1, q.u0, q.v1, q.u1, q.v0, q.u1, q.v1};
    for (int i = 0; i < 12; ++i) {
        batch.positions[batch.position_count++] = positions[i];
        batch.texcoords[batch.texcoord_count++] = coords[i];
    }
    batch.vertices += 6;
}
