// A listed pupil in the real program's window: the list's visible time
// against its budget, off the class list and on it.
#pragma once

#include <string>

namespace orbeline::bench {

// Prints the Markdown section "A listed pupil's list visible time": the
// program at `program`, on private X servers, `trials` runs a row.
void printListedSessions(const std::string& program, int trials);

}  // namespace orbeline::bench
