// The key table every platform ends in: what a pupil or a teacher presses on
// a French AZERTY keyboard, to the key the core reads, each expected key
// written out as the bytes a PC gives for that press.
#include "platform/key_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.hpp"

namespace orbeline::keys {
namespace {

using namespace std::string_literals;

std::string show(const KeyText& key) {
    std::string out = "[";
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(static_cast<unsigned char>(key[i]));
    }
    return out + ']';
}

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kAltGr{.altGr = true};
constexpr Modifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr Modifiers kAltShift{.shift = true, .alt = true};
constexpr Modifiers kCtrlAlt{.ctrl = true, .alt = true};
// Windows reports AltGr as Ctrl and Alt together, and says so.
constexpr Modifiers kWindowsAltGr{.ctrl = true, .alt = true, .altGr = true};

// A press of a key that makes a character: the front-end hands the policy a
// key event and a text event (the layout's character with what was held),
// and the two give one key at most.
KeyText pressed(char32_t typed, Modifiers held) {
    const KeyText fromKey = keyEvent(letterEvent(typed, held));
    const KeyText fromText = textEvent({typed, held});
    EXPECT_TRUE(fromKey.empty() || fromText.empty())
        << "two keys from one press: " << show(fromKey) << " and " << show(fromText);
    return fromKey.empty() ? fromText : fromKey;
}

struct CharacterPress {
    const char* what;  // the press, as printed on the keycaps
    char32_t typed;    // the character the French layout makes for it
    Modifiers held;
    KeyText key;
};

// The letters that AZERTY moves (A, Z, Q, W, M) with every modifier that
// matters, the number row, AltGr's characters and the dead keys.
const CharacterPress kCharacterPresses[] = {
    {"A", U'a', {}, "a"},
    {"Shift+A", U'A', kShift, "A"},
    {"Z", U'z', {}, "z"},
    {"Q", U'q', {}, "q"},
    {"W", U'w', {}, "w"},
    {"M (right of L)", U'm', {}, "m"},
    {"Shift+M", U'M', kShift, "M"},
    {"Ctrl+A", U'a', kCtrl, "\x01"},
    {"Ctrl+Shift+A", U'A', kCtrlShift, "\x01"},
    {"Ctrl+Z", U'z', kCtrl, "\x1a"},
    {"Ctrl+Q", U'q', kCtrl, "\x11"},
    {"Ctrl+W", U'w', kCtrl, "\x17"},
    {"Ctrl+C", U'c', kCtrl, "\x03"},
    {"Ctrl+H is Backspace", U'h', kCtrl, "\b"},
    {"Ctrl+J is 10, not Enter", U'j', kCtrl, "\n"},
    {"Ctrl+M is Enter", U'm', kCtrl, "\r"},
    {"Alt+A: the scan code of the PC's A key", U'a', kAlt, "\0\x1e"s},
    {"Alt+Shift+A", U'A', kAltShift, "\0\x1e"s},
    {"Alt+Z", U'z', kAlt, "\0\x2c"s},
    {"Alt+Q", U'q', kAlt, "\0\x10"s},
    {"Alt+W", U'w', kAlt, "\0\x11"s},
    {"Alt+M", U'm', kAlt, "\0\x32"s},
    {"Alt+P", U'p', kAlt, "\0\x19"s},
    {"Alt+L", U'l', kAlt, "\0\x26"s},
    {"Ctrl+Alt+A, a chord", U'a', kCtrlAlt, ""},
    {"Ctrl+Alt+Shift+Q, a chord", U'Q', {.shift = true, .ctrl = true, .alt = true}, ""},
    {"AltGr+E is €, which CP437 lacks", U'€', kAltGr, ""},
    {"AltGr+A", U'a', kAltGr, "a"},
    // The number row: its characters without Shift, its digits with it.
    {"& (key 1)", U'&', {}, "&"},
    {"Shift+& is 1", U'1', kShift, "1"},
    {"é (key 2)", U'é', {}, "\x82"},
    {"Shift+é is 2", U'2', kShift, "2"},
    {"\" (key 3)", U'"', {}, "\""},
    {"' (key 4)", U'\'', {}, "'"},
    {"( (key 5)", U'(', {}, "("},
    {"- (key 6)", U'-', {}, "-"},
    {"è (key 7)", U'è', {}, "\x8a"},
    {"_ (key 8)", U'_', {}, "_"},
    {"ç (key 9)", U'ç', {}, "\x87"},
    {"à (key 0)", U'à', {}, "\x85"},
    {"Shift+à is 0", U'0', kShift, "0"},
    {"² (left of 1)", U'²', {}, "\xfd"},
    {"ù", U'ù', {}, "\x97"},
    {"Shift+ù is %", U'%', kShift, "%"},
    {"Shift+* is µ", U'µ', kShift, "\xe6"},
    {"Shift+$ is £", U'£', kShift, "\x9c"},
    {"Shift+) is °", U'°', kShift, "\xf8"},
    {"Shift+! is §, CP437's 21", U'§', kShift, "\x15"},
    {"Alt+&, a chord", U'&', kAlt, ""},
    {"Ctrl+é, a chord", U'é', kCtrl, ""},
    {"Ctrl+Shift+& (1), a chord", U'1', kCtrlShift, ""},
    // AltGr's characters, as Linux and the page report AltGr and as Windows does.
    {"AltGr+à is @", U'@', kAltGr, "@"},
    {"AltGr+\" is #", U'#', kAltGr, "#"},
    {"AltGr+' is {", U'{', kAltGr, "{"},
    {"AltGr+( is [", U'[', kAltGr, "["},
    {"AltGr+- is |", U'|', kAltGr, "|"},
    {"AltGr+ç is ^", U'^', kAltGr, "^"},
    {"AltGr+é is ~", U'~', kAltGr, "~"},
    {"AltGr+è is `", U'`', kAltGr, "`"},
    {"AltGr+_ is \\", U'\\', kAltGr, "\\"},
    {"Windows: AltGr+à is @", U'@', kWindowsAltGr, "@"},
    {"Windows: AltGr+' is {", U'{', kWindowsAltGr, "{"},
    {"Ctrl+Alt+à where Ctrl+Alt is AltGr: @", U'@', kCtrlAlt, "@"},
    {"Ctrl+Alt+- where Ctrl+Alt is AltGr: |", U'|', kCtrlAlt, "|"},
    {"Ctrl+Alt+& (1), a chord", U'1', kCtrlAlt, ""},
    {"AltGr+\" with Shift is still #", U'#', {.shift = true, .altGr = true}, "#"},
    {"Alt+1 on the keypad, a chord", U'1', kAlt, ""},
    {"Ctrl+1 on the keypad, a chord", U'1', kCtrl, ""},
    {"1 on the keypad", U'1', {}, "1"},
    // Dead keys: the layout brings the composed character.
    {"^ then E is ê", U'ê', {}, "\x88"},
    {"^ then A is â", U'â', {}, "\x83"},
    {"Shift+^ (¨) then I is ï", U'ï', {}, "\x8b"},
    {"^ then O is ô", U'ô', {}, "\x93"},
    {"^ then U is û", U'û', {}, "\x96"},
    {"Shift+É (Caps Lock on, é)", U'É', kShift, "\x90"},
    {"Caps Lock on, È, which CP437 lacks", U'È', kShift, ""},
    {"Space", U' ', {}, " "},
    {"a carriage return as text is no key", U'\r', {}, ""},
    {"Shift+Space", U' ', kShift, " "},
};

TEST(KeyTable, WhatAPressOnAFrenchKeyboardGives) {
    for (const CharacterPress& p : kCharacterPresses)
        EXPECT_EQ(pressed(p.typed, p.held), p.key)
            << p.what << " gave " << show(pressed(p.typed, p.held)) << ", not " << show(p.key);
}

struct KeyPress {
    const char* what;
    KeyEvent event;
    KeyText key;
};

KeyEvent namedKey(Named key, Modifiers held = {}) {
    return {.stroke = Stroke::Named, .named = key, .modifiers = held};
}
KeyEvent stroke(Stroke s, Modifiers held = {}) {
    return {.stroke = s, .modifiers = held};
}

// Keys that make no character: code 0 and the PC's scan code, or a control
// code; Shift and Alt leave them as they are, Ctrl moves a few.
const KeyPress kKeyPresses[] = {
    {"Enter", stroke(Stroke::Enter), "\r"},
    {"Shift+Enter", stroke(Stroke::Enter, kShift), "\r"},
    {"Ctrl+Enter", stroke(Stroke::Enter, kCtrl), "\r"},
    {"Backspace", stroke(Stroke::Backspace), "\b"},
    {"Ctrl+Backspace", stroke(Stroke::Backspace, kCtrl), "\b"},
    {"Esc", stroke(Stroke::Escape), "\x1b"},
    {"Tab", stroke(Stroke::Tab), "\t"},
    {"Shift+Tab", stroke(Stroke::Tab, kShift), "\0\x0f"s},
    {"Ctrl+Shift+Tab", stroke(Stroke::Tab, kCtrlShift), "\0\x0f"s},
    {"Caps Lock, Windows key, Print Screen", stroke(Stroke::Other), ""},
    {"Ctrl+Alt with no key of its own", stroke(Stroke::Other, kCtrlAlt), ""},
    {"↑", namedKey(Named::Up), "\0\x48"s},
    {"↓", namedKey(Named::Down), "\0\x50"s},
    {"←", namedKey(Named::Left), "\0\x4b"s},
    {"→", namedKey(Named::Right), "\0\x4d"s},
    {"Ctrl+←", namedKey(Named::Left, kCtrl), "\0\x73"s},
    {"Ctrl+→", namedKey(Named::Right, kCtrl), "\0\x74"s},
    {"Ctrl+↑ is ↑", namedKey(Named::Up, kCtrl), "\0\x48"s},
    {"Shift+←", namedKey(Named::Left, kShift), "\0\x4b"s},
    {"Alt+→", namedKey(Named::Right, kAlt), "\0\x4d"s},
    {"Ctrl+Alt+Shift+←", namedKey(Named::Left, {.shift = true, .ctrl = true, .alt = true}),
     "\0\x73"s},
    {"AltGr+←", namedKey(Named::Left, kAltGr), "\0\x4b"s},
    {"Home (↖)", namedKey(Named::Home), "\0\x47"s},
    {"Ctrl+Home", namedKey(Named::Home, kCtrl), "\0\x77"s},
    {"End (Fin)", namedKey(Named::End), "\0\x4f"s},
    {"Ctrl+End", namedKey(Named::End, kCtrl), "\0\x75"s},
    {"Page Up (⇞)", namedKey(Named::PageUp), "\0\x49"s},
    {"Ctrl+Page Up", namedKey(Named::PageUp, kCtrl), "\0\x84"s},
    {"Page Down (⇟)", namedKey(Named::PageDown), "\0\x51"s},
    {"Ctrl+Page Down", namedKey(Named::PageDown, kCtrl), "\0\x76"s},
    {"Inser", namedKey(Named::Insert), "\0\x52"s},
    {"Suppr", namedKey(Named::Delete), "\0\x53"s},
    {"Ctrl+Suppr", namedKey(Named::Delete, kCtrl), "\0\x53"s},
    {"F1", namedKey(Named::F1), "\0\x3b"s},
    {"Shift+F1", namedKey(Named::F1, kShift), "\0\x3b"s},
    {"Alt+F1", namedKey(Named::F1, kAlt), "\0\x3b"s},
    {"F2", namedKey(Named::F2), "\0\x3c"s},
    {"F3", namedKey(Named::F3), "\0\x3d"s},
    {"F4", namedKey(Named::F4), "\0\x3e"s},
    {"F5", namedKey(Named::F5), "\0\x3f"s},
    {"F6", namedKey(Named::F6), "\0\x40"s},
    {"F7", namedKey(Named::F7), "\0\x41"s},
    {"F8", namedKey(Named::F8), "\0\x42"s},
    {"F9", namedKey(Named::F9), "\0\x43"s},
    {"F10", namedKey(Named::F10), "\0\x44"s},
    {"F11", namedKey(Named::F11), "\0\x85"s},
    {"F12", namedKey(Named::F12), "\0\x86"s},
    {"Ctrl+F12", namedKey(Named::F12, kCtrl), "\0\x86"s},
    {"Shift+Tab as a terminal names it", namedKey(Named::BackTab), "\0\x0f"s},
};

TEST(KeyTable, WhatAKeyWithoutACharacterGives) {
    for (const KeyPress& p : kKeyPresses)
        EXPECT_EQ(keyEvent(p.event), p.key)
            << p.what << " gave " << show(keyEvent(p.event)) << ", not " << show(p.key);
}

TEST(KeyTable, EveryNamedKeyHasItsOwnScanCode) {
    std::vector<KeyText> seen;
    for (int k = 0; k <= static_cast<int>(Named::BackTab); ++k) {
        const KeyText key = named(static_cast<Named>(k));
        ASSERT_EQ(key.size(), 2u) << "named key " << k;
        EXPECT_EQ(key[0], '\0');
        for (const KeyText& other : seen) EXPECT_NE(key, other) << "named key " << k;
        seen.push_back(key);
    }
}

struct CharacterCase {
    const char* name;
    char32_t codePoint;
    KeyText expected;
};

const CharacterCase kCharacterCases[] = {
    {"tilde", U'~', "~"},
    {"É", U'É', "\x90"},
    {"no-break space", U'\u00A0', "\xff"},
    {"¶ at 20", U'¶', "\x14"},
    {"œ as its two letters", U'œ', "oe"},
    {"Œ as its two letters", U'Œ', "OE"},
    {"€ lacking", U'€', ""},
    {"an emoji lacking", U'\U0001F600', ""},
    {"NUL", U'\0', ""},
    {"CR is Enter, not a character", U'\r', ""},
    {"LF", U'\n', ""},
    {"Tab", U'\t', ""},
    {"Esc", U'\x1b', ""},
    {"DEL", U'\x7f', ""},
    {"a C1 control", U'\u0085', ""},
    {"the glyph of code 1 is not Ctrl+A", U'☺', ""},
    {"the glyph of code 27 is not Esc", U'←', ""},
    {"the glyph of code 127 is not DEL", U'⌂', ""},
    {"a replacement character", U'\uFFFD', ""},
};

TEST(KeyTable, CharactersGiveTheirCp437Code) {
    for (const CharacterCase& c : kCharacterCases)
        EXPECT_EQ(character(c.codePoint), c.expected)
            << c.name << " gave " << show(character(c.codePoint));
}

TEST(KeyTable, EveryCp437CharacterAbove127RoundTripsAndNoOtherControlCodeIsTyped) {
    for (int code = 128; code <= 255; ++code) {
        const char32_t glyph =
            code == 255 ? U'\u00A0' : cp437::glyph(static_cast<std::uint8_t>(code));
        EXPECT_EQ(character(glyph), KeyText(1, static_cast<char>(code))) << "code " << code;
    }
    for (int code = 32; code < 127; ++code)
        EXPECT_EQ(character(static_cast<char32_t>(code)), KeyText(1, static_cast<char>(code)))
            << "ASCII " << code;
    for (int code = 1; code < 32; ++code) {
        const KeyText want = code == 20 || code == 21 ? KeyText(1, static_cast<char>(code)) : "";
        EXPECT_EQ(character(cp437::glyph(static_cast<std::uint8_t>(code))), want)
            << "glyph of code " << code;
    }
}

TEST(KeyTable, CtrlAndAltWithAnythingButALetterGiveNothing) {
    for (char other : {'@', '[', '`', '{', '1', ' ', '\0', '\x80', '#', '\x1b', '\x7f', '\xe9'}) {
        EXPECT_EQ(control(other), "") << "Ctrl+code " << static_cast<int>(other);
        EXPECT_EQ(alt(other), "") << "Alt+code " << static_cast<int>(other);
    }
}

// Every combination of Shift, Ctrl, Alt and AltGr.
std::vector<Modifiers> allModifiers() {
    std::vector<Modifiers> all;
    for (int bits = 0; bits < 16; ++bits)
        all.push_back({.shift = (bits & 1) != 0,
                       .ctrl = (bits & 2) != 0,
                       .alt = (bits & 4) != 0,
                       .altGr = (bits & 8) != 0});
    return all;
}

std::string named(Modifiers m) {
    std::string out;
    if (m.shift) out += "Shift+";
    if (m.ctrl) out += "Ctrl+";
    if (m.alt) out += "Alt+";
    if (m.altGr) out += "AltGr+";
    return out;
}

TEST(KeyPolicy, ControlKeysAndNamedKeysWithEveryModifier) {
    for (const Modifiers m : allModifiers()) {
        EXPECT_EQ(keyEvent({.stroke = Stroke::Enter, .modifiers = m}), "\r") << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Backspace, .modifiers = m}), "\b") << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Escape, .modifiers = m}), "\x1b") << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Tab, .modifiers = m}), m.shift ? "\0\x0f"s : "\t"s)
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Named, .named = Named::Left, .modifiers = m}),
                  m.ctrl ? "\0\x73"s : "\0\x4b"s)
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Other, .modifiers = m}), "") << named(m);
    }
}

TEST(KeyPolicy, OnlyLettersHaveAKeyEventOfTheirOwn) {
    EXPECT_EQ(letterEvent(U'1', {}).stroke, Stroke::Other);
    EXPECT_EQ(letterEvent(U'é', {}).stroke, Stroke::Other);
    EXPECT_EQ(letterEvent(U'@', kAltGr).stroke, Stroke::Other);
    EXPECT_EQ(letterEvent(U'Q', {}).stroke, Stroke::Letter);
    EXPECT_EQ(letterEvent(U'q', {}).stroke, Stroke::Letter);
}

}  // namespace
}  // namespace orbeline::keys
