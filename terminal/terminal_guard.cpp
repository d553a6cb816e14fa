#include "terminal/terminal_guard.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/journal.hpp"

namespace orbeline::terminal {

namespace {

// Alternate screen; no bracketed paste (so a paste is plain typing); numeric
// keypad; no autowrap; cursor hidden until the first frame says otherwise.
// Between the first two, the size request when the window is too small.
constexpr std::string_view kStartScreen = "\x1b[?1049h";
constexpr std::string_view kStartModes = "\x1b[?2004l\x1b>\x1b[?7l\x1b[?25l";
// The PC's cursor, a blinking underline, which most terminals draw in the
// text colour (a block cursor may be drawn black on the black cells).
constexpr std::string_view kPcCursor = "\x1b[3 q";
// The terminal's default background black, so that no light theme shows
// around the grid; the cursor in the text's light grey, where rxvt-unicode
// would draw it in its own theme's black text colour, on black cells. Each
// only where the terminal told what it had, so that it can be given back:
// one that does not answer may not obey a reset either (rxvt-unicode
// ignores OSC 111 and 112), and would stay black on black after the end.
constexpr std::string_view kSessionBackground = "\x1b]11;#000000\x07";
constexpr std::string_view kSessionCursorColour = "\x1b]12;#aaaaaa\x07";
// Default colours; the alternate screen cleared (which also makes its lines
// single width again) before it is left, so a terminal without one, such as
// the Linux console, is left clean; autowrap and cursor back.
constexpr std::string_view kEnd = "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l";
// The terminal's own cursor shape again; its colours as it reported them.
constexpr std::string_view kOwnCursor = "\x1b[0 q";

bool tooSmall(TerminalSize size) {
    return size.rows > 0 && size.columns > 0 &&
           (size.rows < kNeededSize.rows || size.columns < kNeededSize.columns);
}

// The window grown to at least 80x25, never shrunk in either direction.
std::string sizeRequest(TerminalSize size) {
    return "\x1b[8;" + std::to_string(std::max(size.rows, kNeededSize.rows)) + ';' +
           std::to_string(std::max(size.columns, kNeededSize.columns)) + 't';
}

// Everything a signal handler touches, prepared beforehand.
struct Session {
    int input = -1;
    int output = -1;
    termios original{};
    termios raw{};
    char end[256]{};
    std::size_t endLength = 0;
};
Session gSession;
// The raw mode and the start settings are in force.
volatile sig_atomic_t gModesTaken = 0;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
bool gGuardExists = false;

// Signals that end the program by default (sent from outside, a timer the
// program never set, a crash): the terminal is restored, then the signal
// takes its previous course. SIGPIPE is ignored instead: a write to a closed
// terminal then fails and ends the session in order. The real-time signals
// are added at run time, their range being the C library's.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT,   SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL,    SIGABRT, SIGTRAP,   SIGSYS,  SIGXCPU,
                                  SIGXFSZ, SIGUSR1,   SIGUSR2, SIGALRM,   SIGVTALRM,
                                  SIGPROF, SIGIO,     SIGPWR,  SIGSTKFLT};
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];

// Every signal the handlers block while they run.
sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGTSTP);
    return set;
}

long long nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// How long the end sequence may take to go out before it is given up: a
// terminal that no longer reads must not keep the program from ending.
constexpr long long kEndWriteMs = 300;

