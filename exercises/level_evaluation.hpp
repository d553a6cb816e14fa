// Activity 1: twenty trials of forty words in two columns, the level moved
// by one per answer, then the results screen the pupil copies down.
#pragma once

#include <functional>
#include <string>

#include "exercises/search_trial.hpp"

namespace orbeline {

inline constexpr int kEvaluationListSize = 40;
inline constexpr float kEvaluationBudgetBase = 5000;
inline constexpr int kEvaluationTrials = 20;

// The evaluation's list display: items 1-20 down the left, 21-40 from
// column 20.
void showTwoColumnList(Console& console, const SearchList& list);

ActivityProfile evaluationProfile();

struct TrialFacts;
// Told of each trial once it is over (for the class notebook).
using TrialReporter = std::function<void(const TrialFacts&)>;

// The twenty trials; level moves by one per answer.
void runEvaluationTrials(Console& console, const WordSource& words, float& level,
                         const TrialReporter& report = {}, const Measures& measures = {});

// Name, level from sign-in and new level; waits for one key pressed while
// it is shown. `showing` is called as the screen is about to show: the
// result is kept before the pupil sees it, however the run ends after.
void showResultsScreen(Console& console, const std::string& studentName, float previousLevel,
                       float level, const std::function<void()>& showing = {});

}  // namespace orbeline
