// Owns the terminal's modes while the program runs: raw mode, the alternate
// screen and the other start settings, and their restoration on every way
// out, signals included. One guard at a time (signal handlers need a global).
#pragma once

#include <signal.h>

#include <string>

#include "terminal/probe.hpp"
#include "terminal/renderer.hpp"

namespace orbeline::terminal {

struct GuardOptions {
    // The terminal takes xterm's settings beyond the screen's: the PC's
    // blinking underline cursor in the text's grey and a black default
    // background for the session, each given back at the end (the colours
    // only where the terminal reported its own). Not the Linux
    // console, which would print parts of them as text.
    bool xtermLike = true;
    // Once the modes are taken, ask the terminal whether it draws
    // double-width lines and which colours it had (see probe.hpp).
    bool ask = false;
};

class TerminalGuard {
public:
    // Takes the terminal on `input` (modes) and `output` (sequences). A
    // `startSize` smaller than 80x25 is asked to grow, and asked back at the
    // end; a larger one is left alone. Throws std::system_error when `input`
    // is no terminal.
    TerminalGuard(int input, int output, TerminalSize startSize, GuardOptions options = {});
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

    // What the terminal answered (with `ask`; else nothing was asked).
    const Answers& answers() const { return answers_; }
    bool asked() const { return options_.ask; }

    // What is written at the start (for a terminal of `size`) and at the end.
    std::string startSequence(TerminalSize size) const;
    std::string endSequence() const;
    // The session's colours, after the questions: only those the terminal
    // reported, which the end sequence can give back.
    std::string sessionColours() const;

private:
    // The end sequence the handlers write, rebuilt with the signals held.
    void prepareEnd();

    GuardOptions options_;
    TerminalSize startSize_;
    Answers answers_;
    sigset_t waitMask_;
    sigset_t savedMask_;
    bool active_ = false;
};

}  // namespace orbeline::terminal
