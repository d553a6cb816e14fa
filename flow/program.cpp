#include "flow/program.hpp"

#include "console/console.hpp"

namespace orbeline {

// Placeholder until the start-up and main loop land: the title row and a key.
void runProgram(Console& console) {
    console.screen.clearScreen();
    console.screen.printText("ORBELINE");
    console.keyboard.waitKey();
    console.screen.clearScreen();
}

}  // namespace orbeline
