// SDL events to the core's keys, the same keys a terminal gives for the same
// key press: text input as CP437 characters, control keys as their codes,
// the keys without a character as code 0 + scan code (the shared key table
// decides them all). Pure: it sees events, never a window.
#pragma once

#include <SDL.h>

#include <vector>

#include "console/platform.hpp"

namespace orbeline::window {

class SdlKeys {
public:
    enum class Action { Nothing, ToggleFullScreen };

    // One event: appends the keys it gives. A letter pressed sends a key
    // down and then its text; only one of them gives the key, so every key
    // press is exactly one key.
    Action feed(const SDL_Event& event, std::vector<KeyText>& keys);

private:
    Action keyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys);
    void text(const char* utf8, std::vector<KeyText>& keys);

    // The last key down gave its key already (Ctrl or Alt with a letter):
    // the text it may also send is not a second key.
    bool textTaken_ = false;
};

}  // namespace orbeline::window
