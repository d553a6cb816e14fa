#include "flow/program.hpp"

#include "console/console.hpp"
#include "exercises/activities.hpp"
#include "flow/main_loop.hpp"
#include "exercises/run_state.hpp"
#include "flow/screens.hpp"

namespace orbeline {

void runProgram(Console& console) {
    RunState state;
    startUp(console, state);
    mainLoop(console, state, Activities{runLevelEvaluation, runTraining});
}

}  // namespace orbeline
