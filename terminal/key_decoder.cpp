#include "terminal/key_decoder.hpp"

#include <array>
#include <utility>

#include "console/cp437.hpp"
#include "platform/key_table.hpp"

namespace orbeline::terminal {

namespace {

constexpr char kEsc = 0x1B;

using enum Introducer;
using enum keys::Named;

constexpr keys::Modifiers kNone{};
constexpr keys::Modifiers kShift{.shift = true};
constexpr keys::Modifiers kCtrl{.ctrl = true};

// Rows with a letter final have number 0. Rows with number > 0 have the
// final '~'; rxvt's '$', '^' and '@' (Shift, Ctrl, both) are folded into it.
// ESC [ [ is the Linux console's F1-F5, written here as the final after it.
constexpr char kLinuxF = '[';

constexpr auto kTable = std::to_array<KeySpelling>({
    // Cursor keys: CSI in normal cursor mode, SS3 in application mode. xterm,
    // VTE and Konsole add ";mod" (CSI 1;5D); old xterm and Konsole put the
    // modifier digit after SS3 (SS3 5D).
    {Csi, 0, 'A', Up, kNone, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'B', Down, kNone, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'C', Right, kNone, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'D', Left, kNone, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Ss3, 0, 'A', Up, kNone, 0, "xterm, VTE, tmux, rxvt, Linux console: application mode"},
    {Ss3, 0, 'B', Down, kNone, 0, "xterm, VTE, tmux, rxvt, Linux console: application mode"},
    {Ss3, 0, 'C', Right, kNone, 0, "xterm, VTE, tmux, rxvt, Linux console: application mode"},
    {Ss3, 0, 'D', Left, kNone, 0, "xterm, VTE, tmux, rxvt, Linux console: application mode"},
    {Csi, 0, 'a', Up, kShift, 0, "rxvt: Shift+Up"},
    {Csi, 0, 'b', Down, kShift, 0, "rxvt: Shift+Down"},
    {Csi, 0, 'c', Right, kShift, 0, "rxvt: Shift+Right"},
    {Csi, 0, 'd', Left, kShift, 0, "rxvt: Shift+Left"},
    {Ss3, 0, 'a', Up, kCtrl, 0, "rxvt: Ctrl+Up"},
    {Ss3, 0, 'b', Down, kCtrl, 0, "rxvt: Ctrl+Down"},
    {Ss3, 0, 'c', Right, kCtrl, 0, "rxvt: Ctrl+Right"},
    {Ss3, 0, 'd', Left, kCtrl, 0, "rxvt: Ctrl+Left"},
    // Home and End: letters in xterm-like terminals, numbers elsewhere.
    {Csi, 0, 'H', Home, kNone, 0, "xterm, VTE, Konsole, Windows Terminal: normal cursor mode"},
    {Csi, 0, 'F', End, kNone, 0, "xterm, VTE, Konsole, Windows Terminal: normal cursor mode"},
    {Ss3, 0, 'H', Home, kNone, 0, "xterm, VTE, Konsole: application cursor mode"},
    {Ss3, 0, 'F', End, kNone, 0, "xterm, VTE, Konsole: application cursor mode"},
    {Csi, 1, '~', Home, kNone, 0, "Linux console, tmux, screen, VT220 keyboards"},
    {Csi, 4, '~', End, kNone, 0, "Linux console, tmux, screen, VT220 keyboards"},
    {Csi, 7, '~', Home, kNone, 0, "rxvt, urxvt"},
    {Csi, 8, '~', End, kNone, 0, "rxvt, urxvt"},
    // The editing block, the same everywhere.
    {Csi, 2, '~', Insert, kNone, 0, "all terminals"},
    {Csi, 3, '~', Delete, kNone, 0, "all terminals"},
    {Csi, 5, '~', PageUp, kNone, 0, "all terminals"},
    {Csi, 6, '~', PageDown, kNone, 0, "all terminals"},
    // Function keys.
    {Ss3, 0, 'P', F1, kNone, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'Q', F2, kNone, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'R', F3, kNone, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'S', F4, kNone, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Csi, 0, 'P', F1, kNone, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2P"},
    {Csi, 0, 'Q', F2, kNone, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2Q"},
    {Csi, 0, 'R', F3, kNone, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2R"},
    {Csi, 0, 'S', F4, kNone, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2S"},
    {Csi, kLinuxF, 'A', F1, kNone, 0, "Linux console: ESC [ [ A"},
    {Csi, kLinuxF, 'B', F2, kNone, 0, "Linux console: ESC [ [ B"},
    {Csi, kLinuxF, 'C', F3, kNone, 0, "Linux console: ESC [ [ C"},
    {Csi, kLinuxF, 'D', F4, kNone, 0, "Linux console: ESC [ [ D"},
    {Csi, kLinuxF, 'E', F5, kNone, 0, "Linux console: ESC [ [ E"},
    {Csi, 11, '~', F1, kNone, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 12, '~', F2, kNone, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 13, '~', F3, kNone, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 14, '~', F4, kNone, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 15, '~', F5, kNone, 0, "all terminals but the Linux console"},
    {Csi, 17, '~', F6, kNone, 0, "all terminals"},
    {Csi, 18, '~', F7, kNone, 0, "all terminals"},
    {Csi, 19, '~', F8, kNone, 0, "all terminals"},
    {Csi, 20, '~', F9, kNone, 0, "all terminals"},
    {Csi, 21, '~', F10, kNone, 0, "all terminals"},
    {Csi, 23, '~', F11, kNone, 0, "all terminals"},
    {Csi, 24, '~', F12, kNone, 0, "all terminals"},
    {Csi, 0, 'Z', BackTab, kNone, 0, "all terminals: Shift+Tab (back tab)"},
    // The keypad in application mode. The renderer asks for numeric mode,
    // but a terminal left in application mode by another program sends these.
    {Ss3, 0, 'M', std::nullopt, kNone, 13, "xterm, VTE, rxvt: keypad Enter, application keypad"},
    {Ss3, 0, 'X', std::nullopt, kNone, '=', "xterm: keypad =, application keypad"},
    {Ss3, 0, 'j', std::nullopt, kNone, '*', "xterm, VTE, rxvt: keypad *, application keypad"},
    {Ss3, 0, 'k', std::nullopt, kNone, '+', "xterm, VTE, rxvt: keypad +, application keypad"},
    {Ss3, 0, 'l', std::nullopt, kNone, ',', "xterm, VTE, rxvt: keypad , application keypad"},
    {Ss3, 0, 'm', std::nullopt, kNone, '-', "xterm, VTE, rxvt: keypad -, application keypad"},
    {Ss3, 0, 'n', std::nullopt, kNone, '.', "xterm, VTE, rxvt: keypad ., application keypad"},
    {Ss3, 0, 'o', std::nullopt, kNone, '/', "xterm, VTE, rxvt: keypad /, application keypad"},
    {Ss3, 0, 'p', std::nullopt, kNone, '0', "xterm, VTE, rxvt: keypad 0, application keypad"},
    {Ss3, 0, 'q', std::nullopt, kNone, '1', "xterm, VTE, rxvt: keypad 1, application keypad"},
    {Ss3, 0, 'r', std::nullopt, kNone, '2', "xterm, VTE, rxvt: keypad 2, application keypad"},
    {Ss3, 0, 's', std::nullopt, kNone, '3', "xterm, VTE, rxvt: keypad 3, application keypad"},
    {Ss3, 0, 't', std::nullopt, kNone, '4', "xterm, VTE, rxvt: keypad 4, application keypad"},
    {Ss3, 0, 'u', std::nullopt, kNone, '5', "xterm, VTE, rxvt: keypad 5, application keypad"},
    {Ss3, 0, 'v', std::nullopt, kNone, '6', "xterm, VTE, rxvt: keypad 6, application keypad"},
    {Ss3, 0, 'w', std::nullopt, kNone, '7', "xterm, VTE, rxvt: keypad 7, application keypad"},
    {Ss3, 0, 'x', std::nullopt, kNone, '8', "xterm, VTE, rxvt: keypad 8, application keypad"},
    {Ss3, 0, 'y', std::nullopt, kNone, '9', "xterm, VTE, rxvt: keypad 9, application keypad"},
});

keys::Modifiers joined(keys::Modifiers a, keys::Modifiers b) {
    return {.shift = a.shift || b.shift, .ctrl = a.ctrl || b.ctrl, .alt = a.alt || b.alt};
}

// The modifiers of xterm's parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta
// 8, taken as Alt). 0 or 1 is none; anything past 16 is not a modifier.
keys::Modifiers xtermModifiers(int parameter) {
    if (parameter < 2 || parameter > 16) return kNone;
    const int bits = parameter - 1;
    return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 10) != 0};
}

void emitSpelling(Introducer introducer, int number, char final, keys::Modifiers modifiers,
                  std::vector<KeyText>& keys) {
    for (const KeySpelling& row : kTable) {
        if (row.introducer != introducer || row.number != number || row.final != final) continue;
        if (row.key)
            keys.push_back(keys::named(*row.key, joined(row.modifiers, modifiers)));
        else if (row.character == 13)
            keys.emplace_back(keys::kEnter);
        else
            keys.push_back(keys::character(static_cast<unsigned char>(row.character)));
        return;
    }
    // Any other sequence is dropped whole.
}

// What one byte below 0x80 is, with the modifiers it was sent with (Alt
// when ESC came first), to the key policy: the control keys, Ctrl with a
// letter (bytes 1 to 26), a letter, or a character typed.
void emitByte(unsigned char b, keys::Modifiers modifiers, std::vector<KeyText>& keys) {
    keys::KeyEvent stroke;
    stroke.modifiers = modifiers;
    switch (b) {
        case 0x7F:  // most terminals' Backspace
        case 0x08:
            stroke.stroke = keys::Stroke::Backspace;
            break;  // the others', and Ctrl+H
        case 0x0D:
            stroke.stroke = keys::Stroke::Enter;
            break;
        case 0x09:
            stroke.stroke = keys::Stroke::Tab;
            break;
        case 0x1B:
            stroke.stroke = keys::Stroke::Escape;
            break;
        default:
            if (b >= 1 && b <= 26) {
                // Ctrl+J (10) and Ctrl+M (13) stay apart from Enter: the
                // terminal sends 13 for Enter.
                modifiers.ctrl = true;
                stroke = keys::letterEvent(static_cast<char32_t>('a' + b - 1), modifiers);
            } else if (b >= 0x20) {
                // A character is a key event (a letter may be a chord) and
                // a text event at once; one of the two gives the key.
                KeyText key = keys::keyEvent(keys::letterEvent(b, modifiers));
                if (key.empty()) key = keys::textEvent({b, modifiers});
                if (!key.empty()) keys.push_back(std::move(key));
                return;
            } else if (!modifiers.alt) {
                // Ctrl with \ ] ^ _ (28 to 31): their codes, as the PC gives them.
                keys.emplace_back(1, static_cast<char>(b));
                return;
            }
    }
    KeyText key = keys::keyEvent(stroke);
    if (!key.empty()) keys.push_back(std::move(key));
}

// Alt with a key, as ESC and the key: the key policy decides (a letter
// gives code 0 and its scan code; Alt with a digit or a sign is a chord).
void emitAlt(unsigned char key, std::vector<KeyText>& keys) {
    emitByte(key, {.alt = true}, keys);
}

// The whole number of the digits at text[from, to) up to the first non-digit;
// -1 past 9999.
int leadingNumber(std::string_view text, std::size_t from, std::size_t to) {
    int number = 0;
    for (std::size_t k = from; k < to && text[k] >= '0' && text[k] <= '9'; ++k) {
        number = number * 10 + (text[k] - '0');
        if (number > 9999) return -1;
    }
    return number;
}

bool isParameter(unsigned char b) {
    return b >= 0x30 && b <= 0x3F;
}
bool isIntermediate(unsigned char b) {
    return b >= 0x20 && b <= 0x2F;
}
bool isFinal(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

// Length of the UTF-8 character whose lead byte is `lead`; 0 for a byte
// that cannot start one.
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

std::span<const KeySpelling> keySpellings() {
    return kTable;
}

void KeyDecoder::feed(std::string_view bytes, Clock::duration sinceLastByte,
                      std::vector<KeyText>& keys) {
    if (sinceLastByte >= kEscTimeout) {
        afterCr_ = false;
        skipping_ = Skipping::None;
        if (waiting()) decode(keys, true);
    }
    held_.append(bytes);
    decode(keys, false);
}

void KeyDecoder::expire(Clock::duration quiet, std::vector<KeyText>& keys) {
    if (quiet < kEscTimeout) return;
    afterCr_ = false;
    skipping_ = Skipping::None;
    if (waiting()) decode(keys, true);
}

void KeyDecoder::decode(std::vector<KeyText>& keys, bool settle) {
    std::size_t pos = 0;
    while (pos < held_.size()) {
        if (skipping_ != Skipping::None) {
            const std::size_t skipped = skip(pos);
            if (skipped > 0 || skipping_ == Skipping::None) {
                pos += skipped;
                continue;
            }
            if (!settle) break;
            skipping_ = Skipping::None;
        }
        const std::size_t used = item(pos, keys, settle);
        if (used == 0) break;
        pos += used;
    }
    held_.erase(0, pos);
}

std::size_t KeyDecoder::skip(std::size_t pos) {
    const auto b = static_cast<unsigned char>(held_[pos]);
    if (skipping_ == Skipping::Sequence) {
        if (isParameter(b) || isIntermediate(b)) return 1;
        skipping_ = Skipping::None;
        return isFinal(b) ? 1 : 0;  // anything else is decoded as itself
    }
    // A string ends at BEL or ESC \.
    if (b == 0x07) {
        skipping_ = Skipping::None;
        return 1;
    }
    if (b != kEsc) return 1;
    if (pos + 1 == held_.size()) return 0;
    if (held_[pos + 1] != '\\') return 1;  // an Esc inside the string, as when it is whole
    skipping_ = Skipping::None;
    return 2;
}

std::size_t KeyDecoder::item(std::size_t pos, std::vector<KeyText>& keys, bool settle) {
    const auto b = static_cast<unsigned char>(held_[pos]);
    const bool wasCr = afterCr_;
    afterCr_ = false;
    if (b == kEsc) return escape(pos, keys, settle);
    if (b >= 0x80) return utf8(pos, keys, settle);
    switch (b) {
        case 0x00:  // Ctrl+@, Ctrl+Space: the PC gives NUL with scan code 3
            keys.push_back(KeyText{'\0', '\x03'});
            break;
        case 0x0D:  // Enter in raw mode
            afterCr_ = true;
            emitByte(b, {}, keys);
            break;
        case 0x0A:  // Ctrl+J, a key of its own; or the LF of a terminal that sends CR LF
            if (!wasCr) emitByte(b, {}, keys);
            break;
        default:
            emitByte(b, {}, keys);
    }
    return 1;
}

std::size_t KeyDecoder::utf8(std::size_t pos, std::vector<KeyText>& keys, bool settle) {
    const auto lead = static_cast<unsigned char>(held_[pos]);
    const std::size_t length = utf8Length(lead);
    if (length == 0) return 1;  // a stray byte: dropped
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= held_.size()) return settle ? held_.size() - pos : 0;
        if ((static_cast<unsigned char>(held_[pos + i]) & 0xC0) != 0x80) return i;  // cut short
    }
    std::size_t at = pos;
    const char32_t c = cp437::decodeUtf8(held_, at);
    // Characters CP437 lacks are dropped (the key table gives nothing for
    // them), and so are decoded ASCII (an overlong form) and malformed ones.
    if (c >= 0x80) {
        KeyText key = keys::textEvent({c, {}});
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return length;
}

std::size_t KeyDecoder::escape(std::size_t pos, std::vector<KeyText>& keys, bool settle) {
    const std::size_t size = held_.size();
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(held_[i]); };
    // An incomplete sequence waits for more bytes; once settled it is dropped.
    const auto incomplete = [&] { return settle ? size - pos : 0; };

    if (pos + 1 == size) {
        if (!settle) return 0;
        keys.emplace_back(1, kEsc);  // the Esc key alone
        return 1;
    }
    const unsigned char second = at(pos + 1);
    if (second == kEsc) {
        // ESC ESC [ ...: rxvt's Alt+key, the key itself. Any other ESC ESC is
        // the Esc key pressed, then whatever the second one starts.
        if (pos + 2 == size && !settle) return 0;
        if (pos + 2 < size && (at(pos + 2) == '[' || at(pos + 2) == 'O')) {
            const std::size_t inner = escape(pos + 1, keys, settle);
            return inner == 0 ? 0 : inner + 1;
        }
        keys.emplace_back(1, kEsc);
        return 1;
    }
    if (second == 'P' || second == ']' || second == '_' || second == '^' || second == 'X') {
        // A string (DCS, OSC, APC, PM, SOS): a terminal's report, up to ST or
        // BEL. Unterminated when the burst ends, it was Alt+key.
        for (std::size_t i = pos + 2; i < size; ++i) {
            if (at(i) == 0x07) return i + 1 - pos;
            if (at(i) == kEsc && i + 1 < size && at(i + 1) == '\\') return i + 2 - pos;
        }
        if (size - pos > kMaxSequence) {
            skipping_ = Skipping::String;
            return 2;
        }
        if (!settle) return 0;
        emitAlt(second, keys);  // Alt+P, Alt+X
        return 2;
    }
    if (second == 'O') {
        // SS3, with an optional modifier digit (old xterm, Konsole).
        std::size_t i = pos + 2;
        while (i < size && isParameter(at(i))) ++i;
        if (i - pos > kMaxSequence) {
            skipping_ = Skipping::Sequence;
            return i - pos;
        }
        if (i == size) {
            // ESC O alone when the burst ends: Alt+O.
            if (settle && i == pos + 2) emitAlt(second, keys);
            return incomplete();
        }
        if (!isFinal(at(i))) return i - pos;  // malformed: dropped up to there
        const int modifier = leadingNumber(held_, pos + 2, i);
        emitSpelling(Ss3, 0, static_cast<char>(at(i)), xtermModifiers(modifier), keys);
        return i + 1 - pos;
    }
    if (second != '[') {
        // Alt with a key (ESC x, ESC DEL, ESC + a UTF-8 letter), as the key
        // policy has it: a letter gives its scan code, the control keys are
        // themselves, a character with Alt is a chord and gives nothing.
        if (second < 0x80) {
            emitAlt(second, keys);
            return 2;
        }
        const std::size_t length = utf8Length(second);
        if (length == 0) return 2;
        if (pos + 1 + length > size) return incomplete();
        std::size_t at = pos + 1;
        KeyText typed = keys::textEvent({cp437::decodeUtf8(held_, at), {.alt = true}});
        if (!typed.empty()) keys.push_back(std::move(typed));
        return 1 + length;
    }

    // CSI.
    std::size_t i = pos + 2;
    if (i == size) return incomplete();
    if (at(i) == '[') {
        // The Linux console's F1-F5: ESC [ [ A to E.
        if (i + 1 == size) return incomplete();
        if (!isFinal(at(i + 1))) return 3;
        emitSpelling(Csi, kLinuxF, static_cast<char>(at(i + 1)), kNone, keys);
        return 4;
    }
    if (at(i) == 'M') {
        // A mouse report in the old X10 form: three raw bytes follow.
        return pos + 6 <= size ? 6 : incomplete();
    }
    const std::size_t parametersStart = i;
    while (i < size && isParameter(at(i))) ++i;
    const std::size_t parametersEnd = i;
    const bool privateMarker =
        parametersEnd > parametersStart && at(parametersStart) >= '<' && at(parametersStart) <= '?';
    // rxvt ends Shift+key with '$', which is an intermediate byte in ECMA-48;
    // without a private marker it is taken as the final.
    while (i < size && isIntermediate(at(i)) && !(at(i) == '$' && !privateMarker)) ++i;
    if (i - pos > kMaxSequence) {
        skipping_ = Skipping::Sequence;
        return i - pos;
    }
    if (i == size) return incomplete();
    const unsigned char final = at(i);
    if (!isFinal(final) && final != '$') return i - pos;  // malformed: dropped up to there
    const std::size_t length = i + 1 - pos;
    if (privateMarker || i != parametersEnd) return length;  // reports, not keys

    // The key's number, then xterm's modifier parameter after the ';'.
    const int number = leadingNumber(held_, parametersStart, parametersEnd);
    if (number < 0) return length;
    keys::Modifiers modifiers = kNone;
    for (std::size_t k = parametersStart; k < parametersEnd; ++k) {
        if (at(k) != ';') continue;
        modifiers = xtermModifiers(leadingNumber(held_, k + 1, parametersEnd));
        break;
    }
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        // rxvt ends a key with Shift in '$', with Ctrl in '^', with both in '@'.
        if (final == '$' || final == '@') modifiers.shift = true;
        if (final == '^' || final == '@') modifiers.ctrl = true;
        if (number > 0) emitSpelling(Csi, number, '~', modifiers, keys);
    } else if (number <= 1) {
        // A letter final: a leading 1 only carries modifiers (CSI 1;5D).
        emitSpelling(Csi, 0, static_cast<char>(final), modifiers, keys);
    }
    return length;
}

}  // namespace orbeline::terminal
