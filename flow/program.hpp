// The whole program, from the title screen to the end.
#pragma once

#include <string>

namespace orbeline {

class Console;
class TrialSink;

// The class notebook the teacher turned on: where it is (CP437, for the
// title screen) and what receives the trials. Empty and null when off.
struct NotebookLink {
    std::string place;
    TrialSink* sink = nullptr;
};

// Runs the title, the teacher's limit and the pupils' turns until "3  FIN";
// returns after the end screen (cleared, 80 columns).
void runProgram(Console& console, const NotebookLink& notebook = {});

}  // namespace orbeline
