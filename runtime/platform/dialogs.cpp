// Message boxes as real desktop dialogs (SDL2), with a scripted stand-in for
// tests. SDL draws its box in a child process and needs no SDL_Init, so a box
// can be opened from any thread while the window library's loop runs.
#include "platform.h"
#include "test_seams.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex responder_mutex;
std::function<int(const DialogCall&)> responder;

// One real box at a time: SDL's message box keeps global state.
std::mutex box_mutex;

int show_with_sdl(const char* text, const char* caption, uint32_t style) {
    const bool yes_no = (style & 0xF) == MB_YESNO;
    SDL_MessageBoxButtonData buttons[2];
    int count;
    if (yes_no) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
        count = 1;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = nullptr;
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    std::lock_guard<std::mutex> lock(box_mutex);
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
    // Closing the box without a button counts as the Escape choice.
    if (pressed < 0) pressed = yes_no ? IDNO : IDOK;
    return pressed;
}

}  // namespace

int platform_message_box(uint64_t, const char* text, const char* caption, uint32_t style) {
    {
        std::lock_guard<std::mutex> lock(responder_mutex);
        if (responder) return responder(DialogCall{text ? text : "", caption ? caption : "", style});
    }
    int answer = show_with_sdl(text, caption, style);
    if (answer == 0) {
        fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        fflush(stderr);
    }
    return answer;
}

void platform_test_set_dialog_responder(std::function<int(const DialogCall&)> r) {
    std::lock_guard<std::mutex> lock(responder_mutex);
    responder = std::move(r);
}
