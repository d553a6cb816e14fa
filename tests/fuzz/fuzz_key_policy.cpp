// The key policy fed random key events and text events, and the page's
// keydown mapping fed the same: every key is well formed, a key press's two
// events never give two keys, Shift never changes a typed character, Ctrl
// or Alt alone never let a character through, and the page's mapping is the
// policy's for the same event.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/cp437.hpp"
#include "platform/key_table.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "web/web_keys.hpp"

using namespace orbeline;

namespace {

void checkKey(const KeyText& key) {
    FUZZ_CHECK(key.size() <= 2);
    if (key.size() == 2) FUZZ_CHECK(key[0] == '\0' && key[1] != '\0');
}

keys::Modifiers modifiersOf(std::uint8_t bits) {
    return {.shift = (bits & 1) != 0,
            .ctrl = (bits & 2) != 0,
            .alt = (bits & 4) != 0,
            .altGr = (bits & 8) != 0};
}

// A code point from three bytes: mostly ASCII and Latin-1, sometimes any.
char32_t codePointOf(const std::uint8_t* b) {
    const std::uint32_t raw = b[0] | (b[1] << 8) | (static_cast<std::uint32_t>(b[2]) << 16);
    if ((b[0] & 3) != 0) return b[1];
    return raw % 0x110000;
}

std::string utf8(char32_t c) {
    std::string out;
    cp437::appendUtf8(out, c);
    return out;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Five bytes an event: what it is, its modifiers, and three of payload.
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        const std::uint8_t kind = data[i];
        const keys::Modifiers m = modifiersOf(data[i + 1]);
        if (kind % 2 == 0) {
            // A key event of any stroke, any named key, any letter byte.
            keys::KeyEvent event;
            event.stroke = static_cast<keys::Stroke>(data[i + 2] % 7);
            event.named = static_cast<keys::Named>(data[i + 3] % 23);
            event.letter = static_cast<char>(data[i + 4]);
            event.modifiers = m;
            const KeyText key = keys::keyEvent(event);
            checkKey(key);
            if (event.stroke == keys::Stroke::Other) FUZZ_CHECK(key.empty());
            if (event.stroke == keys::Stroke::Named) FUZZ_CHECK(key.size() == 2);
            continue;
        }
        // A character pressed with modifiers: its key event and its text event.
        const char32_t c = codePointOf(data + i + 2);
        const KeyText fromKey = keys::keyEvent(keys::letterEvent(c, m));
        const KeyText fromText = keys::textEvent({c, m});
        checkKey(fromKey);
        checkKey(fromText);
        FUZZ_CHECK(fromKey.empty() || fromText.empty());
        if (!fromText.empty()) {
            // Text is one character, never a control code but CP437's § and ¶.
            FUZZ_CHECK(fromText.size() == 1);
            const auto code = static_cast<unsigned char>(fromText[0]);
            FUZZ_CHECK(code >= 32 || code == 20 || code == 21);
            FUZZ_CHECK(code != 127);
            FUZZ_CHECK(fromText == keys::character(c));
        }
        // Shift changes which character the layout makes, not whether it is typed.
        keys::Modifiers shifted = m;
        shifted.shift = !m.shift;
        FUZZ_CHECK(keys::textEvent({c, shifted}) == fromText);
        // Ctrl alone or Alt alone: a chord, never typing.
        if (!m.altGr && m.ctrl != m.alt) FUZZ_CHECK(fromText.empty());
        // Nothing held, or AltGr: the character as CP437 has it.
        if (m.altGr || (!m.ctrl && !m.alt)) FUZZ_CHECK(fromText == keys::character(c));
        // The page hands a keydown's character through the same policy.
        if (!isSurrogate(c) && c != 0) {
            const KeyText fromPage = web::keyFromKeyDown(utf8(c), m);
            FUZZ_CHECK(fromPage == (fromKey.empty() ? fromText : fromKey));
        }
    }
    return 0;
}
