#include "exercises/activities.hpp"

#include "console/console.hpp"
#include "exercises/level_evaluation.hpp"
#include "exercises/training.hpp"
#include "exercises/run_state.hpp"

namespace orbeline {

namespace {
WordSource wordsOf(const RunState& state) {
    const WordBank& bank = state.bank;
    return WordSource{[&bank](int index) { return bank.entry(index); }, state.bankLimit};
}
}  // namespace

void runLevelEvaluation(Console& console, RunState& state) {
    PupilRecord& pupil = state.pupil;
    runEvaluationTrials(console, wordsOf(state), pupil.level);
    showResultsScreen(console, pupil.studentName, pupil.previousLevel, pupil.level);
}

void runTraining(Console& console, RunState& state) {
    runTrainingSets(console, wordsOf(state), state.pupil.level);
}

}  // namespace orbeline
