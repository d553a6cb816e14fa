// What the pacing benchmarks of every platform measure the same way: how
// long a list of N polls stays visible against N slices, and the CPU that a
// list wait and a pause cost. Each platform's benchmark builds its platform
// and prints its own headings around these tables.
#pragma once

#include <vector>

#include "console/console.hpp"

namespace orbeline::bench {

// The process's CPU time so far (user + system), in seconds.
double cpuSeconds();

// A 40-column search list, different for every `run`, so that the first
// poll after it presents a new frame as after a real list.
void drawList(Console& console, int run);

struct Run {
    long polls;
    int repeats;
};
// The plans of N = 1 ... 100,000 polls (quick: a few short runs).
std::vector<Run> pacingPlan(bool quick);

// The table of visible-time errors: each list drawn after a verdict's pause
// (so its schedule starts afresh), timed from its frame to its last poll.
void printPacingTable(Console& console, const std::vector<Run>& plan);

// The table of CPU time during a 20-second list wait and a pause.
void printWaitCosts(Console& console, bool quick);

}  // namespace orbeline::bench
