// Runs a program on a pseudo-terminal as a person at a terminal would: types
// into it, reads its screen back through libvterm, sends it signals, and
// looks at the terminal's modes before and after.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/terminal/vterm_screen.hpp"

namespace orbeline::testing {

struct PtyOptions {
    std::string program;
    std::vector<std::string> arguments;
    // Variables set (or, with an empty value, removed) in the child's
    // environment; TERM is xterm-256color unless set here.
    std::vector<std::pair<std::string, std::string>> environment;
    bool ignoreHangup = false;
    // The terminal handed over non-blocking (O_NONBLOCK), as some shells
    // and programs leave it.
    bool nonBlocking = false;
    int rows = 25;
    int columns = 80;
    // What the emulated terminal answers the program's questions: libvterm's
    // own answers (the cursor report), unless `silent`; to OSC 11's question,
    // `background` when not empty.
    bool silent = false;
    std::string background;
    // To OSC 10's and OSC 12's questions, the same way.
    std::string foreground;
    std::string cursorColour;
    // The terminal draws double-width lines at single width, as
    // rxvt-unicode does: the line-size sequences never reach libvterm.
    bool ignoreLineSize = false;
    // The terminal ignores the colour resets (OSC 111, OSC 112), as
    // rxvt-unicode does.
    bool ignoreColourResets = false;
};

// How the program ended.
struct Ending {
    bool exited = false;
    int status = 0;  // exit status, or signal number
};

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void type(std::string_view bytes);
    void signal(int signal);
    void resize(int rows, int columns);
    // Closes our side of the terminal: the program sees it go away.
    void hangUp();

    // Pumps the program's output into the emulator until `done` holds or
    // the limit passes (a guard against hanging, not a speed check).
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool waitForText(std::string_view utf8,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits for the program to end.
    std::optional<Ending> waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits for the program to end without reading its output, as a
    // terminal that stopped reading would.
    std::optional<Ending> waitForEndUnread(std::chrono::milliseconds limit);
    // Bytes the program wrote that we have not read yet.
    int unreadOutput() const;
    // Waits until the program has read everything typed so far.
    bool waitForInputTaken(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits for the program to be stopped (job control).
    bool waitForStop(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool programStopped() const;
    // The program has ended (its status is still to be collected).
    bool ended() const;

    bool screenContains(std::string_view utf8) const;
    std::string screenText() const;
    const EmulatedTerminal& screen() const { return terminal_; }
    const std::string& output() const { return output_; }
    std::string errorOutput();
    termios modes() const;
    // The modes the terminal had before the program started.
    const termios& modesAtStart() const { return modesAtStart_; }
    pid_t pid() const { return program_; }

private:
    void drain();
    termios modesAtStart_{};

    bool silent_ = false;
    int master_ = -1;
    int slave_ = -1;
    int errorPipe_ = -1;
    pid_t pid_ = -1;      // the session leader, which ends as the program does
    pid_t program_ = -1;  // the program, in the foreground process group
    bool ended_ = false;
    EmulatedTerminal terminal_;
    std::string output_;
    std::string errors_;
};

// A number of a process's /proc/PID/status ("VmHWM:", in KiB, its peak
// resident memory; "voluntary_ctxt_switches:", its wake-ups), or -1 when it
// cannot be read.
long statusField(pid_t pid, std::string_view field);
inline long vmHighWaterKb(pid_t pid) {
    return statusField(pid, "VmHWM:");
}

// Modes that matter, compared field by field.
bool sameModes(const termios& a, const termios& b);

// Runs a program without a terminal: stdin from /dev/null, stdout and
// stderr captured.
struct Captured {
    Ending ending;
    std::string out;
    std::string err;
};
Captured runCaptured(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace orbeline::testing
