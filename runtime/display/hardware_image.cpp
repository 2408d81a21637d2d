// Hardware images: textures behind handles, with the fall-backs for drivers
// that refuse a size (padding to powers of two, then mipmaps), and deferred
// uploads for images made off the window thread.
#include "hardware.h"
#include "runtime/core/error.h"
#include "runtime/core/handle_list.h"
#include "runtime/screen/image.h"
#include "runtime/screen/image_ops.h"

// The extension loader must come before any other GL header.
#include <GL/glew.h>

#include <GL/glu.h>

#include <cstdlib>
#include <cstring>

namespace {

struct HardwareLists {
    HandleList* images = nullptr;
    HandleList* commands = nullptr;
    bool framebuffer_objects = false;
    // Padding scratch, shared by every upload and only grown.
    uint32_t* scratch = nullptr;
    uint64_t scratch_pixels = 0;
};

HardwareLists lists;

// glTexImage2D with the frame's byte order; true when GL took it.
bool upload_exact(int32_t w, int32_t h, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
}

// Steps 4 and 5: padded to powers of two, then mipmaps.
void texture_make_fallbacks(HardwareImage& image, const uint32_t* pixels) {
    const int32_t w = image.width, h = image.height;
    const int32_t pw = power_of_two_above(w), ph = power_of_two_above(h);
    const uint64_t need = uint64_t(pw) * ph;
    if (need > lists.scratch_pixels) {
        uint32_t* grown = static_cast<uint32_t*>(realloc(lists.scratch, need * 4));
        if (grown) {
            lists.scratch = grown;
            lists.scratch_pixels = need;
        }
    }
    if (need <= lists.scratch_pixels) {
        hardware_pad(pixels, w, h, lists.scratch, pw, ph);
        if (upload_exact(pw, ph, lists.scratch)) {
            image.storage = 1;
            image.stored_width = pw;
            image.stored_height = ph;
            return;
        }
    }
    image.storage = 2;
    image.stored_width = w;
    image.stored_height = h;
    const GLint code = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    if (code != 0) {
        alert_text("gluBuild2DMipmaps failed");
        alert_number(code);
    }
}

// Steps 3 to 5 of making a texture: exact size, padded, mipmaps.
void texture_make(HardwareImage& image, const uint32_t* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    image.texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    while (glGetError() != GL_NO_ERROR) {
    }
    const int32_t w = image.width, h = image.height;
    if (upload_exact(w, h, pixels)) {
        image.storage = 0;
        image.stored_width = w;
        image.stored_height = h;
        return;
    }
    // A texture made for its storage alone (its pixels come later) still
    // needs pixels to pad or to build mipmaps from: zeros.
    uint32_t* zeros = nullptr;
    if (!pixels) {
        zeros = static_cast<uint32_t*>(calloc(size_t(w > 0 ? w : 1) * size_t(h > 0 ? h : 1), 4));
        if (!zeros) return;  // no memory: the texture stays without storage and draws nothing
        pixels = zeros;
    }
    texture_make_fallbacks(image, pixels);
    free(zeros);
}

}  // namespace

void hardware_lists_create() {
    lists.images = handle_list_new(sizeof(HardwareImage), true);
    // The renderer releases replayed commands while the program queues new
    // ones, so this list takes its locks too.
    lists.commands = handle_list_new(sizeof(HardwareCommand), true);
    hardware_commands_queue_reset();
    // The screen's mode 33 copies come here.
    image_hardware_maker_set(hardware_image_from_image);
}

HandleList* hardware_command_list() { return lists.commands; }

HardwareImage* hardware_image(int32_t handle) {
    if (!lists.images || handle <= 0) return nullptr;
    return static_cast<HardwareImage*>(handle_list_get(lists.images, handle));
}

void renderer_set_framebuffer_objects(bool available) { lists.framebuffer_objects = available; }
bool renderer_framebuffer_objects() { return lists.framebuffer_objects; }

int32_t power_of_two_above(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void hardware_pad(const uint32_t* pixels, int32_t w, int32_t h, uint32_t* out, int32_t pw, int32_t ph) {
    for (int32_t y = 0; y < h; ++y) {
        memcpy(out + int64_t(y) * pw, pixels + int64_t(y) * w, size_t(w) * 4);
        if (pw > w) out[int64_t(y) * pw + w] = pixels[int64_t(y) * w + w - 1];
    }
    if (ph > h) {
        const int32_t columns = pw > w ? w + 1 : w;
        memcpy(out + int64_t(h) * pw, out + int64_t(h - 1) * pw, size_t(columns) * 4);
    }
}

int32_t new_hardware_img(int32_t width, int32_t height, uint32_t* pixels, uint32_t flags) {
    const int32_t handle = handle_list_add(lists.images);
    HardwareImage* image = hardware_image(handle);
    if (!image) return 0;
    *image = HardwareImage{};
    image->width = width;
    image->height = height;
    if (flags & hardware_defer_upload) {
        if (flags & hardware_keep_copy) {
            const size_t bytes = size_t(width) * height * 4;
            image->pending_pixels = static_cast<uint32_t*>(malloc(bytes ? bytes : 4));
            if (image->pending_pixels && pixels) memcpy(image->pending_pixels, pixels, bytes);
        } else {
            image->pending_pixels = pixels;
        }
        return handle;
    }
    texture_make(*image, pixels);
    render_bind_texture_forget();
    return handle;
}

void hardware_image_upload_pending(HardwareImage& image) {
    if (!image.pending_pixels || image.texture) return;
    texture_make(image, image.pending_pixels);
    free(image.pending_pixels);
    image.pending_pixels = nullptr;
    render_bind_texture_forget();
}

void free_hardware_img(int32_t handle) {
    HardwareImage* image = hardware_image(handle);
    if (!image) {
        alert_text("free_hardware_img: image does not exist");
        return;
    }
    if (image->framebuffer) {
        GLuint fb = image->framebuffer;
        glDeleteFramebuffersEXT(1, &fb);
    }
    if (image->depth_texture) {
        GLuint t = image->depth_texture;
        glDeleteTextures(1, &t);
    }
    if (image->texture) {
        GLuint t = image->texture;
        glDeleteTextures(1, &t);
    }
    free(image->pending_pixels);
    *image = HardwareImage{};
    render_forget_handle(handle);
    handle_list_free(lists.images, handle);
}

// A 32-bit image copied to mode 33. The program thread asks, so the texture
// is made at its first use on the window thread, from a private copy.
int32_t hardware_image_from_image(const ImageRecord& image) {
    if (image.bits_per_pixel != 32 || !image.pixels) return -1;
    const int32_t handle = new_hardware_img(image.width, image.height, reinterpret_cast<uint32_t*>(image.pixels),
                                            hardware_defer_upload | hardware_keep_copy);
    HardwareImage* made = hardware_image(handle);
    if (!made) return -1;
    if (!made->pending_pixels) {
        handle_list_free(lists.images, handle);
        return -1;
    }
    return handle;
}
