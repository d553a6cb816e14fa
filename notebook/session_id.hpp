// A session's identifier, unique across the class's devices: its start in
// local time to the second (so that identifiers still sort by start), then a
// part the device drew at random, since tablets started together share the
// second. Pure: the caller reads the clock and draws the random bits
// (getentropy: /dev/urandom natively, crypto.getRandomValues in the page).
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace orbeline::notebook {

// Characters of the random parts: digits and capitals without I, L, O, U
// (none read as another), all of them in a QR code's alphanumeric set.
inline constexpr std::string_view kRandomAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// "20261224-091502-K3F9QA7M": the start (a local time, as localtime_r gives
// it), then 8 characters from the low 40 bits of `random`.
std::string sessionId(const std::tm& localStart, std::uint64_t random);

// A device's own name in its relevés: 8 characters from the low 40 bits of
// `random`, drawn once and kept by the device.
std::string deviceId(std::uint64_t random);

// What an identifier says. Those written before identifiers were unique end
// in the process number ("20261224-091502-12345") or "page"; they read on.
struct SessionIdParts {
    std::string start;   // "20261224-091502"
    std::string device;  // "K3F9QA7M", "12345" or "page"
};
// Empty when the text is none of these forms (a session cell is still read as
// it is: a spreadsheet's own text is kept, only not understood).
std::optional<SessionIdParts> parseSessionId(std::string_view id);

}  // namespace orbeline::notebook
