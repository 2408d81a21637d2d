// Build-time generator of the game's icons: the game's own drawing code draws
// the ship on the runtime's mode-9 screen, and each icon is that picture
// scaled by the largest whole factor that fits, centred on a transparent
// square, in the screen's own palette colours.
//
//     icongen OUTPUT_FOLDER SIZE...   writes OUTPUT_FOLDER/SIZE.png for each size
#include "game/game.h"
#include "runtime/screen/console.h"
#include "runtime/screen/image.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/strings.h"
#include "tests/support/screen_from_zero.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where on the screen the ship is drawn: well inside it, on a cleared screen.
constexpr int ship_x = 100, ship_y = 100;
constexpr int ship_width = 8, ship_height = 15;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;  // 0xRRGGBBAA, row by row
};

// The ship as the game draws it: colour 0 is its background, so transparent.
Picture ship_picture() {
    screen_from_zero();
    string_storage_init();
    screen_set_mode(9, 0, 0, screen_mode_given);
    SpriteColours colours{};
    sprite_colours_set(colours);
    draw_ship(colours, ship_x, ship_y);
    const ImageRecord& screen = *image_display();
    Picture p;
    p.width = ship_width;
    p.height = ship_height;
    for (int y = 0; y < ship_height; ++y)
        for (int x = 0; x < ship_width; ++x) {
            const uint8_t index = screen.pixels[size_t(ship_y + y) * screen.width + size_t(ship_x + x)];
            const uint32_t rgb = screen.palette[index] & 0xFFFFFF;
            p.rgba.push_back(index == 0 ? 0 : (rgb << 8) | 0xFF);
        }
    return p;
}

Picture scaled_icon(const Picture& ship, int size) {
    const int factor = std::min(size / ship.width, size / ship.height);
    const int left = (size - ship.width * factor) / 2, top = (size - ship.height * factor) / 2;
    Picture icon;
    icon.width = icon.height = size;
    icon.rgba.assign(size_t(size) * size, 0);
    for (int y = 0; y < ship.height * factor; ++y)
        for (int x = 0; x < ship.width * factor; ++x)
            icon.rgba[size_t(top + y) * size + size_t(left + x)] = ship.rgba[size_t(y / factor) * ship.width + x / factor];
    return icon;
}

bool png_write(const Picture& p, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(p.width);
    image.height = png_uint_32(p.height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes;
    for (uint32_t c : p.rgba)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(c >> shift));
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        fprintf(stderr, "icongen: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: icongen OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const Picture ship = ship_picture();
    for (int i = 2; i < argc; ++i) {
        const int size = atoi(argv[i]);
        if (size < ship_height) {
            fprintf(stderr, "icongen: %s: smaller than the ship\n", argv[i]);
            return 2;
        }
        if (!png_write(scaled_icon(ship, size), std::string(argv[1]) + "/" + argv[i] + ".png")) return 1;
    }
    return 0;
}
