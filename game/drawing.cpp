// What the game puts on the mode-9 screen: the sprite pictures, drawn pixel by
// pixel with colour 0 included so that a later sprite covers an earlier one,
// and the three texts, printed item by item as the print statement does.
#include "game.h"

#include "runtime/screen/console.h"
#include "runtime/screen/pixels.h"
#include "runtime/text/number_text.h"
#include "runtime/text/random_clock.h"
#include "runtime/text/strings.h"

namespace {

// Rows 0 to 7; the drawn rows 8 to 14 repeat rows 6 down to 0.
constexpr uint8_t ship_picture[8][8] = {
    {0, 0, 0, 7, 7, 0, 0, 0}, {0, 7, 7, 7, 7, 0, 0, 0}, {0, 0, 7, 7, 7, 7, 0, 0}, {7, 7, 7, 7, 7, 7, 7, 0},
    {0, 7, 7, 7, 7, 7, 7, 0}, {0, 7, 7, 0, 0, 7, 7, 0}, {0, 7, 7, 0, 0, 7, 7, 0}, {0, 7, 7, 7, 7, 7, 7, 0},
};
constexpr int ship_rows = 15;

constexpr uint8_t drifter_picture[8][7] = {
    {0, 0, 6, 6, 6, 0, 0}, {0, 6, 6, 6, 6, 6, 0}, {6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6},
    {6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6}, {0, 6, 6, 6, 6, 6, 0}, {0, 0, 6, 6, 6, 0, 0},
};

// One row of a shot picture: colours from the left end, which lies at head x - 6
// (x - 4 for style 1); a shorter row ends before the head.
struct ShotRow {
    int dy;
    int left;  // offset of the first pixel from the head's x
    const uint8_t* colours;
    int count;
};
constexpr uint8_t grey5[] = {7, 7, 7, 7, 7};
constexpr uint8_t white7[] = {15, 15, 15, 15, 15, 15, 15};
constexpr uint8_t green_dotted[] = {2, 0, 2, 0, 2, 0, 2};
constexpr uint8_t green_dotted_open[] = {2, 0, 2, 0, 2, 0, 0};
constexpr uint8_t red7[] = {4, 4, 4, 4, 4, 4, 4};
struct ShotPicture {
    ShotRow rows[3];
    int row_count;
};
// Indexed by style 1 to 4.
constexpr ShotPicture shot_pictures[4] = {
    {{{0, -4, grey5, 5}}, 1},
    {{{0, -6, white7, 7}, {1, -6, white7, 7}}, 2},
    {{{0, -6, green_dotted, 7}, {1, -6, green_dotted_open, 7}, {2, -6, green_dotted, 7}}, 3},
    {{{0, -6, red7, 7}, {1, -6, red7, 4}}, 2},
};

int32_t colour_number(float colour) { return int32_t(round_to_int64(colour)); }

void plot(float x, float y, float colour) { pixel_set(x, y, colour_number(colour), pixel_colour_given); }

// One item of a print statement: a new line first if it would not fit.
void print_item(RtString* item) {
    text_wrap_check(item);
    text_print(item, false);
}

void line_end() { text_print(string_low_empty(), true); }

void print_line(const char* text) {
    RtString s = constant_text(text);
    print_item(&s);
    line_end();
}

// A number as the print statement shows it: its text and one space.
void print_number(float value) {
    RtString space = constant_text(" ");
    print_item(string_concat(single_to_text(value), &space));
}

constexpr const char* title_lines[title_line_count] = {
    "You are the V-3900 ship you must delete",
    "the bad V-3900's. let's see how long",
    "you can last! Good luck!",
};

constexpr const char* underscores = "_______________________________________________________";

}  // namespace

void sprite_colours_set(SpriteColours& colours) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) colours.ship[row][column] = ship_picture[row][column];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 7; ++column) colours.drifter[row][column] = drifter_picture[row][column];
}

void draw_ship(const SpriteColours& colours, float x, float y) {
    for (int row = 0; row < ship_rows; ++row) {
        const float* line = colours.ship[row < 8 ? row : 14 - row];
        for (int column = 0; column < 8; ++column) plot(x + float(column), y + float(row), line[column]);
    }
}

void draw_drifter(const SpriteColours& colours, float x, float y) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 7; ++column)
            plot(x + float(column), y + float(row), colours.drifter[row][column]);
}

void draw_shot(float style, float x, float y) {
    const int64_t n = round_to_int64(style);
    if (n < 1 || n > 4) return;
    const ShotPicture& picture = shot_pictures[n - 1];
    for (int r = 0; r < picture.row_count; ++r) {
        const ShotRow& row = picture.rows[r];
        for (int i = 0; i < row.count; ++i) plot(x + float(row.left + i), y + float(row.dy), float(row.colours[i]));
    }
}

void draw_drop(float colour, float x, float y) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const bool corner = (row == 0 || row == 3) && (column == 0 || column == 3);
            plot(x + float(column), y + float(row), corner ? 0.0f : colour);
        }
}

void title_line_print(int index) { print_line(title_lines[index]); }

void game_over_line_print(int index) {
    if (index == 7) {
        print_line("------------------You were deleted---------------------");
    } else if (index == 15) {
        print_line("press any key to restart game");
    } else {
        print_line(underscores);
    }
}

void status_line_print(const PlayerShip& player) {
    RtString type = constant_text("type: "), hull = constant_text(" | hull:"), lazer = constant_text("| lazer power:");
    print_item(&type);
    print_item(player.material);
    print_item(&hull);
    print_number(player.hull);
    print_item(&lazer);
    print_number(player.lazer_power);
    line_end();
}
