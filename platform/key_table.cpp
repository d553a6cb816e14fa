#include "platform/key_table.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "console/cp437.hpp"

namespace orbeline::keys {

namespace {

// One named key: its PC scan code, and the code the PC keyboard BIOS gives
// when Ctrl is held with it (0: Ctrl with this key is the key). Shift and
// Alt with a named key are the key.
struct NamedRow {
    Named key;
    std::uint8_t scanCode;
    std::uint8_t ctrlScanCode;
    std::string_view reason;
};

constexpr auto kNamed = std::to_array<NamedRow>({
    {Named::Up, 72, 0, "the cursor keys of the PC keyboard"},
    {Named::Down, 80, 0, "the cursor keys of the PC keyboard"},
    {Named::Left, 75, 115, "readLine erases with 75; Ctrl+Left is the PC BIOS's word left, 115"},
    {Named::Right, 77, 116, "Ctrl+Right is the PC BIOS's word right, 116"},
    {Named::Home, 71, 119, "the PC BIOS gives Ctrl+Home its own code, 119"},
    {Named::End, 79, 117, "the PC BIOS gives Ctrl+End its own code, 117"},
    {Named::PageUp, 73, 132, "the PC BIOS gives Ctrl+PgUp its own code, 132"},
    {Named::PageDown, 81, 118, "the PC BIOS gives Ctrl+PgDn its own code, 118"},
    {Named::Insert, 82, 0, "the PC's editing keys"},
    {Named::Delete, 83, 0, "the PC's editing keys"},
    {Named::F1, 59, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F2, 60, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F3, 61, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F4, 62, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F5, 63, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F6, 64, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F7, 65, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F8, 66, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F9, 67, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F10, 68, 0, "F1 to F10 are 59 to 68 on the PC"},
    {Named::F11, 133, 0, "the PC's 101-key keyboard added F11 and F12 after the others"},
    {Named::F12, 134, 0, "the PC's 101-key keyboard added F11 and F12 after the others"},
    {Named::BackTab, 15, 0, "Shift+Tab: code 0 with the Tab key's scan code"},
});

// The scan codes of the letter keys: the PC numbers its keys row by row,
// Q to P 16 to 25, A to L 30 to 38, Z to M 44 to 50. Alt with a letter gives
// code 0 and this code, whatever the case.
constexpr auto kLetterScanCodes = std::to_array<std::uint8_t>({
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
});

// Characters whose CP437 code lies among the control codes: typed on a
// French keyboard, and in CP437 at those codes. Any other glyph of a control
// code (a smiley, an arrow) is not typed as that control code.
struct LowRow {
    char32_t codePoint;
    std::uint8_t code;
    std::string_view reason;
};
constexpr auto kLowCharacters = std::to_array<LowRow>({
    {U'\u00A7', 21, "§: Shift+! on a French keyboard; CP437 has it at 21"},
    {U'\u00B6', 20, "¶: AltGr+R on the Linux French layout; CP437 has it at 20"},
});

// The letter's index from 0 (A) to 25 (Z), either case; -1 for any other.
constexpr int letterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

KeyText scanKey(std::uint8_t scanCode) {
    return KeyText{'\0', static_cast<char>(scanCode)};
}

}  // namespace

KeyText named(Named key, Modifiers modifiers) {
    for (const NamedRow& row : kNamed) {
        if (row.key != key) continue;
        if (modifiers.ctrl && row.ctrlScanCode != 0) return scanKey(row.ctrlScanCode);
        return scanKey(row.scanCode);
    }
    return {};  // every Named has its row (the key table test walks them all)
}

KeyText character(char32_t c) {
    for (const LowRow& row : kLowCharacters)
        if (row.codePoint == c) return KeyText(1, static_cast<char>(row.code));
    // Controls (C0, DEL, C1) are keys, not characters: a platform gives them
    // through control() or its own Enter, Tab, Backspace and Esc.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return {};
    // French names need œ, which CP437 lacks: its two letters, as typed.
    if (c == U'œ') return "oe";
    if (c == U'Œ') return "OE";
    const int code = cp437::fromCodePoint(c);
    if (code < 0) return {};
    return KeyText(1, static_cast<char>(code));
}

KeyText control(char letter) {
    const int index = letterIndex(letter);
    if (index < 0) return {};
    return KeyText(1, static_cast<char>(index + 1));
}

KeyText alt(char letter) {
    const int index = letterIndex(letter);
    if (index < 0) return {};
    return scanKey(kLetterScanCodes[static_cast<std::size_t>(index)]);
}

namespace {

// Ctrl or Alt held without the other, and no AltGr: a chord, not typing.
bool chord(Modifiers m) {
    return !m.altGr && m.ctrl != m.alt;
}

// Ctrl and Alt together without AltGr seen: Windows' AltGr, or a chord.
bool ctrlAndAlt(Modifiers m) {
    return !m.altGr && m.ctrl && m.alt;
}

bool asciiLetterOrDigit(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

KeyText keyEvent(const KeyEvent& event) {
    const Modifiers m = event.modifiers;
    switch (event.stroke) {
        case Stroke::Named:
            return named(event.named, m);
        case Stroke::Enter:
            return KeyText(kEnter);
        case Stroke::Backspace:
            return KeyText(kBackspace);
        case Stroke::Escape:
            return KeyText(kEscape);
        case Stroke::Tab:
            return m.shift ? named(Named::BackTab) : KeyText(kTab);
        case Stroke::Letter:
            if (!chord(m)) return {};
            return m.ctrl ? control(event.letter) : alt(event.letter);
        case Stroke::Other:
            return {};
    }
    return {};
}

KeyText textEvent(const TextEvent& event) {
    const Modifiers m = event.modifiers;
    if (chord(m)) return {};
    if (ctrlAndAlt(m) && asciiLetterOrDigit(event.character)) return {};
    return character(event.character);
}

KeyEvent letterEvent(char32_t c, Modifiers modifiers) {
    KeyEvent event;
    event.modifiers = modifiers;
    if (c < 0x80 && letterIndex(static_cast<char>(c)) >= 0) {
        event.stroke = Stroke::Letter;
        event.letter = static_cast<char>(c);
    }
    return event;
}

}  // namespace orbeline::keys
