// SDL events as the window's event loop receives them, made by hand for the
// key mapping's tests.
#pragma once

#include <SDL.h>

#include <cstring>

namespace orbeline::testing {

inline SDL_Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

inline SDL_Event up(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event = down(sym, mod);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

inline SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

}  // namespace orbeline::testing
