// The key decoder fed arbitrary bytes in arbitrary pieces: it never fails,
// every key is one character or code 0 with a scan code, and cutting a burst
// into pieces changes nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "tests/fuzz/fuzz_check.hpp"

using orbeline::KeyText;
using orbeline::terminal::KeyDecoder;

namespace {
std::vector<KeyText> decodeAll(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    KeyDecoder decoder;
    std::vector<KeyText> keys;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        decoder.feed(bytes.substr(from, cut - from), std::chrono::milliseconds(1), keys);
        from = cut;
    }
    decoder.feed(bytes.substr(from), std::chrono::milliseconds(1), keys);
    decoder.expire(KeyDecoder::kEscTimeout, keys);
    FUZZ_CHECK(!decoder.waiting());
    return keys;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses where the burst is cut.
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if ((static_cast<unsigned>(bytes[i]) ^ data[0]) % 5 == 0) cuts.push_back(i);
    const std::vector<KeyText> whole = decodeAll(bytes, {});
    const std::vector<KeyText> pieces = decodeAll(bytes, cuts);
    FUZZ_CHECK(whole == pieces);
    for (const KeyText& key : whole) {
        FUZZ_CHECK(key.size() == 1 || key.size() == 2);
        // Two bytes: an extended key (0 then its code), or the two letters of
        // a ligature code page 437 lacks (œ, Œ), as the key table gives them.
        if (key.size() == 2)
            FUZZ_CHECK((key[0] == '\0' && key[1] != '\0') || key == "oe" || key == "OE");
    }
    return 0;
}