// Async-signal-safe, and never blocked by a terminal that does not read:
// one byte at a time, each once poll says there is room (a byte fits
// wherever any room is), until `deadlineMs` (or, when negative, however long
// it takes). EAGAIN, from a terminal left non-blocking, waits the same way.
// False when the terminal is gone or the time ran out (errno is then not
// telling).
bool writeBounded(int fd, const char* data, std::size_t length, long long deadlineMs) {
    while (length > 0) {
        int timeout = -1;
        if (deadlineMs >= 0) {
            const long long left = deadlineMs - nowMs();
            if (left <= 0) return false;
            timeout = static_cast<int>(left);
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        if (ready == 0) continue;  // the deadline is checked above
        const ssize_t n = ::write(fd, data, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;  // the terminal is gone: nothing more to restore
        ++data;
        --length;
    }
    return true;
}

// Async-signal-safe. The modes first: they cannot stall, and a terminal
// that stopped reading still gets its settings back when the end sequence
// cannot go out. The flag is cleared last, so a signal arriving halfway
// through restores again rather than not at all.
// Returns what failed, for a caller outside a signal handler to record.
struct GivenBack {
    int modesError = 0;  // errno of tcsetattr, 0 when the modes are back
    bool endWritten = true;
};
GivenBack giveBack() {
    GivenBack result;
    if (!gModesTaken) return result;
    if (::tcsetattr(gSession.input, TCSANOW, &gSession.original) != 0) result.modesError = errno;
    result.endWritten =
        writeBounded(gSession.output, gSession.end, gSession.endLength, nowMs() + kEndWriteMs);
    gModesTaken = 0;
    return result;
}

// The flag is set first, so a signal arriving halfway through restores.
void take(const std::string& start) {
    gModesTaken = 1;
    if (::tcsetattr(gSession.input, TCSANOW, &gSession.raw) != 0)
        journal::record("terminal", "le mode brut n'a pas pu être pris (tcsetattr)", errno);
    if (!writeBounded(gSession.output, start.data(), start.size(), -1))
        journal::record("terminal", "les réglages de départ n'ont pas pu être envoyés");
}

TerminalSize currentSize(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) {
        journal::record("terminal", "taille du terminal inconnue (TIOCGWINSZ)", errno);
        return {};
    }
    return {ws.ws_row, ws.ws_col};
}

bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL ||
           signal == SIGTRAP || signal == SIGSYS;
}

void onEnding(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    giveBack();
    ::sigaction(signal, &gPrevious[signal], nullptr);
    // A fault raised by the kernel comes back by itself on return, now with
    // the previous action (a sanitizer's report, a core dump). A signal sent
    // by kill or raise is raised again; blocked in here, it lands on return.
    if (!(isFault(signal) && info != nullptr && info->si_code > 0)) ::raise(signal);
    errno = savedErrno;
}

void onStop(int) {
    const int savedErrno = errno;
    giveBack();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &stop, &ours);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);  // stopped here until continued
    ::sigaction(SIGTSTP, &ours, nullptr);
    gContinued = 1;
    errno = savedErrno;
}

void onContinue(int) {
    gContinued = 1;
}
void onResize(int) {
    gResized = 1;
}

void install(int signal, void (*handler)(int), void (*action)(int, siginfo_t*, void*),
             bool keepIgnored) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // Ignored when we started (nohup, a background job): it stays ignored.
    if (keepIgnored && previous.sa_handler == SIG_IGN) return;
    struct sigaction ours {};
    ours.sa_mask = endingSet();
    if (action != nullptr) {
        ours.sa_sigaction = action;
        ours.sa_flags = SA_SIGINFO;
    } else {
        ours.sa_handler = handler;
        ours.sa_flags = SA_RESTART;
    }
    if (::sigaction(signal, &ours, nullptr) != 0) {
        journal::record(
            "terminal",
            "le signal " + std::to_string(signal) + " ne rend pas le terminal (sigaction)", errno);
        return;
    }
    gPrevious[signal] = previous;
    gInstalled[signal] = true;
}

void uninstallAll() {
    for (int s = 1; s < NSIG; ++s) {
        if (!gInstalled[s]) continue;
        ::sigaction(s, &gPrevious[s], nullptr);
        gInstalled[s] = false;
    }
}

void restoreAtExit() {
    giveBack();
}

}  // namespace

