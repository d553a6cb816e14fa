// The page's keydown events to the core's keys: the same keys as the
// terminal and the window give for the same key presses.
#include <gtest/gtest.h>

#include <string>

#include "web/web_keys.hpp"

namespace orbeline::web {
namespace {

using namespace std::string_literals;

struct Case {
    const char* key;  // KeyboardEvent.key, UTF-8
    bool ctrl, alt, shift;
    std::string want;
    bool altGr = false;  // getModifierState("AltGraph")
};

TEST(WebKeys, KeyDownToTheCoresKey) {
    const Case cases[] = {
        {"a", false, false, false, "a"},
        {"A", false, false, true, "A"},
        {" ", false, false, false, " "},
        {"1", false, false, false, "1"},
        // AZERTY and dead keys: the character the browser composed.
        {"é", false, false, false, "\x82"},
        {"ê", false, false, false, "\x88"},
        {"§", false, false, true, "\x15"},
        // AltGr (Ctrl and Alt together on Windows): its character.
        {"@", true, true, false, "@"},
        {"€", true, true, false, ""},  // not in CP437
        {"Enter", false, false, false, "\r"},
        {"Backspace", false, false, false, "\b"},
        {"Tab", false, false, false, "\t"},
        {"Tab", false, false, true, "\0\x0f"s},
        {"Escape", false, false, false, "\x1b"},
        {"h", true, false, false, "\b"},
        {"M", true, false, false, "\r"},
        {"a", false, true, false, "\0\x1e"s},
        {"ArrowLeft", false, false, false, "\0K"s},
        {"ArrowLeft", true, false, false, "\0s"s},
        {"ArrowRight", true, false, false, "\0t"s},
        {"ArrowUp", false, false, true, "\0H"s},
        {"Home", false, false, false, "\0G"s},
        {"Delete", false, false, false, "\0S"s},
        {"F1", false, false, false, "\0;"s},
        {"Dead", false, false, false, ""},
        {"Shift", false, false, true, ""},
        {"Unidentified", false, false, false, ""},
        {"", false, false, false, ""},
        // Chords: Alt or Ctrl with a digit or a sign, Ctrl+Alt with a letter.
        {"1", false, true, true, ""},
        {"&", false, true, false, ""},
        {"é", false, true, false, ""},
        {"1", true, false, false, ""},
        {"a", true, true, false, ""},
        {"1", true, true, false, ""},
        // AltGr as Linux reports it (no Ctrl, no Alt), and with a letter.
        {"@", false, false, false, "@", true},
        {"#", false, false, true, "#", true},
        {"q", false, false, false, "q", true},
        {"€", false, false, false, "", true},
    };
    for (const Case& c : cases) {
        keys::Modifiers m;
        m.ctrl = c.ctrl;
        m.alt = c.alt;
        m.shift = c.shift;
        m.altGr = c.altGr;
        EXPECT_EQ(keyFromKeyDown(c.key, m), c.want)
            << c.key << (c.ctrl ? " ctrl" : "") << (c.alt ? " alt" : "")
            << (c.shift ? " shift" : "") << (c.altGr ? " altgr" : "");
    }
}

}  // namespace
}  // namespace orbeline::web
