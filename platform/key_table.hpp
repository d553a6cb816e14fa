// The keys of every platform, decided once: a typed character, a control
// key, or a named key with its modifiers, to the KeyText the core reads.
// The terminal's decoder, the window's SDL events and the page's keydown
// events all end here, so the three front-ends give the same keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/platform.hpp"

namespace orbeline::keys {

// Keys without a character.
enum class Named : std::uint8_t {
    Up, Down, Left, Right,
    Home, End, PageUp, PageDown, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    BackTab,  // Shift+Tab
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A named key with its modifiers: code 0 + its IBM PC scan code (Left is
// 0, 75; Ctrl+Left 0, 115; Ctrl+Right 0, 116; Shift with a key is the key).
KeyText named(Named key, Modifiers modifiers = {});

// A character as a platform's text input gives it (a Unicode code point):
// its CP437 code, one character; § and ¶ are 21 and 20, as CP437 has them.
// Empty for a character CP437 lacks and for control code points.
KeyText character(char32_t c);

// Ctrl with a letter (either case): its control code, 1 to 26 (Ctrl+J is 10,
// Ctrl+M is 13). Empty for anything but a letter.
KeyText control(char letter);

// Alt with a letter (either case): code 0 + the letter's PC scan code
// (Alt+A is 0, 30). Empty for anything but a letter.
KeyText alt(char letter);

// The keys some part of the system tells apart by their code.
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\b";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kEscape = "\x1b";

}  // namespace orbeline::keys
