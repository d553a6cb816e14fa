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
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    BackTab,  // Shift+Tab
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // The third level of a layout (AltGr on a French keyboard): its
    // characters are typed, whatever else is held. Where a platform cannot
    // tell it apart, AltGr comes as Ctrl and Alt together.
    bool altGr = false;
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

// ---- The key-press policy --------------------------------------------------
// Every front-end hands what it saw as two streams, never joined by guessing
// which came first: key events (a key went down, with the modifiers held)
// and text events (the layout made a character, with the modifiers held at
// that moment). A terminal's bytes are both at once: a control byte is a key
// event with Ctrl, ESC and a byte is Alt, any other character is text. The
// policy below turns each into at most one key, and a key press that gives a
// key event and a text event (a letter with Ctrl, say) gives one key in all.
//
//   key event                          key
//   named key, any modifiers           named(key, modifiers)
//   Enter, Backspace, Esc              13, 8, 27 (Alt+Enter is the window's)
//   Tab / Shift+Tab                    9 / 0, 15
//   letter with Ctrl alone             control(letter), 1 to 26
//   letter with Alt alone              alt(letter), 0 and its scan code
//   letter with Ctrl+Alt, no AltGr     nothing: a chord no screen has a use for
//   anything else                      nothing (its character comes as text)
//
//   text event                         key
//   with Ctrl alone or Alt alone       nothing: Alt+1 and Ctrl+1 are chords
//   with Ctrl+Alt, no AltGr            the character, unless a letter or a
//                                      digit (Windows' AltGr: @ # { [ | come
//                                      so; Ctrl+Alt+A is a chord)
//   otherwise (AltGr, Shift, none)     character(c); nothing CP437 lacks (€)
//
// Dead keys make no event of their own here: the platform's text event
// brings the composed character (^ then e is ê).

// What a key event names. A key that types a character is named only when
// it is a letter (for Ctrl and Alt with it); its character comes as text.
enum class Stroke : std::uint8_t { Named, Enter, Backspace, Tab, Escape, Letter, Other };

struct KeyEvent {
    Stroke stroke = Stroke::Other;
    Named named = Named::Up;  // for Stroke::Named
    char letter = 0;          // for Stroke::Letter: the layout's a-z, either case
    Modifiers modifiers;
};

struct TextEvent {
    char32_t character = 0;
    Modifiers modifiers;
};

KeyText keyEvent(const KeyEvent& event);
KeyText textEvent(const TextEvent& event);

// The key event of a letter of the layout; Other for anything but a-z, A-Z.
KeyEvent letterEvent(char32_t c, Modifiers modifiers);

// The keys some part of the system tells apart by their code.
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\b";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kEscape = "\x1b";

}  // namespace orbeline::keys
