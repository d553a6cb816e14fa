// Activity 2: sets of ten trials of twenty words, each list in one of four
// layouts drawn per trial; the level is read, never changed.
#pragma once

#include "exercises/level_evaluation.hpp"
#include "exercises/search_trial.hpp"

namespace orbeline {

inline constexpr int kTrainingListSize = 20;
inline constexpr float kTrainingBudgetBase = 3300;
inline constexpr int kTrainingSetTrials = 10;

// The values of layoutChoice.
enum class Layout {
    ColumnLayout = 1,          // row k + 3, column 15, full stops aligned
    DiagonalLayout = 2,        // row k + 2, column k + 3
    MirrorDiagonalLayout = 3,  // row k + 3, column 25 - k
    RaggedLayout = 4,          // row k + 3, a drawn column 1..25 per item
};

// layoutChoice = 1 + floor(4 r).
Layout drawLayoutChoice(Console& console);

// Prints items 1..20 in the layout; the ragged layout draws one column per
// item just before placing it.
void showLayout(Console& console, const SearchList& list, Layout layout);

// The training's profile. Its list display draws layoutChoice with the cue
// on the screen, counts the trial in setTrialCount, then shows the list.
// The layout drawn for the latest list goes to `drawnLayout` when given.
ActivityProfile trainingProfile(int& setTrialCount, Layout* drawnLayout = nullptr);

// "ON CONTINUE L'ENTRAINEMENT": true for "OUI"/"oui", false for
// "NON"/"non"; anything else draws the question again.
bool showContinueScreen(Console& console);

// Sets of ten trials until the pupil answers no.
// Each trial is told to `report` once it is over (for the class notebook).
void runTrainingSets(Console& console, const WordSource& words, float& level,
                     const TrialReporter& report = {}, const Measures& measures = {});

}  // namespace orbeline
