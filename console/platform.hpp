// What the system asks of the outside world, and nothing more. Two homes:
// the real terminal (terminal/) and the scripted platform of the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace orbeline {

class TextScreen;

// What a key read delivers: empty, one CP437 character, or the character of
// code 0 followed by the key's IBM PC scan code.
using KeyText = std::string;

// What a keyboard read awaits, for a front-end that shows keys on its screen
// (a tablet's page): which keys to show. A hint only: what is read is the same.
enum class Awaited {
    Nothing,  // a pause: no key is read
    Key,      // any key ("Appuie sur une touche")
    Digit,    // one digit, a menu's choice
    Number,   // digits, then Enter
    Text,     // letters, digits and signs, then Enter
    List,     // the space bar, while a list shows
};

class Platform {
public:
    virtual ~Platform() = default;

    // Makes the screen visible as it stands. Called before every keyboard
    // read; a platform sends nothing when the screen has not changed since
    // its last frame (TextScreen::revision tells).
    virtual void present(const TextScreen& screen) = 0;

    // Appends the keys that have arrived, oldest first. Never waits.
    virtual void takeKeys(std::deque<KeyText>& queue) = 0;

    // Waits until at least one key has arrived (takeKeys then has some).
    virtual void waitForKeys() = 0;

    // Up to `most` keyboard polls (at least one), each a fixed slice on an
    // absolute schedule, so that N polls last N slices on any machine. Ends
    // with the poll in whose slice a key arrived (takeKeys then has it), or
    // after `most`. Returns the polls spent, from 1 to `most`: a caller that
    // counts polls counts them from the clock, without a wake-up each.
    virtual std::uint64_t pollSlices(std::uint64_t most) = 0;

    // The free-running count of the 18.2 Hz clock, and a wait until it
    // differs from a value read before.
    virtual std::uint32_t tickCount() = 0;
    virtual void waitTickChange(std::uint32_t seen) = 0;

    // Code 7 printed: a short beep; returns at once.
    virtual void beep() = 0;

    // What the reads from now on await; told before the screen they await on
    // is presented. Platforms without keys on the screen ignore it.
    virtual void awaiting(Awaited) {}
};

// Thrown by a platform when the outside world ends the run (the terminal
// closed, a stop requested from outside, the user closed the window). Only
// main catches it.
struct SessionEnded {
    std::string reason;
    // The user ended it (closed the program's window): an orderly end.
    bool byUser = false;
};

}  // namespace orbeline
