// The key table every platform ends in: named keys with their modifiers,
// typed characters, Ctrl and Alt with a letter, to the keys the core reads.
#include "platform/key_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.hpp"

namespace orbeline::keys {
namespace {

KeyText scan(int code) {
    return KeyText{'\0', static_cast<char>(code)};
}
KeyText ch(int code) {
    return KeyText(1, static_cast<char>(code));
}

std::string show(const KeyText& key) {
    std::string out = "[";
    if (key.size() == 2 && key[0] == '\0') out += "0,";
    if (!key.empty()) out += std::to_string(static_cast<unsigned char>(key.back()));
    out += ']';
    return out;
}

struct NamedCase {
    const char* name;
    Named key;
    int plain;  // the scan code alone, with Shift and with Alt
    int ctrl;   // the scan code with Ctrl
};

const NamedCase kNamedCases[] = {
    {"Up", Named::Up, 72, 72},
    {"Down", Named::Down, 80, 80},
    {"Left", Named::Left, 75, 115},
    {"Right", Named::Right, 77, 116},
    {"Home", Named::Home, 71, 119},
    {"End", Named::End, 79, 117},
    {"PgUp", Named::PageUp, 73, 132},
    {"PgDn", Named::PageDown, 81, 118},
    {"Ins", Named::Insert, 82, 82},
    {"Del", Named::Delete, 83, 83},
    {"F1", Named::F1, 59, 59},
    {"F2", Named::F2, 60, 60},
    {"F3", Named::F3, 61, 61},
    {"F4", Named::F4, 62, 62},
    {"F5", Named::F5, 63, 63},
    {"F6", Named::F6, 64, 64},
    {"F7", Named::F7, 65, 65},
    {"F8", Named::F8, 66, 66},
    {"F9", Named::F9, 67, 67},
    {"F10", Named::F10, 68, 68},
    {"F11", Named::F11, 133, 133},
    {"F12", Named::F12, 134, 134},
    {"Shift+Tab", Named::BackTab, 15, 15},
};

TEST(KeyTable, NamedKeysGiveCodeZeroAndTheirScanCodeWithEveryModifier) {
    for (const NamedCase& c : kNamedCases) {
        EXPECT_EQ(named(c.key), scan(c.plain)) << c.name << " gave " << show(named(c.key));
        EXPECT_EQ(named(c.key, {.shift = true}), scan(c.plain)) << "Shift+" << c.name;
        EXPECT_EQ(named(c.key, {.alt = true}), scan(c.plain)) << "Alt+" << c.name;
        EXPECT_EQ(named(c.key, {.ctrl = true}), scan(c.ctrl)) << "Ctrl+" << c.name;
        EXPECT_EQ(named(c.key, {.shift = true, .ctrl = true}), scan(c.ctrl))
            << "Ctrl+Shift+" << c.name;
        EXPECT_EQ(named(c.key, {.shift = true, .ctrl = true, .alt = true}), scan(c.ctrl))
            << "Ctrl+Alt+Shift+" << c.name;
    }
}

TEST(KeyTable, EveryNamedKeyHasItsOwnScanCode) {
    static_assert(static_cast<std::size_t>(Named::BackTab) + 1 == std::size(kNamedCases),
                  "a case for every named key");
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
    {"a", U'a', ch('a')},
    {"Z", U'Z', ch('Z')},
    {"space", U' ', ch(32)},
    {"tilde", U'~', ch(126)},
    {"é", U'é', ch(130)},
    {"è", U'è', ch(138)},
    {"à", U'à', ch(133)},
    {"ç", U'ç', ch(135)},
    {"ù", U'ù', ch(151)},
    {"É", U'É', ch(144)},
    {"£", U'£', ch(156)},
    {"°", U'°', ch(248)},
    {"no-break space", U'\u00A0', ch(255)},
    {"§ at 21", U'§', ch(21)},
    {"¶ at 20", U'¶', ch(20)},
    {"œ as its two letters", U'œ', "oe"},
    {"Œ as its two letters", U'Œ', "OE"},
    {"€ lacking", U'€', {}},
    {"È lacking", U'È', {}},
    {"an emoji lacking", U'\U0001F600', {}},
    {"NUL", U'\0', {}},
    {"CR is Enter, not a character", U'\r', {}},
    {"LF", U'\n', {}},
    {"Tab", U'\t', {}},
    {"Esc", U'\x1b', {}},
    {"DEL", U'\x7f', {}},
    {"a C1 control", U'\u0085', {}},
    {"the glyph of code 1 is not Ctrl+A", U'☺', {}},
    {"the glyph of code 27 is not Esc", U'←', {}},
    {"the glyph of code 127 is not DEL", U'⌂', {}},
    {"a replacement character", U'\uFFFD', {}},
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
        EXPECT_EQ(character(glyph), ch(code)) << "code " << code;
    }
    for (int code = 32; code < 127; ++code)
        EXPECT_EQ(character(static_cast<char32_t>(code)), ch(code)) << "ASCII " << code;
    for (int code = 1; code < 32; ++code) {
        const KeyText want = code == 20 || code == 21 ? ch(code) : KeyText{};
        EXPECT_EQ(character(cp437::glyph(static_cast<std::uint8_t>(code))), want)
            << "glyph of code " << code;
    }
}

TEST(KeyTable, CtrlWithALetterGivesOneTo26) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const int code = letter - 'A' + 1;
        EXPECT_EQ(control(letter), ch(code)) << "Ctrl+" << letter;
        EXPECT_EQ(control(static_cast<char>(letter - 'A' + 'a')), ch(code)) << "Ctrl+" << letter;
    }
    EXPECT_EQ(control('J'), ch(10)) << "Ctrl+J is 10, not Enter";
    EXPECT_EQ(control('m'), KeyText(kEnter)) << "Ctrl+M is Enter";
    EXPECT_EQ(control('h'), KeyText(kBackspace)) << "Ctrl+H is Backspace";
    for (char other : {'@', '[', '`', '{', '1', ' ', '\0', '\x80'})
        EXPECT_EQ(control(other), KeyText{}) << "Ctrl+code " << static_cast<int>(other);
}

