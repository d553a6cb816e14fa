// Terminal input bytes to KeyTexts: printable characters as their CP437
// codes, control keys as their codes, and the escape sequences of keys
// without a character as code 0 + IBM PC scan code, all through the key
// table that every platform shares. Pure: it sees only the bytes and the
// time between them, never a file descriptor.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.hpp"
#include "platform/key_table.hpp"

namespace orbeline::terminal {

// How a sequence starts: CSI is ESC [, SS3 is ESC O.
enum class Introducer : std::uint8_t { Csi, Ss3 };

// One spelling of a key, and who sends it. `number` is the first parameter
// of the sequence (0 when there is none, or for letter finals, where a
// leading 1 only carries modifiers). The modifiers a sequence adds (CSI 1;5D,
// SS3 5D, rxvt's ^ and $) join the row's own; the key table decides what
// they change (Ctrl+Left is 0, 115; Shift+Left is the left arrow).
struct KeySpelling {
    Introducer introducer;
    int number;
    char final;
    // The key: a named key with the modifiers this spelling itself stands
    // for (rxvt's Ctrl+arrows), or, without a name, the character.
    std::optional<keys::Named> key;
    keys::Modifiers modifiers;
    char character;
    std::string_view sentBy;
};

// The normalisation table, one row per spelling.
std::span<const KeySpelling> keySpellings();

class KeyDecoder {
public:
    using Clock = std::chrono::steady_clock;
    // An Esc with nothing after it for this long is the Esc key, not the
    // start of a sequence. Terminals send a sequence in one burst; a person
    // does not press two keys 30 ms apart.
    static constexpr std::chrono::milliseconds kEscTimeout{30};
    // A sequence longer than this is garbage: it is dropped as it goes, to
    // its end, however the bytes are cut into reads.
    static constexpr std::size_t kMaxSequence = 256;

    // Bytes as read. `sinceLastByte` is the time since the previous bytes
    // arrived: past kEscTimeout, what was waiting is settled first (a lone
    // Esc, or a cut-off sequence dropped).
    void feed(std::string_view bytes, Clock::duration sinceLastByte, std::vector<KeyText>& keys);
    // No bytes came for `quiet` since the last ones: settles what waits once
    // quiet reaches kEscTimeout.
    void expire(Clock::duration quiet, std::vector<KeyText>& keys);

    // Bytes are held: an incomplete sequence or UTF-8 character that needs
    // more bytes, or the Esc timeout.
    bool waiting() const { return !held_.empty(); }

private:
    // Decodes what it can from held_; with `settle` set nothing more will
    // come for this burst, so whatever is incomplete is settled.
    void decode(std::vector<KeyText>& keys, bool settle);
    // Length of the item at held_[pos] (0: incomplete, wait), emitting its
    // key, if it has one.
    std::size_t item(std::size_t pos, std::vector<KeyText>& keys, bool settle);
    std::size_t escape(std::size_t pos, std::vector<KeyText>& keys, bool settle);
    std::size_t utf8(std::size_t pos, std::vector<KeyText>& keys, bool settle);

    // Dropping the rest of an overlong sequence.
    enum class Skipping : std::uint8_t { None, Sequence, String };
    // Length of what the skipping takes at held_[pos] (0: wait for more).
    std::size_t skip(std::size_t pos);

    std::string held_;
    Skipping skipping_ = Skipping::None;
    // A CR was the last byte: an LF right after it is the same Enter.
    bool afterCr_ = false;
};

}  // namespace orbeline::terminal