TerminalGuard::TerminalGuard(int input, int output, TerminalSize startSize, GuardOptions options)
    : options_(options), startSize_(startSize) {
    if (gGuardExists) throw std::logic_error("one terminal guard at a time");
    termios original{};
    if (::tcgetattr(input, &original) != 0)
        throw std::system_error(errno, std::generic_category(), "tcgetattr");

    gSession.input = input;
    gSession.output = output;
    gSession.original = original;
    termios raw = original;
    // No signals from keys (Ctrl+C, Ctrl+Z, Ctrl+\ are characters), no flow
    // control (Ctrl+S, Ctrl+Q), no CR translation, no echo, no line editing,
    // no break as interrupt; output processing stays as it was.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    gSession.raw = raw;

    prepareEnd();

    sigset_t wakers;
    sigemptyset(&wakers);
    sigaddset(&wakers, SIGWINCH);
    sigaddset(&wakers, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &wakers, &savedMask_);
    waitMask_ = savedMask_;
    sigdelset(&waitMask_, SIGWINCH);
    sigdelset(&waitMask_, SIGCONT);

    // A fault cannot be ignored; any other signal ignored when we started
    // stays ignored.
    for (int s : kEndingSignals) install(s, nullptr, onEnding, !isFault(s));
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) install(s, nullptr, onEnding, true);
    install(SIGPIPE, SIG_IGN, nullptr, false);
    install(SIGTSTP, onStop, nullptr, true);
    install(SIGCONT, onContinue, nullptr, false);
    install(SIGWINCH, onResize, nullptr, false);
    static const bool registered = std::atexit(restoreAtExit) == 0;
    if (!registered) journal::record("terminal", "pas de remise en état à la sortie (atexit)");

    gResized = 0;
    gContinued = 0;
    gGuardExists = true;
    active_ = true;
    take(startSequence(startSize));
    if (options_.ask) {
        // The size now: the window may have grown at our request already.
        const TerminalSize now = currentSize(output);
        answers_ = askTerminal(
            input,
            [&](std::string_view bytes) {
                if (!writeBounded(output, bytes.data(), bytes.size(), nowMs() + kEndWriteMs))
                    journal::record("terminal", "les questions au terminal n'ont pas pu partir");
            },
            now.rows > 0 && now.columns > 0 ? now : startSize, options_.xtermLike);
        prepareEnd();
    }
    // The session's colours only now: the questions above read its own.
    const std::string colours = sessionColours();
    if (!writeBounded(output, colours.data(), colours.size(), -1))
        journal::record("terminal", "les couleurs de la séance n'ont pas pu être envoyées");
}

std::string TerminalGuard::sessionColours() const {
    std::string colours;
    if (!options_.xtermLike) return colours;
    if (!answers_.background.empty()) colours += kSessionBackground;
    if (!answers_.cursorColour.empty() || !answers_.foreground.empty())
        colours += kSessionCursorColour;
    return colours;
}

std::string TerminalGuard::startSequence(TerminalSize size) const {
    std::string start(kStartScreen);
    if (tooSmall(size)) start += sizeRequest(size);
    start += kStartModes;
    if (options_.xtermLike) start += kPcCursor;
    return start;
}

std::string TerminalGuard::endSequence() const {
    std::string end(kEnd);
    if (options_.xtermLike) {
        end += kOwnCursor;
        // Only what was changed, as it was reported.
        if (!answers_.background.empty())
            end += "\x1b]11;" + sendableColour(answers_.background) + "\x07";
        // The cursor's colour as reported; else, where only the text's
        // colour was (a terminal whose cursor takes it), that one.
        if (!answers_.cursorColour.empty())
            end += "\x1b]12;" + sendableColour(answers_.cursorColour) + "\x07";
        else if (!answers_.foreground.empty())
            end += "\x1b]12;" + sendableColour(answers_.foreground) + "\x07";
    }
    // The window as it was before we asked it to grow.
    if (tooSmall(startSize_))
        end += "\x1b[8;" + std::to_string(startSize_.rows) + ';' +
               std::to_string(startSize_.columns) + 't';
    return end;
}

void TerminalGuard::prepareEnd() {
    const std::string end = endSequence();
    // The handlers read the buffer: none runs while it changes.
    const sigset_t held = endingSet();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    const std::size_t length = std::min(end.size(), sizeof gSession.end);
    std::memcpy(gSession.end, end.data(), length);
    gSession.endLength = length;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

TerminalGuard::~TerminalGuard() {
    restore();
}

void TerminalGuard::restore() {
    if (!active_) return;
    active_ = false;
    const GivenBack given = giveBack();
    // The terminal closed already (the window shut) is the usual reason.
    if (given.modesError != 0)
        journal::record("terminal", "les réglages du terminal n'ont pas pu être rendus",
                        given.modesError);
    if (!given.endWritten)
        journal::record("terminal", "la remise en état de l'écran n'a pas pu être envoyée");
    uninstallAll();
    ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
    gGuardExists = false;
}

void TerminalGuard::reenter() {
    if (!active_) return;
    take(startSequence(currentSize(gSession.output)));
    const std::string colours = sessionColours();
    if (!writeBounded(gSession.output, colours.data(), colours.size(), -1))
        journal::record("terminal", "les couleurs de la séance n'ont pas pu être envoyées");
}

bool TerminalGuard::takeResized() {
    if (!gResized) return false;
    gResized = 0;
    return true;
}

bool TerminalGuard::takeContinued() {
    if (!gContinued) return false;
    gContinued = 0;
    return true;
}

}  // namespace orbeline::terminal
