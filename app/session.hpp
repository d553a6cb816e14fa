// One run of the program on a platform, from the title to its end, the same
// on every front-end: a run error is reported on the screen, the outside
// world ending the run or an escaped exception becomes a failure text.
#pragma once

#include <optional>
#include <string>

#include "console/console.hpp"
#include "flow/program.hpp"

namespace orbeline {

struct SessionOutcome {
    int status = 0;                   // the exit status: 0, or 1 after a failure
    std::optional<RunError> runError; // reported on the screen already
    std::string failure;              // for the platform's error channel; empty when none
};

// Runs the program on `console` to its end. Nothing escapes but what the
// platform throws from its last present after a run error.
SessionOutcome runSession(Console& console, const NotebookLink& notebook = {});

// The texts to show once the platform has given its screen back: the run
// error's report line (UTF-8) and the failure, each on a line of its own.
std::string closingMessages(const SessionOutcome& outcome);

}  // namespace orbeline
