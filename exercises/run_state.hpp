// The run-wide state: the word bank, the teacher's cap and the one pupil.
#pragma once

#include <string>

#include "exercises/measures.hpp"
#include "words/word_bank.hpp"

namespace orbeline {

class TrialSink;

// How the control test's level came: typed as always, or the notebook's
// last level for the name given back in the field and confirmed by Enter,
// or given back and then changed.
enum class LevelGiven { None, Confirmed, Typed };

struct PupilRecord {
    std::string studentName;  // 1 to 10 characters from the field editor's set
    float level = 0;          // whole; may leave 0..99, below zero included
    float previousLevel = 0;  // the control-test value, or 0 for a new pupil
    // The learning plan's measures the class list has for the name, found
    // once at sign-in; none for a name not on the list.
    Measures measures{};
    LevelGiven levelGiven = LevelGiven::None;
};

struct RunState {
    WordBank bank;
    float bankLimit = 0;  // entries 1..bankLimit can be drawn
    PupilRecord pupil;
    // The class notebook, when the teacher turned it on: where it is kept
    // (CP437, for the title screen) and what receives each trial.
    std::string notebookPlace;
    TrialSink* sink = nullptr;
    // The class list beside the notebook, asked once per pupil at sign-in;
    // null without one. Its French line for the title, empty when none.
    const MeasuresLookup* classList = nullptr;
    std::string classListNote;
};

}  // namespace orbeline
