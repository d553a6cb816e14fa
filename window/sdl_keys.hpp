// SDL events to the core's keys, the same keys a terminal gives for the same
// key press: text input as CP437 characters, control keys as their codes,
// the keys without a character as code 0 + scan code (the shared key table
// decides them all). Pure: it sees events, never a window.
#pragma once

#include <SDL.h>

#include <vector>

#include "console/platform.hpp"
#include "platform/key_table.hpp"

namespace orbeline::window {

class SdlKeys {
public:
    enum class Action { Nothing, ToggleFullScreen };

    // One event: appends the keys it gives. Key events and text events are
    // two streams handed to the shared key policy as they come; a text event
    // carries the modifiers the key events last reported. A key press gives
    // one key, from one of its two events.
    Action feed(const SDL_Event& event, std::vector<KeyText>& keys);

    // The modifiers of an SDL key event as the key policy reads them. SDL
    // on X and on Windows reports AltGr as the right Alt (Windows adds the
    // left Ctrl): the right Alt counts as AltGr, which it is on the layouts
    // of French classrooms.
    static keys::Modifiers modifiers(Uint16 mod);

private:
    Action keyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys);
    void text(const char* utf8, std::vector<KeyText>& keys);

    keys::Modifiers held_;
};

}  // namespace orbeline::window
