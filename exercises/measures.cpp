#include "exercises/measures.hpp"

#include <algorithm>
#include <cmath>

namespace orbeline {

float budgetWithExtraTime(float pollBudget, ExtraTime extraTime) {
    // The factor as a fraction over / under.
    long double over = 1, under = 1;
    switch (extraTime) {
        case ExtraTime::None:
            return pollBudget;
        case ExtraTime::Quarter:
            over = 5, under = 4;
            break;
        case ExtraTime::Third:
            over = 4, under = 3;
            break;
        case ExtraTime::Half:
            over = 3, under = 2;
            break;
    }
    // Multiplied before dividing, so that a budget of whole thirds comes out
    // whole (3 polls a third longer are exactly 4); the product of a float
    // and a small whole number is exact in extended precision.
    const long double polls = std::floor(static_cast<long double>(pollBudget) * over / under);
    // Whole polls below 2^24, exact in a float.
    return static_cast<float>(std::max(1.0L, polls));
}

}  // namespace orbeline
