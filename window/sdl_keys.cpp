/*
 * Feeds SDL's key and text events to the shared key policy and appends the keys it returns to the
 * caller's list. A key press is sorted into a control key, a named key or a letter, while a text
 * event is split into code points. The two paths meet in held_, which key events set and text
 * events read, so events must be fed in the order SDL gives them. Alt+Enter yields an action for
 * the caller instead of a key.
 */
#include "window/sdl_keys.hpp"

#include <optional>
#include <string_view>

#include "platform/key_table.hpp"

namespace orbeline::window {

namespace {

using keys::Named;

// Works in two passes: the dedicated keys count whatever Num Lock says, the keypad's only when it
// is off. Keypad 8 is thus Up without Num Lock and nothing with it.
std::optional<Named> namedKey(SDL_Keycode sym, bool numLock) {
    switch (sym) {
        case SDLK_UP:
            return Named::Up;
        case SDLK_DOWN:
            return Named::Down;
        case SDLK_LEFT:
            return Named::Left;
        case SDLK_RIGHT:
            return Named::Right;
        case SDLK_HOME:
            return Named::Home;
        case SDLK_END:
            return Named::End;
        case SDLK_PAGEUP:
            return Named::PageUp;
        case SDLK_PAGEDOWN:
            return Named::PageDown;
        case SDLK_INSERT:
            return Named::Insert;
        case SDLK_DELETE:
            return Named::Delete;
        case SDLK_F1:
            return Named::F1;
        case SDLK_F2:
            return Named::F2;
        case SDLK_F3:
            return Named::F3;
        case SDLK_F4:
            return Named::F4;
        case SDLK_F5:
            return Named::F5;
        case SDLK_F6:
            return Named::F6;
        case SDLK_F7:
            return Named::F7;
        case SDLK_F8:
            return Named::F8;
        case SDLK_F9:
            return Named::F9;
        case SDLK_F10:
            return Named::F10;
        case SDLK_F11:
            return Named::F11;
        case SDLK_F12:
            return Named::F12;
        default:
            break;
    }
    // With Num Lock the keypad types digits (they come as text); without
    // it, its keys are the cursor keys printed on them.
    if (numLock) return std::nullopt;
    switch (sym) {
        case SDLK_KP_8:
            return Named::Up;
        case SDLK_KP_2:
            return Named::Down;
        case SDLK_KP_4:
            return Named::Left;
        case SDLK_KP_6:
            return Named::Right;
        case SDLK_KP_7:
            return Named::Home;
        case SDLK_KP_1:
            return Named::End;
        case SDLK_KP_9:
            return Named::PageUp;
        case SDLK_KP_3:
            return Named::PageDown;
        case SDLK_KP_0:
            return Named::Insert;
        case SDLK_KP_PERIOD:
            return Named::Delete;
        default:
            return std::nullopt;
    }
}

// The policy answers with an empty key when an event gives none; those must not reach the list.
void append(KeyText key, std::vector<KeyText>& keys) {
    if (!key.empty()) keys.push_back(std::move(key));
}

// The next code point of UTF-8 text; U+FFFD for a malformed sequence.
char32_t nextCodePoint(std::string_view& text) {
    // Bytes are read as unsigned, since a plain char may be negative and fail the range tests
    // below. The text must not be empty, as the first byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    char32_t c = lead;
    // The lead byte gives the length and the top bits, and each following byte adds six. For "é",
    // C3 A9: length 2, c = 3, then 3 << 6 | 0x29 = 0xE9.
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        c = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xC0) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0x80) {
        text.remove_prefix(1);
        return U'\uFFFD';
    }
    // A sequence cut short by the end of the text uses up what is left, as one U+FFFD.
    if (length > text.size()) {
        text = {};
        return U'\uFFFD';
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            // Only the bytes before the wrong one are dropped, so it is read next as a lead: C3 41
            // gives U+FFFD, then "A". At least one byte goes each time, which lets the loop in
            // text() end.
            text.remove_prefix(i);
            return U'\uFFFD';
        }
        c = c << 6 | (byte(i) & 0x3Fu);
    }
    text.remove_prefix(length);
    return c;
}

}  // namespace

SdlKeys::Action SdlKeys::feed(const SDL_Event& event, std::vector<KeyText>& keys) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return keyDown(event.key, keys);
        case SDL_KEYUP:
            // A release gives no key but still updates the modifiers, or later text would carry
            // one already let go.
            held_ = modifiers(event.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            text(event.text.text, keys);
            break;
        default:
            break;
    }
    return Action::Nothing;
}

keys::Modifiers SdlKeys::modifiers(Uint16 mod) {
    keys::Modifiers m;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    // Only the left Alt counts, so that the right one is not reported as both Alt and AltGr.
    m.alt = (mod & KMOD_LALT) != 0;
    return m;
}

SdlKeys::Action SdlKeys::keyDown(const SDL_KeyboardEvent& event, std::vector<KeyText>& keys) {
    const SDL_Keysym& key = event.keysym;
    // Set before any return below, so that the text event of this press sees its modifiers.
    held_ = modifiers(key.mod);
    keys::KeyEvent stroke;
    stroke.modifiers = held_;
    const SDL_Keycode sym = key.sym;
    switch (sym) {
        // Either Alt will do here, the right one included, unlike in modifiers(). With Ctrl also
        // down the key stays an Enter.
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_RETURN2:
            // Alt+Enter is the window's own: full screen. Held down, it
            // toggles once.
            if ((key.mod & KMOD_ALT) != 0 && (key.mod & KMOD_CTRL) == 0)
                return event.repeat != 0 ? Action::Nothing : Action::ToggleFullScreen;
            stroke.stroke = keys::Stroke::Enter;
            break;
        case SDLK_BACKSPACE:
            stroke.stroke = keys::Stroke::Backspace;
            break;
        case SDLK_ESCAPE:
            stroke.stroke = keys::Stroke::Escape;
            break;
        case SDLK_TAB:
            stroke.stroke = keys::Stroke::Tab;
            break;
        default:
            // A key that is neither named nor a letter leaves only its modifiers in stroke. For a
            // letter, letterEvent replaces the whole stroke, so it is handed the modifiers again.
            if (const auto named = namedKey(sym, (key.mod & KMOD_NUM) != 0)) {
                stroke.stroke = keys::Stroke::Named;
                stroke.named = *named;
            } else if (sym >= SDLK_a && sym <= SDLK_z) {
                // SDL's keycode of a letter key is the layout's letter.
                stroke = keys::letterEvent(static_cast<char32_t>(sym), held_);
            }
    }
    append(keys::keyEvent(stroke), keys);
    return Action::Nothing;
}

void SdlKeys::text(const char* utf8, std::vector<KeyText>& keys) {
    // One event may hold several characters; each becomes its own key, with the same modifiers.
    std::string_view rest(utf8);
    while (!rest.empty()) append(keys::textEvent({nextCodePoint(rest), held_}), keys);
}

}  // namespace orbeline::window
