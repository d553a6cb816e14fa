// Everything a screen is built with, bundled: the text screen, the keyboard,
// the pause on the tick clock and the random generator.
#pragma once

#include "console/keyboard.hpp"
#include "console/numbers.hpp"
#include "console/platform.hpp"
#include "console/run_error.hpp"
#include "console/text_screen.hpp"

namespace orbeline {

class Console {
public:
    explicit Console(Platform& platform)
        : platform_(platform), screen(platform), keyboard(platform, screen) {}

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Platform& platform() { return platform_; }

    // Waits n tick changes, n = seconds x 18.2064... rounded half to even.
    void pause(long double seconds);
    long double nextRandom() { return random.nextRandom(); }

    // The report of a run error on the screen, then the end of the run:
    // the start width again (which clears a 40-column screen).
    void reportRunError(const RunError& error);
    // The end of any run: the start width is set again if it changed.
    void finish();

private:
    Platform& platform_;

public:
    TextScreen screen;
    Keyboard keyboard;
    RandomGenerator random;
};

// Ticks for a pause of the given seconds (error 5 outside 0..86400).
long long pauseTicks(long double seconds);

// The report line of a run error, as printed.
std::string runErrorText(const RunError& error);

}  // namespace orbeline
