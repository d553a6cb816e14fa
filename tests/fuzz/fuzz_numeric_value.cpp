// numericValue never fails, whatever the text, and reads only its start.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/numbers.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long double value = orbeline::numericValue(text);
    FUZZ_CHECK(std::isfinite(value));
    // Whatever follows a number is ignored: a stop character after the text
    // changes nothing.
    FUZZ_CHECK(orbeline::numericValue(text + "\x01") == value);
    // Leading blanks are skipped.
    FUZZ_CHECK(orbeline::numericValue(" " + text) == value);
    return 0;
}
