#include "flow/program.hpp"

#include "console/console.hpp"
#include "exercises/activities.hpp"
#include "exercises/run_state.hpp"
#include "flow/main_loop.hpp"
#include "flow/screens.hpp"

namespace orbeline {

void runProgram(Console& console, const NotebookLink& notebook) {
    RunState state;
    state.notebookPlace = notebook.place;
    state.sink = notebook.sink;
    state.classList = notebook.classList;
    state.classListNote = notebook.classListNote;
    startUp(console, state);
    mainLoop(console, state, Activities{runLevelEvaluation, runTraining}, notebook.levels);
}

}  // namespace orbeline
