// The pupils' turns, one after another, until "3  FIN".
#pragma once

#include <functional>

namespace orbeline {

class Console;
struct RunState;
class LevelLookup;

// The two activities of the menu. The loop takes them as arguments so that
// it can be run with stand-ins.
struct Activities {
    std::function<void(Console&, RunState&)> evaluation;
    std::function<void(Console&, RunState&)> training;
};

// Introduction and sign-in, activity menu, activity, next-step menu, until
// the end is chosen; then clears the screen and sets 80 columns.
// `levels`: the notebook's last levels for the sign-in, or none.
void mainLoop(Console& console, RunState& state, const Activities& activities,
              const LevelLookup* levels = nullptr);

}  // namespace orbeline
