// The whole program, from the title screen to the end.
#pragma once

namespace orbeline {

class Console;

// Runs the title, the teacher's limit and the pupils' turns until "3  FIN";
// returns after the end screen (cleared, 80 columns).
void runProgram(Console& console);

}  // namespace orbeline
