// Hardware images (textures addressed by handles), the cached GL state and
// vertex batch they are drawn with, and the queue of drawing commands the
// renderer replays. GL work happens on the window thread only; other threads
// may add and release images (the list has both locks) and queue commands.
#pragma once

#include <cstdint>

struct HandleList;
struct ImageRecord;

struct HardwareImage {
    int32_t width = 0, height = 0;
    uint32_t texture = 0;        // 0 until uploaded
    uint32_t framebuffer = 0;    // made when the image first becomes a target
    uint32_t depth_texture = 0;  // for three-dimensional drawing into it
    int32_t reserved_a = 0, reserved_b = 0;
    uint32_t* pending_pixels = nullptr;  // waiting for a deferred upload
    int32_t reserved_c = 0, reserved_d = 1;
    int32_t valid = 1;
    int32_t mag_filter = -1, min_filter = -1, wrap = -1;  // -1 unknown
    int32_t storage = 0;                                  // 0 exact, 1 padded to powers of two, 2 mipmaps
    int32_t target_word = 0;
    int32_t stored_width = 0, stored_height = 0;
};

constexpr uint32_t hardware_defer_upload = 1;  // keep the pixels, upload at first use
constexpr uint32_t hardware_keep_copy = 2;     // with the above: copy them, the caller keeps its buffer

// Command kinds.
constexpr int32_t command_draw = 1;  // draw an image rectangle
constexpr int32_t command_free = 3;  // free an image

struct HardwareCommand {
    uint64_t frame_number = 0;
    int32_t next = 0;  // handle of the next command; 0 at the end
    int32_t kind = 0;
    int32_t cancelled = 0;
    int32_t source = 0;
    int32_t destination = 0;  // > 0 an image; 0 the first layer, -1 the second
    int32_t dst_x0 = 0, dst_y0 = 0, dst_x1 = 0, dst_y1 = 0;
    int32_t src_x0 = 0, src_y0 = 0, src_x1 = 0, src_y1 = 0;
    int32_t blend = 0, smooth = 0;
    int32_t done = 0;
};

// ---- the lists ------------------------------------------------------------------
// Both lists empty (start-up, and tests); hands the screen its maker of
// hardware images for mode 33 copies.
void hardware_lists_create();
HandleList* hardware_command_list();
HardwareImage* hardware_image(int32_t handle);  // null for an unknown handle
void renderer_set_framebuffer_objects(bool available);
bool renderer_framebuffer_objects();

// ---- images (GL work on the window thread, except deferred creation) --------------
int32_t new_hardware_img(int32_t width, int32_t height, uint32_t* pixels, uint32_t flags);
// A 32-bit image copied to mode 33: a hardware image made from a private copy
// of its pixels, uploaded at its first use; its handle, or -1.
int32_t hardware_image_from_image(const ImageRecord& image);
void free_hardware_img(int32_t handle);
// Uploads an image's deferred pixels now (window thread).
void hardware_image_upload_pending(HardwareImage& image);
// Draws a source rectangle of an image into the window (target 0, frame pixels
// through the viewport) or into another image (its pixels); corners inclusive.
// An image that is another scaled up by whole factors (scale_x, scale_y) is
// sampled at the spots that other image would be: its texture span is that
// image's (see texture_span).
void draw_hardware_img(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t image, int32_t target, int32_t sx0,
                       int32_t sy0, int32_t sx1, int32_t sy1, bool blend, bool smooth, int32_t scale_x = 1,
                       int32_t scale_y = 1);
// Copies a whole image into the window (target 0) or another image, pixel
// for pixel with its top-left corner on the target's, by a framebuffer blit:
// what draw_hardware_img draws at a 1:1 viewport without blending, but with
// no shading work for the GL driver to prepare (a software driver compiles
// its shaders at the first draw, which would hold up the first picture).
// False when the driver cannot blit, and nothing is drawn. With a width and
// height, the copy fills that rectangle of the target from (x, y) instead,
// each pixel a block when it is a whole multiple (nearest, never blended).
bool blit_hardware_img(int32_t image, int32_t target, int32_t x = 0, int32_t y = 0, int32_t width = 0,
                       int32_t height = 0);
// The texture coordinates of a source edge pair on an axis of `size` texels:
// 0.01 texel inside the outer edges, so that no sample falls on a texel's
// border. For a texture that is another scaled up `scale` times, 0.01 of
// that one's texels: the same coordinates as drawing that one.
void texture_span(int32_t lo, int32_t hi, int32_t size, float& from, float& to, int32_t scale = 1);
// The first power of two at or above n.
int32_t power_of_two_above(int32_t n);
// Pads w x h pixels into a pw x ph buffer: the last column and row repeated
// once into the padding (the corner too); the rest of the padding is left.
void hardware_pad(const uint32_t* pixels, int32_t w, int32_t h, uint32_t* out, int32_t pw, int32_t ph);

// ---- cached GL state and the vertex batch -------------------------------------
// Each setter draws what is batched first and does nothing for an unchanged value.
void render_cache_reset();                  // every cached state unknown, the batch empty
void render_flush();                        // draws the batched triangles
void render_set_target(int32_t target);     // 0 the window, otherwise an image (its framebuffer)
void render_bind_texture(int32_t handle);   // uploads deferred pixels first
void render_set_mode(int32_t mode);         // 0 none, 1 two-dimensional, 2 three-dimensional, 3 reset
void render_set_blend(int32_t on);          // alpha blending on or off
void render_set_depth(int32_t mode);        // 0: no depth test
void render_set_cull(int32_t mode);         // 0: no face culling
void render_bind_texture_forget();          // the next bind binds again
void render_forget_handle(int32_t handle);  // an image went away: forget it as target or texture
// The window size the projection is set up for.
void render_set_window_size(int32_t width, int32_t height);

// ---- the command queue ------------------------------------------------------------
// Queue a draw of an image rectangle or a free of an image for the frame the
// producer reserves next; the renderer replays it when it shows that frame
// (a frame the producer skipped is never shown: its drawing on the layers is
// dropped, its frees and drawing into images still happen). The command's
// handle, 0 on failure.
int32_t hardware_queue_draw(int32_t image, int32_t destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1,
                            int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, bool blend, bool smooth);
int32_t hardware_queue_free(int32_t image);
void hardware_commands_queue_reset();  // an empty chain
// Whether commands wait that no render has reached yet.
bool hardware_commands_waiting();
// Any thread: whether any command was ever queued (renders then follow every
// producer pass, for the commands stamped with the frame it skipped or made).
bool hardware_commands_ever_queued();
// Replays the queue in one hardware pass for the chosen frame; layer is 0 or
// -1, first says whether this is the render's first hardware pass.
void hardware_commands_replay(uint64_t chosen_number, int32_t layer, bool first);
