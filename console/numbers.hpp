// Reals, chance and the reading of numbers out of typed text. Stored values
// are single precision (float); expressions are evaluated in extended
// precision (long double) and narrowed when stored.
#pragma once

#include <cstdint>
#include <string_view>

namespace orbeline {

// Narrows an expression to a stored single-precision real; a value beyond
// the single-precision range stops with error 6.
float storeReal(long double value);

// The number at the start of a text; never fails.
long double numericValue(std::string_view text);

// The largest whole number not above x.
long double floor(long double x);

// The nearest whole number, ties to even; outside -32768..32767 error 6.
int nearestWhole(long double x);

class RandomGenerator {
public:
    static constexpr std::uint32_t kStartState = 4294967295u;
    // One step: 0 <= r < 1, exact in extended precision.
    long double nextRandom();
    std::uint32_t state() const { return state_; }
    std::uint64_t draws() const { return draws_; }

private:
    std::uint32_t state_ = kStartState;
    std::uint64_t draws_ = 0;
};

}  // namespace orbeline
