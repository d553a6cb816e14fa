// Owns the terminal's modes while the program runs: raw mode, the alternate
// screen and the other start settings, and their restoration on every way
// out, signals included. One guard at a time (signal handlers need a global).
#pragma once

#include <signal.h>

#include "terminal/renderer.hpp"

namespace orbeline::terminal {

class TerminalGuard {
public:
    // Takes the terminal on `input` (modes) and `output` (sequences).
    // `startSize` is asked back at the end when it is not 80x25. Throws
    // std::system_error when `input` is no terminal.
    TerminalGuard(int input, int output, TerminalSize startSize);
    ~TerminalGuard();
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

    // Modes and screen as they were, handlers removed. Idempotent.
    void restore();
    // After a stop: raw mode and the start settings again.
    void reenter();

    // Set by the handlers; each reads and clears its flag.
    static bool takeResized();
    static bool takeContinued();

    // The signal mask to wait with: the resize and continue signals, blocked
    // otherwise, are let through only while sleeping, so none is missed
    // between a check and a sleep.
    const sigset_t& waitMask() const { return waitMask_; }

    // What is written at the start and at the end.
    static const char* startSequence();
    static const char* endSequence();

private:
    sigset_t waitMask_;
    sigset_t savedMask_;
    bool active_ = false;
};

}  // namespace orbeline::terminal
