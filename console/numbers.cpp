#include "console/numbers.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/run_error.hpp"

namespace orbeline {

float storeReal(long double value) {
    const float stored = static_cast<float>(value);
    if (std::isinf(stored) && !std::isinf(value)) stopWithRunError(kOverflow, Place::StoreReal);
    return stored;
}

long double floor(long double x) {
    return std::floor(x);
}

int nearestWhole(long double x) {
    // The default rounding mode rounds ties to even.
    const long double whole = std::nearbyint(x);
    if (std::isnan(whole) || whole < -32768.0L || whole > 32767.0L)
        stopWithRunError(kOverflow, Place::NearestWhole);
    return static_cast<int>(whole);
}

long double RandomGenerator::nextRandom() {
    state_ = state_ * 134775813u + 1u;
    ++draws_;
    return static_cast<long double>(state_ >> 1) / 2147483648.0L;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

long double basedValue(std::string_view text, std::size_t pos) {
    int base = 8;
    if (pos < text.size()) {
        switch (text[pos]) {
            case 'H':
            case 'h':
                base = 16;
                ++pos;
                break;
            case 'O':
            case 'o':
            case 'Q':
            case 'q':
                base = 8;
                ++pos;
                break;
            case 'B':
            case 'b':
                base = 2;
                ++pos;
                break;
            default:
                break;
        }
    }
    long value = 0;
    bool anyDigit = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit = -1;
        if (isDigit(c))
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
        anyDigit = true;
        if (value > 65535) return 0;
    }
    if (!anyDigit) return 0;
    // The 16 bits read as a signed value: &HFFFF is -1.
    return static_cast<long double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

}  // namespace

long double numericValue(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '&') return basedValue(text, pos + 1);

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    std::string mantissa;
    int digitsAfterPoint = 0;
    while (pos < text.size() && isDigit(text[pos])) mantissa += text[pos++];
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) {
            mantissa += text[pos++];
            ++digitsAfterPoint;
        }
    }
    if (mantissa.empty() || mantissa.size() > 18) return 0;

    long exponent = 0;
    if (pos < text.size() &&
        (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negativeExponent = text[pos++] == '-';
        if (pos >= text.size() || !isDigit(text[pos])) return 0;
        while (pos < text.size() && isDigit(text[pos])) {
            exponent = exponent * 10 + (text[pos++] - '0');
            if (exponent > 324) return 0;
        }
        if (negativeExponent) exponent = -exponent;
    }
    const long scale = exponent - digitsAfterPoint;
    if (scale < -306 || scale > 306) return 0;
    // At most 18 digits times a power of ten: strtold rounds it correctly to
    // extended precision.
    const std::string decimal = mantissa + "e" + std::to_string(scale);
    const long double magnitude = std::strtold(decimal.c_str(), nullptr);
    return negative ? -magnitude : magnitude;
}

}  // namespace orbeline
