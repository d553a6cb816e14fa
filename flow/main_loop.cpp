#include "flow/main_loop.hpp"

#include "console/console.hpp"
#include "exercises/run_state.hpp"
#include "flow/screens.hpp"

namespace orbeline {

namespace {
// Asked once per pupil, by the name as typed; nothing on the screen shows it.
Measures measuresAtSignIn(const RunState& state) {
    if (state.classList == nullptr) return {};
    return state.classList->measuresOf(state.pupil.studentName);
}
}  // namespace

void mainLoop(Console& console, RunState& state, const Activities& activities,
              const LevelLookup* levels) {
    bool newPupil = true;
    for (;;) {
        if (newPupil) {
            introScreen(console);
            signIn(console, state.pupil, levels);
            state.pupil.measures = measuresAtSignIn(state);
        }
        const float activityChoice = activityMenu(console);
        if (activityChoice == 1) {
            activities.evaluation(console, state);
        } else if (activityChoice == 2) {
            activities.training(console, state);
        }
        const float nextStepChoice = nextStepMenu(console, state.pupil);
        if (nextStepChoice == 3) break;
        // The same pupil again keeps the record as the activity left it.
        newPupil = nextStepChoice == 2;
    }
    endOfRun(console);
}

}  // namespace orbeline
