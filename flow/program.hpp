// The whole program, from the title screen to the end.
#pragma once

#include <string>

namespace orbeline {

class Console;
class MeasuresLookup;
class TrialSink;

// The class notebook the teacher turned on: where it is (CP437, for the
// title screen) and what receives the trials. Empty and null when off.
struct NotebookLink {
    std::string place;
    TrialSink* sink = nullptr;
    // The class list kept beside it (the pupils with a learning plan), and
    // its line for the title (CP437: what it holds, or its first bad line).
    const MeasuresLookup* classList = nullptr;
    std::string classListNote;
};

// Runs the title, the teacher's limit and the pupils' turns until "3  FIN";
// returns after the end screen (cleared, 80 columns).
void runProgram(Console& console, const NotebookLink& notebook = {});

}  // namespace orbeline
