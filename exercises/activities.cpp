#include "exercises/activities.hpp"

#include "console/console.hpp"
#include "exercises/level_evaluation.hpp"
#include "exercises/training.hpp"
#include "exercises/run_state.hpp"
#include "exercises/trial_sink.hpp"

namespace orbeline {

namespace {
WordSource wordsOf(const RunState& state) {
    const WordBank& bank = state.bank;
    return WordSource{[&bank](int index) { return bank.entry(index); }, state.bankLimit};
}

// Without a notebook no one is told.
TrialReporter reporterOf(const RunState& state) {
    if (state.sink == nullptr) return {};
    return [&state](const TrialFacts& facts) {
        state.sink->trialEnded(state.pupil, state.bankLimit, facts);
    };
}
}  // namespace

void runLevelEvaluation(Console& console, RunState& state) {
    PupilRecord& pupil = state.pupil;
    runEvaluationTrials(console, wordsOf(state), pupil.level, reporterOf(state), pupil.measures);
    showResultsScreen(console, pupil.studentName, pupil.previousLevel, pupil.level, [&state] {
        if (state.sink != nullptr) state.sink->evaluationEnded(state.pupil, state.bankLimit);
    });
}

void runTraining(Console& console, RunState& state) {
    PupilRecord& pupil = state.pupil;
    runTrainingSets(console, wordsOf(state), pupil.level, reporterOf(state), pupil.measures);
}

}  // namespace orbeline
