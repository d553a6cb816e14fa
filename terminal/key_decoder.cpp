#include "terminal/key_decoder.hpp"

#include <array>

#include "console/cp437.hpp"

namespace orbeline::terminal {

namespace {

constexpr char kEsc = 0x1B;

// IBM PC scan codes of the keys without a character.
enum Scan : std::uint8_t {
    kShiftTab = 15,
    kF1 = 59,
    kF2 = 60,
    kF3 = 61,
    kF4 = 62,
    kF5 = 63,
    kF6 = 64,
    kF7 = 65,
    kF8 = 66,
    kF9 = 67,
    kF10 = 68,
    kHome = 71,
    kUp = 72,
    kPageUp = 73,
    kLeft = 75,
    kRight = 77,
    kEnd = 79,
    kDown = 80,
    kPageDown = 81,
    kInsert = 82,
    kDelete = 83,
    kF11 = 133,
    kF12 = 134,
};

using enum Introducer;

// Rows with a letter final have number 0. Rows with number > 0 have the
// final '~'; rxvt's '$', '^' and '@' (Shift, Ctrl, both) are folded into it.
// ESC [ [ is the Linux console's F1-F5, written here as the final after it.
constexpr char kLinuxF = '[';

constexpr auto kTable = std::to_array<KeySpelling>({
    // Cursor keys: CSI in normal cursor mode, SS3 in application mode. xterm,
    // VTE and Konsole add ";mod" (CSI 1;5D); old xterm and Konsole put the
    // modifier digit after SS3 (SS3 5D).
    {Csi, 0, 'A', kUp, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'B', kDown, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'C', kRight, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Csi, 0, 'D', kLeft, 0, "all terminals, normal cursor mode; xterm/VTE/Konsole 1;mod"},
    {Ss3, 0, 'A', kUp, 0, "xterm, VTE, tmux, rxvt, Linux console: application cursor mode"},
    {Ss3, 0, 'B', kDown, 0, "xterm, VTE, tmux, rxvt, Linux console: application cursor mode"},
    {Ss3, 0, 'C', kRight, 0, "xterm, VTE, tmux, rxvt, Linux console: application cursor mode"},
    {Ss3, 0, 'D', kLeft, 0, "xterm, VTE, tmux, rxvt, Linux console: application cursor mode"},
    {Csi, 0, 'a', kUp, 0, "rxvt: Shift+Up"},
    {Csi, 0, 'b', kDown, 0, "rxvt: Shift+Down"},
    {Csi, 0, 'c', kRight, 0, "rxvt: Shift+Right"},
    {Csi, 0, 'd', kLeft, 0, "rxvt: Shift+Left"},
    {Ss3, 0, 'a', kUp, 0, "rxvt: Ctrl+Up"},
    {Ss3, 0, 'b', kDown, 0, "rxvt: Ctrl+Down"},
    {Ss3, 0, 'c', kRight, 0, "rxvt: Ctrl+Right"},
    {Ss3, 0, 'd', kLeft, 0, "rxvt: Ctrl+Left"},
    // Home and End: letters in xterm-like terminals, numbers elsewhere.
    {Csi, 0, 'H', kHome, 0, "xterm, VTE, Konsole, Windows Terminal: normal cursor mode"},
    {Csi, 0, 'F', kEnd, 0, "xterm, VTE, Konsole, Windows Terminal: normal cursor mode"},
    {Ss3, 0, 'H', kHome, 0, "xterm, VTE, Konsole: application cursor mode"},
    {Ss3, 0, 'F', kEnd, 0, "xterm, VTE, Konsole: application cursor mode"},
    {Csi, 1, '~', kHome, 0, "Linux console, tmux, screen, VT220 keyboards"},
    {Csi, 4, '~', kEnd, 0, "Linux console, tmux, screen, VT220 keyboards"},
    {Csi, 7, '~', kHome, 0, "rxvt, urxvt"},
    {Csi, 8, '~', kEnd, 0, "rxvt, urxvt"},
    // The editing block, the same everywhere.
    {Csi, 2, '~', kInsert, 0, "all terminals"},
    {Csi, 3, '~', kDelete, 0, "all terminals"},
    {Csi, 5, '~', kPageUp, 0, "all terminals"},
    {Csi, 6, '~', kPageDown, 0, "all terminals"},
    // Function keys.
    {Ss3, 0, 'P', kF1, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'Q', kF2, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'R', kF3, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Ss3, 0, 'S', kF4, 0, "xterm, VTE, Konsole, tmux, Windows Terminal"},
    {Csi, 0, 'P', kF1, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2P"},
    {Csi, 0, 'Q', kF2, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2Q"},
    {Csi, 0, 'R', kF3, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2R"},
    {Csi, 0, 'S', kF4, 0, "xterm, VTE, Konsole with a modifier: CSI 1;2S"},
    {Csi, kLinuxF, 'A', kF1, 0, "Linux console: ESC [ [ A"},
    {Csi, kLinuxF, 'B', kF2, 0, "Linux console: ESC [ [ B"},
    {Csi, kLinuxF, 'C', kF3, 0, "Linux console: ESC [ [ C"},
    {Csi, kLinuxF, 'D', kF4, 0, "Linux console: ESC [ [ D"},
    {Csi, kLinuxF, 'E', kF5, 0, "Linux console: ESC [ [ E"},
    {Csi, 11, '~', kF1, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 12, '~', kF2, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 13, '~', kF3, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 14, '~', kF4, 0, "rxvt, urxvt, xterm in VT220 mode"},
    {Csi, 15, '~', kF5, 0, "all terminals but the Linux console"},
    {Csi, 17, '~', kF6, 0, "all terminals"},
    {Csi, 18, '~', kF7, 0, "all terminals"},
    {Csi, 19, '~', kF8, 0, "all terminals"},
    {Csi, 20, '~', kF9, 0, "all terminals"},
    {Csi, 21, '~', kF10, 0, "all terminals"},
    {Csi, 23, '~', kF11, 0, "all terminals"},
    {Csi, 24, '~', kF12, 0, "all terminals"},
    {Csi, 0, 'Z', kShiftTab, 0, "all terminals: Shift+Tab (back tab)"},
    // The keypad in application mode. The renderer asks for numeric mode,
    // but a terminal left in application mode by another program sends these.
    {Ss3, 0, 'M', 0, 13, "xterm, VTE, rxvt: keypad Enter, application keypad"},
    {Ss3, 0, 'X', 0, '=', "xterm: keypad =, application keypad"},
    {Ss3, 0, 'j', 0, '*', "xterm, VTE, rxvt: keypad *, application keypad"},
    {Ss3, 0, 'k', 0, '+', "xterm, VTE, rxvt: keypad +, application keypad"},
    {Ss3, 0, 'l', 0, ',', "xterm, VTE, rxvt: keypad , application keypad"},
    {Ss3, 0, 'm', 0, '-', "xterm, VTE, rxvt: keypad -, application keypad"},
    {Ss3, 0, 'n', 0, '.', "xterm, VTE, rxvt: keypad ., application keypad"},
    {Ss3, 0, 'o', 0, '/', "xterm, VTE, rxvt: keypad /, application keypad"},
    {Ss3, 0, 'p', 0, '0', "xterm, VTE, rxvt: keypad 0, application keypad"},
    {Ss3, 0, 'q', 0, '1', "xterm, VTE, rxvt: keypad 1, application keypad"},
    {Ss3, 0, 'r', 0, '2', "xterm, VTE, rxvt: keypad 2, application keypad"},
    {Ss3, 0, 's', 0, '3', "xterm, VTE, rxvt: keypad 3, application keypad"},
    {Ss3, 0, 't', 0, '4', "xterm, VTE, rxvt: keypad 4, application keypad"},
    {Ss3, 0, 'u', 0, '5', "xterm, VTE, rxvt: keypad 5, application keypad"},
    {Ss3, 0, 'v', 0, '6', "xterm, VTE, rxvt: keypad 6, application keypad"},
    {Ss3, 0, 'w', 0, '7', "xterm, VTE, rxvt: keypad 7, application keypad"},
    {Ss3, 0, 'x', 0, '8', "xterm, VTE, rxvt: keypad 8, application keypad"},
    {Ss3, 0, 'y', 0, '9', "xterm, VTE, rxvt: keypad 9, application keypad"},
});

void emitSpelling(Introducer introducer, int number, char final, std::vector<KeyText>& keys) {
    for (const KeySpelling& row : kTable) {
        if (row.introducer != introducer || row.number != number || row.final != final) continue;
        if (row.character != 0)
            keys.emplace_back(1, row.character);
        else
            keys.push_back(KeyText{'\0', static_cast<char>(row.scanCode)});
        return;
    }
    // Any other sequence is dropped whole.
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
        case 0x7F:  // most terminals' Backspace
        case 0x08:  // the others', and Ctrl+H
            keys.emplace_back(1, '\x08');
            break;
        case 0x0D:  // Enter in raw mode
            afterCr_ = true;
            keys.emplace_back(1, '\x0D');
            break;
        case 0x0A:  // Ctrl+J, or the LF of a terminal that sends CR LF
            if (!wasCr) keys.emplace_back(1, '\x0D');
            break;
        default:  // printable ASCII, Tab, Ctrl+letters and Ctrl+\ ] ^ _
            keys.emplace_back(1, static_cast<char>(b));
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
    const int code = cp437::fromCodePoint(c);
    // Characters CP437 lacks are dropped, and so are decoded ASCII (an
    // overlong form) and malformed ones.
    if (c != U'\uFFFD' && code >= 0x80) keys.emplace_back(1, static_cast<char>(code));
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
        return settle ? 2 : 0;
    }
    if (second == 'O') {
        // SS3, with an optional modifier digit (old xterm, Konsole).
        std::size_t i = pos + 2;
        while (i < size && isParameter(at(i))) ++i;
        if (i - pos > kMaxSequence) {
            skipping_ = Skipping::Sequence;
            return i - pos;
        }
        if (i == size) return incomplete();
        if (!isFinal(at(i))) return i - pos;  // malformed: dropped up to there
        emitSpelling(Ss3, 0, static_cast<char>(at(i)), keys);
        return i + 1 - pos;
    }
    if (second != '[') {
        // Alt with a key (ESC x, ESC DEL, ESC + a UTF-8 letter): dropped.
        if (second < 0x80) return 2;
        const std::size_t length = utf8Length(second);
        if (length == 0) return 2;
        if (pos + 1 + length > size) return incomplete();
        return 1 + length;
    }

    // CSI.
    std::size_t i = pos + 2;
    if (i == size) return incomplete();
    if (at(i) == '[') {
        // The Linux console's F1-F5: ESC [ [ A to E.
        if (i + 1 == size) return incomplete();
        if (!isFinal(at(i + 1))) return 3;
        emitSpelling(Csi, kLinuxF, static_cast<char>(at(i + 1)), keys);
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

    int number = 0;
    for (std::size_t k = parametersStart; k < parametersEnd && at(k) >= '0' && at(k) <= '9'; ++k) {
        number = number * 10 + (at(k) - '0');
        if (number > 9999) return length;
    }
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (number > 0) emitSpelling(Csi, number, '~', keys);
    } else if (number <= 1) {
        // A letter final: a leading 1 only carries modifiers (CSI 1;5D).
        emitSpelling(Csi, 0, static_cast<char>(final), keys);
    }
    return length;
}

}  // namespace orbeline::terminal
