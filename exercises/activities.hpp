// The two activities of the menu, both built from search trials.
#pragma once

namespace orbeline {

class Console;
struct RunState;

// Twenty trials of forty words that move the level, then the results screen.
void runLevelEvaluation(Console& console, RunState& state);

// Sets of ten trials of twenty words in four layouts; returns on "NON".
void runTraining(Console& console, RunState& state);

}  // namespace orbeline
