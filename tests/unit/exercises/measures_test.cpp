// Temps majoré: a list's poll budget times 5/4, 4/3 or 3/2, rounded down to
// whole polls, at every level of both activities; and the wait it makes.
#include "exercises/measures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "console/console.hpp"
#include "exercises/search_trial.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

// The polls a list stays, by level, for the evaluation (base 5000) and the
// training (3300): without a measure (the budget's whole polls, at least
// one), then a quarter, a third and a half longer.
struct Row {
    float base;
    float level;
    std::uint64_t none, quarter, third, half;
};
const std::vector<Row> kTable = {
    {5000, 0, 100000, 125000, 133333, 150000},
    {5000, 5, 59049, 73811, 78732, 88573},
    {5000, 10, 34867, 43584, 46490, 52301},
    {5000, 15, 20589, 25736, 27452, 30883},
    {5000, 20, 12157, 15197, 16210, 18236},
    {5000, 25, 7178, 8973, 9571, 10768},
    {5000, 30, 4239, 5298, 5652, 6358},
    {5000, 50, 515, 644, 687, 773},
    {5000, 100, 2, 3, 3, 3},
    {5000, 150, 1, 1, 1, 1},
    {5000, -3, 100000, 125000, 133333, 150000},
    {3300, 0, 66000, 82500, 88000, 99000},
    {3300, 5, 38972, 48715, 51963, 58458},
    {3300, 10, 23012, 28765, 30683, 34519},
    {3300, 15, 13588, 16986, 18118, 20383},
    {3300, 20, 8024, 10030, 10698, 12036},
    {3300, 25, 4738, 5922, 6317, 7107},
    {3300, 30, 2797, 3497, 3730, 4196},
    {3300, 50, 340, 425, 453, 510},
    {3300, 100, 1, 2, 2, 2},
    {3300, 150, 1, 1, 1, 1},
};

TEST(ExtraTime, TheBudgetTimesTheFactorRoundedDownAtEveryLevel) {
    for (const Row& r : kTable) {
        const float budget = computePollBudget(r.base, r.level);
        const auto polls = [&](ExtraTime e) {
            return static_cast<std::uint64_t>(
                std::max(1.0f, std::floor(budgetWithExtraTime(budget, e))));
        };
        EXPECT_EQ(polls(ExtraTime::None), r.none) << r.base << " level " << r.level;
        EXPECT_EQ(polls(ExtraTime::Quarter), r.quarter) << r.base << " level " << r.level;
        EXPECT_EQ(polls(ExtraTime::Third), r.third) << r.base << " level " << r.level;
        EXPECT_EQ(polls(ExtraTime::Half), r.half) << r.base << " level " << r.level;
    }
}

TEST(ExtraTime, WithoutTheMeasureTheBudgetIsUntouched) {
    for (float budget : {100000.0f, 34867.8477f, 2.656f, 0.25f})
        EXPECT_EQ(budgetWithExtraTime(budget, ExtraTime::None), budget) << budget;
}

TEST(ExtraTime, WholeThirdsComeOutWhole) {
    // Divided before multiplying, 3 x (4/3) could fall short of 4.
    struct Case {
        float budget;
        ExtraTime extra;
        float polls;
    };
    const std::vector<Case> cases = {
        {3, ExtraTime::Third, 4},         {78732.0f * 3 / 4, ExtraTime::Third, 78732},
        {59049, ExtraTime::Third, 78732}, {4, ExtraTime::Quarter, 5},
        {2, ExtraTime::Half, 3},          {0.5f, ExtraTime::Half, 1},
        {0.01f, ExtraTime::Third, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(budgetWithExtraTime(c.budget, c.extra), c.polls) << c.budget;
}

TEST(ExtraTime, TheListWaitsExactlyTheLongerBudget) {
    testing::ScriptedPlatform platform;
    platform.setIdlePollLimit(1000000000);
    Console console{platform};
    for (const Row& r : kTable) {
        const std::uint64_t before = platform.polls();
        waitForSpace(console,
                     budgetWithExtraTime(computePollBudget(r.base, r.level), ExtraTime::Third));
        EXPECT_EQ(platform.polls() - before, r.third) << r.base << " level " << r.level;
    }
}

}  // namespace
}  // namespace orbeline
