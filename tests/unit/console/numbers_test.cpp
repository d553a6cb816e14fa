// numericValue, floor, nearestWhole, the stored single-precision real and the
// random generator.
#include "console/numbers.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "tests/support/run_error_code.hpp"

namespace orbeline {
namespace {

using testing::runErrorCode;

// Pins the numeric helpers to fixed tables and the random generator to known values. Rounding and
// storing are checked around their limits, where runErrorCode turns the stop into a number that
// can be compared. The generator tests also read the state after a draw: its upper 31 bits over
// 2^31 give the value just returned, so real and integer results can be set against each other.
TEST(NumericValue, Cases) {
    struct Case {
        std::string text;
        long double expected;
    };
    // Reading stops at the first character that cannot continue the number, so 1A gives 1, but a
    // broken exponent spoils the whole value: 5ex gives 0, not 5. Hex values above 32767 come out
    // as signed 16-bit numbers: FFFF is 65535 - 65536 = -1.
    const Case cases[] = {
        {"12", 12},
        {"07", 7},
        {"1A", 1},
        {"A1", 0},
        {"", 0},
        {"1E", 0},
        {"2D", 0},
        {"1E2", 100},
        {" 5", 5},
        {"-3", -3},
        {".5", 0.5L},
        {"--5", 0},
        {"&H1F", 31},
        {"&", 0},
        {"1234567890123456789", 0},  // 19 digits
        {"123456789012345678", 123456789012345678.0L},
        {"0000000000000000001", 0},  // leading zeros count
        {"12:", 12},
        {"1 2", 1},
        {"\t\n 8", 8},
        {"+4", 4},
        {".", 0},
        {"-", 0},
        {"E5", 0},
        {"1.5e1", 15},
        {"2d-1", 0.2L},
        {"3E+2", 300},
        {"1E-", 0},
        {"5ex", 0},
        {"1E325", 0},  // exponent digits above 324
        {"1E306", 1e306L},
        {"1E307", 0},                // exponent beyond 306
        {"1.5E307", 1.5e306L * 10},  // 15E306: within after the point is counted
        {"1E-306", 1e-306L},
        {"1E-307", 0},
        {"&HFFFF", -1},
        {"&H7FFF", 32767},
        {"&h10", 16},
        {"&17", 15},  // no letter: octal, digit not consumed
        {"&O17", 15},
        {"&q17", 15},
        {"&B101", 5},
        {"&B102", 2},
        {"&H10000", 0},  // above 65535 while reading
        {"&HG", 0},
        {"  &H1F", 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numericValue(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Floor, TowardsMinusInfinity) {
    EXPECT_EQ(floor(-0.5L), -1);
    EXPECT_EQ(floor(2.99L), 2);
    EXPECT_EQ(floor(-3), -3);
    // The quotient is about 0.96862, times 1450 about 1404.499, so rounding down gives 1404.
    EXPECT_EQ(floor(1450 * (2080095742.0L / 2147483648.0L)), 1404);
}

TEST(NearestWhole, TiesToEvenAndRange) {
    struct Case {
        long double x;
        int expected;
    };
    for (const auto& c :
         {Case{2.5L, 2}, Case{3.5L, 4}, Case{-2.5L, -2}, Case{-3.5L, -4}, Case{2.4L, 2},
          Case{-32768, -32768}, Case{32767, 32767}, Case{32767.4L, 32767}}) {
        EXPECT_EQ(nearestWhole(c.x), c.expected) << static_cast<double>(c.x);
    }
    EXPECT_EQ(runErrorCode([] { nearestWhole(32768); }), 6);
    // The range applies to the rounded value: 32767.4 above becomes 32767 and passes, while this
    // tie goes to the even 32768 and stops.
    EXPECT_EQ(runErrorCode([] { nearestWhole(32767.5L); }), 6);
    EXPECT_EQ(runErrorCode([] { nearestWhole(-32769); }), 6);
}

TEST(StoreReal, NarrowsToSingleAndStopsBeyondItsRange) {
    EXPECT_EQ(storeReal(0.1L), 0.1f);
    // The cast comes first so that the doubling is done in long double; in float it would already
    // be infinity before the call.
    EXPECT_EQ(runErrorCode([] { storeReal(static_cast<long double>(FLT_MAX) * 2); }), 6);
    EXPECT_EQ(runErrorCode([] { storeReal(-1e39L); }), 6);
}

TEST(RandomGenerator, FirstValuesFromTheStartState) {
    RandomGenerator random;
    EXPECT_EQ(random.state(), 4294967295u);
    const long double first = random.nextRandom();
    EXPECT_EQ(first, 2080095742.0L / 2147483648.0L);
    EXPECT_EQ(floor(1450 * first) + 1, 1405);
    EXPECT_EQ(floor(40 * first) + 1, 39);
    // Given to six decimals, hence the tolerance of half a unit in the last one.
    const double expected[] = {0.201711, 0.519516, 0.132241, 0.874188};
    for (double e : expected) EXPECT_NEAR(static_cast<double>(random.nextRandom()), e, 5e-7);
    EXPECT_EQ(random.draws(), 5u);
}

TEST(RandomGenerator, StaysInTheUnitIntervalAndMatchesTheIntegerDraw) {
    RandomGenerator random;
    for (int i = 0; i < 100000; ++i) {
        const long double r = random.nextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
        const std::uint32_t k = random.state() >> 1;
        // 1450ull widens the product to 64 bits, since 1450 times a 31-bit number can overflow 32.
        ASSERT_EQ(floor(1450 * r), static_cast<long double>((1450ull * k) >> 31));
    }
}

}  // namespace
}  // namespace orbeline
