// The whole program, from the title screen to the end.
#pragma once

#include <string>
#include <string_view>

namespace orbeline {

class Console;
class MeasuresLookup;
class TrialSink;

// Where sign-in finds a returning pupil's level: the last new level the
// class notebook holds for the name. Empty for a name it does not know.
class LevelLookup {
public:
    virtual ~LevelLookup() = default;
    // `name` as the sign-in gives it: capitals without accents, in CP437.
    // The level as the pupil would type it (one or two digits).
    virtual std::string levelOf(std::string_view name) const = 0;
};

// The class notebook the teacher turned on: where it is (CP437, for the
// title screen) and what receives the trials. Empty and null when off.
struct NotebookLink {
    std::string place;
    TrialSink* sink = nullptr;
    // The class list kept beside it (the pupils with a learning plan), and
    // its line for the title (CP437: what it holds, or its first bad line).
    const MeasuresLookup* classList = nullptr;
    std::string classListNote;
    // The notebook's last levels, given back to a returning pupil.
    const LevelLookup* levels = nullptr;
};

// Runs the title, the teacher's limit and the pupils' turns until "3  FIN";
// returns after the end screen (cleared, 80 columns).
void runProgram(Console& console, const NotebookLink& notebook = {});

}  // namespace orbeline
