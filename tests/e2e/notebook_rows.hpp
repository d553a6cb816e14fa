// What a robot pupil's run must have left in the class notebook: the rows of
// its trials, each cell checked against what the pupil saw and typed. Shared
// by the terminal's and the window's end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exercises/measures.hpp"
#include "exercises/search_trial.hpp"
#include "notebook/csv.hpp"
#include "platform/pacing.hpp"

namespace orbeline::testing {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One trial as the robot lived it.
struct LivedTrial {
    bool evaluation = true;
    int number = 0;  // 1-20, or 1-10 within the set
    int cue = 0;
    int typed = 0;
    int levelBefore = 0;
    int levelAfter = 0;
};

// The cells that do not depend on the machine's speed must be exactly these;
// the date and the found time only of their form.
// A pupil with a learning plan: its extra time, and the measures cell as
// the row must name them.
inline void expectTrialRow(const notebook::Row& row, const LivedTrial& t, const std::string& pupil,
                           const std::string& classMax, const std::string& where,
                           ExtraTime extraTime = ExtraTime::None,
                           const std::string& measures = "") {
    using namespace notebook;
    static const std::regex date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)");
    static const std::regex offset(R"([+-]\d\d:\d\d)");
    static const std::regex seconds(R"(\d+,\d\d)");
    EXPECT_TRUE(std::regex_match(row[kDate], date)) << where << ": " << row[kDate];
    EXPECT_TRUE(std::regex_match(row[kUtcOffset], offset)) << where << ": " << row[kUtcOffset];
    EXPECT_FALSE(row[kSession].empty()) << where;
    EXPECT_EQ(row[kPupil], pupil) << where;
    EXPECT_EQ(row[kClassMax], classMax) << where;
    EXPECT_EQ(row[kActivity], t.evaluation ? "evaluation" : "entrainement") << where;
    EXPECT_EQ(row[kTrial], std::to_string(t.number)) << where;
    if (t.evaluation) {
        EXPECT_EQ(row[kLayout], "deux colonnes") << where;
    } else {
        static const std::set<std::string> layouts{"colonne", "diagonale vers la droite",
                                                   "diagonale vers la gauche", "escalier"};
        EXPECT_TRUE(layouts.count(row[kLayout])) << where << ": " << row[kLayout];
    }
    EXPECT_EQ(row[kWords], t.evaluation ? "40" : "20") << where;
    EXPECT_EQ(row[kSlot], std::to_string(t.cue)) << where;
    EXPECT_EQ(row[kAnswer], std::to_string(t.typed)) << where;
    EXPECT_EQ(row[kRight], t.cue == t.typed ? "oui" : "non") << where;
    const float budget = budgetWithExtraTime(
        computePollBudget(t.evaluation ? 5000 : 3300, static_cast<float>(t.levelBefore)),
        extraTime);
    EXPECT_EQ(row[kMeasures], measures) << where;
    EXPECT_EQ(row[kListSeconds], secondsText(static_cast<long>(budget), pacing::kPollsPerSecond))
        << where;
    // The robot pressed the space bar: a time, and not past the list's.
    EXPECT_TRUE(std::regex_match(row[kFoundSeconds], seconds))
        << where << ": " << row[kFoundSeconds];
    double found = 0, list = 0;
    parseDecimal(row[kFoundSeconds], found);
    parseDecimal(row[kListSeconds], list);
    EXPECT_LE(found, list) << where;
    EXPECT_EQ(row[kLevelBefore], std::to_string(t.levelBefore)) << where;
    EXPECT_EQ(row[kLevelAfter], std::to_string(t.levelAfter)) << where;
}

inline void expectEndRow(const notebook::Row& row, const std::string& pupil,
                         const std::string& classMax, int before, int after) {
    using namespace notebook;
    EXPECT_EQ(row[kPupil], pupil);
    EXPECT_EQ(row[kClassMax], classMax);
    EXPECT_EQ(row[kActivity], "bilan");
    for (Column c : {kTrial, kLayout, kWords, kSlot, kAnswer, kRight, kListSeconds, kFoundSeconds})
        EXPECT_EQ(row[c], "") << kColumnNames[c];
    EXPECT_EQ(row[kLevelBefore], std::to_string(before));
    EXPECT_EQ(row[kLevelAfter], std::to_string(after));
}

}  // namespace orbeline::testing
