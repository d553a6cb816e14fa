// Code page 437: the single-byte character set of every text inside the
// program. Texts are written in the source as UTF-8 and converted here, at
// compile time for literals, so a character that CP437 lacks cannot slip in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbeline::cp437 {

// The standard glyph of every code, 0-31 and 127 included (code 0 and 255
// draw as blanks).
inline constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',      U'!',      U'"',      U'#',      U'$',      U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'@',      U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'[',      U'\\',     U']',      U'^',      U'_',
    U'`',      U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'{',      U'|',      U'}',      U'~',      U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

constexpr char32_t glyph(std::uint8_t code) {
    return kGlyphs[code];
}

// The CP437 code of a Unicode character, or -1 when CP437 has none. ASCII
// (controls included) maps to itself; above it only codes 128-255 are
// looked up, so the glyphs of the control codes never turn into controls.
constexpr int fromCodePoint(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    if (c == U'\u00A0') return 255;
    for (int code = 128; code < 255; ++code)
        if (kGlyphs[static_cast<std::size_t>(code)] == c) return code;
    return -1;
}

// Decodes one UTF-8 character at text[pos]; advances pos. Returns
// U+FFFD for malformed input (one byte is consumed then).
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        ++pos;
        return U'\uFFFD';
    }
    if (pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return U'\uFFFD';
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return U'\uFFFD';
        }
        value = (value << 6) | (next & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return value;
}

inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// CP437 text to UTF-8, every code as its glyph (for tests and diagnostics;
// the renderer has its own path).
inline std::string toUtf8(std::string_view cp437Text) {
    std::string out;
    for (char ch : cp437Text) appendUtf8(out, glyph(static_cast<std::uint8_t>(ch)));
    return out;
}

// UTF-8 text to CP437 at run time; characters CP437 lacks become '?'
// and clear *ok.
inline std::string fromUtf8(std::string_view utf8, bool* ok = nullptr) {
    std::string out;
    if (ok) *ok = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const int code = fromCodePoint(decodeUtf8(utf8, pos));
        if (code < 0) {
            if (ok) *ok = false;
            out += '?';
        } else {
            out += static_cast<char>(static_cast<unsigned char>(code));
        }
    }
    return out;
}

// An owned copy of a text (see the note on the _cp literal below).
inline std::string owned(std::string_view text) { return std::string(text); }

// ---- compile-time literals -------------------------------------------------

template <std::size_t N>
struct Utf8Literal {
    char data[N]{};
    consteval Utf8Literal(const char (&text)[N]) {  // NOLINT: implicit by design
        for (std::size_t i = 0; i < N; ++i) data[i] = text[i];
    }
};

template <std::size_t N>
struct Cp437Buffer {
    char data[N]{};
    std::size_t size = 0;
};

template <Utf8Literal S>
consteval auto convertLiteral() {
    constexpr std::size_t n = sizeof(S.data);
    Cp437Buffer<n> out;
    const std::string_view in(S.data, n - 1);
    for (std::size_t pos = 0; pos < in.size();) {
        const int code = fromCodePoint(decodeUtf8(in, pos));
        if (code < 0) throw "character missing from code page 437";
        out.data[out.size++] = static_cast<char>(static_cast<unsigned char>(code));
    }
    return out;
}

template <Utf8Literal S>
struct LiteralStorage {
    static constexpr auto value = convertLiteral<S>();
};

}  // namespace orbeline::cp437

namespace orbeline {

// "écran"_cp is the CP437 text of a UTF-8 literal, checked when compiling.
// clang 14 crashes on a literal given straight to a std::string constructor,
// as in std::string("é"_cp): write cp437::owned("é"_cp) instead.
template <cp437::Utf8Literal S>
constexpr std::string_view operator""_cp() {
    return {cp437::LiteralStorage<S>::value.data, cp437::LiteralStorage<S>::value.size};
}

}  // namespace orbeline