TEST(KeyTable, AltWithALetterGivesCodeZeroAndTheLettersScanCode) {
    // The PC numbers its letter keys row by row.
    const struct {
        const char* row;
        int first;
    } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    int letters = 0;
    for (const auto& row : rows) {
        for (int i = 0; row.row[i] != '\0'; ++i, ++letters) {
            const char upper = row.row[i];
            const char lower = static_cast<char>(upper - 'A' + 'a');
            EXPECT_EQ(alt(upper), scan(row.first + i)) << "Alt+" << upper;
            EXPECT_EQ(alt(lower), scan(row.first + i)) << "Alt+" << lower;
        }
    }
    EXPECT_EQ(letters, 26);
    EXPECT_EQ(alt('a'), scan(30)) << "Alt+A is 0, 30";
    for (char other : {'@', '[', '1', '#', ' ', '\x1b', '\x7f', '\xe9'})
        EXPECT_EQ(alt(other), KeyText{}) << "Alt+code " << static_cast<int>(other);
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

// A letter pressed gives a key event and a text event: the two together
// are one key, whatever is held.
TEST(KeyPolicy, ALetterPressGivesOneKeyFromItsTwoEventsWithEveryModifier) {
    for (const Modifiers m : allModifiers()) {
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            const char typed = m.shift ? static_cast<char>(letter - 32) : letter;
            const KeyText fromKey = keyEvent(letterEvent(static_cast<char32_t>(typed), m));
            const KeyText fromText = textEvent({static_cast<char32_t>(typed), m});
            EXPECT_TRUE(fromKey.empty() || fromText.empty()) << named(m) << letter;
            const KeyText key = fromKey.empty() ? fromText : fromKey;
            KeyText want = ch(typed);
            if (!m.altGr && m.ctrl && !m.alt) want = control(letter);
            if (!m.altGr && m.alt && !m.ctrl) want = alt(letter);
            if (!m.altGr && m.ctrl && m.alt) want = {};
            EXPECT_EQ(key, want) << named(m) << letter << " gave " << show(key);
        }
    }
}

TEST(KeyPolicy, TextWithCtrlOrAltAloneIsAChordAndAltGrsCharactersAreTyped) {
    const struct {
        const char* name;
        char32_t c;
        Modifiers m;
        KeyText want;
    } cases[] = {
        {"1", U'1', {}, ch('1')},
        {"Shift+1", U'1', {.shift = true}, ch('1')},
        {"Alt+1", U'1', {.alt = true}, {}},
        {"Ctrl+1", U'1', {.ctrl = true}, {}},
        {"Alt+&", U'&', {.alt = true}, {}},
        {"Alt+é", U'é', {.alt = true}, {}},
        {"Ctrl+é", U'é', {.ctrl = true}, {}},
        {"AltGr @", U'@', {.altGr = true}, ch('@')},
        {"AltGr # with Shift", U'#', {.shift = true, .altGr = true}, ch('#')},
        {"Windows AltGr {", U'{', {.ctrl = true, .alt = true, .altGr = true}, ch('{')},
        {"Ctrl+Alt as AltGr: |", U'|', {.ctrl = true, .alt = true}, ch('|')},
        {"Ctrl+Alt+1 is a chord", U'1', {.ctrl = true, .alt = true}, {}},
        {"Ctrl+Alt+A is a chord", U'A', {.ctrl = true, .alt = true}, {}},
        {"AltGr with a letter types it", U'q', {.altGr = true}, ch('q')},
        {"AltGr €, which CP437 lacks", U'€', {.altGr = true}, {}},
        {"dead key composed: ê", U'ê', {}, ch(136)},
        {"a control code point is no text", U'\r', {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(textEvent({c.c, c.m}), c.want) << c.name;
}

TEST(KeyPolicy, ControlKeysAndNamedKeysWithEveryModifier) {
    for (const Modifiers m : allModifiers()) {
        EXPECT_EQ(keyEvent({.stroke = Stroke::Enter, .modifiers = m}), KeyText(kEnter)) << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Backspace, .modifiers = m}), KeyText(kBackspace))
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Escape, .modifiers = m}), KeyText(kEscape))
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Tab, .modifiers = m}),
                  m.shift ? scan(15) : KeyText(kTab))
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Named, .named = Named::Left, .modifiers = m}),
                  scan(m.ctrl ? 115 : 75))
            << named(m);
        EXPECT_EQ(keyEvent({.stroke = Stroke::Other, .modifiers = m}), KeyText{}) << named(m);
    }
    EXPECT_EQ(letterEvent(U'1', {}).stroke, Stroke::Other);
    EXPECT_EQ(letterEvent(U'é', {}).stroke, Stroke::Other);
    EXPECT_EQ(letterEvent(U'Q', {}).stroke, Stroke::Letter);
}

}  // namespace
}  // namespace orbeline::keys
