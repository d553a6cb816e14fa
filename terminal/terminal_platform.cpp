#include "terminal/terminal_platform.hpp"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/keyboard.hpp"
#include "console/text_screen.hpp"
#include "platform/journal.hpp"

namespace orbeline::terminal {

namespace {

TerminalSize querySize(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) {
        journal::record("terminal", "taille du terminal inconnue (TIOCGWINSZ) : 80 x 25 supposé",
                        errno);
        return kNeededSize;
    }
    // A terminal that says nothing of its size (a serial line).
    if (ws.ws_row == 0 || ws.ws_col == 0) return kNeededSize;
    return {ws.ws_row, ws.ws_col};
}

bool linuxConsole(const std::function<const char*(const char*)>& variable) {
    const char* term = variable("TERM");
    return term != nullptr && std::string_view(term).starts_with("linux");
}

// The stand-ins for the font the Linux console on `fd` has loaded, from its
// table of the characters it carries; `assumed` when it cannot be asked
// (over a network, or another terminal that calls itself linux).
std::bitset<256> consoleStandIns(int fd, const std::bitset<256>& assumed) {
    unimapdesc table{0, nullptr};
    // Asked once with no room, to learn the size.
    if (::ioctl(fd, GIO_UNIMAP, &table) != 0 && errno != ENOMEM) {
        journal::record("terminal", "la police de la console n'a pas pu être lue", errno);
        return assumed;
    }
    std::vector<unipair> pairs(table.entry_ct);
    table.entries = pairs.data();
    if (pairs.empty() || ::ioctl(fd, GIO_UNIMAP, &table) != 0) {
        journal::record("terminal", "la police de la console n'a pas pu être lue",
                        pairs.empty() ? 0 : errno);
        return assumed;
    }
    pairs.resize(std::min<std::size_t>(pairs.size(), table.entry_ct));
    std::unordered_set<char32_t> carried;
    for (const unipair& pair : pairs) carried.insert(pair.unicode);
    return standInsFor([&](char32_t c) { return carried.contains(c); });
}

timespec toTimespec(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns <= 0) return {0, 0};
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

RenderOptions renderOptionsFrom(const std::function<const char*(const char*)>& variable) {
    RenderOptions options;
    if (const char* colourTerm = variable("COLORTERM")) {
        const std::string_view value(colourTerm);
        options.trueColor = value == "truecolor" || value == "24bit";
    }
    const auto set = [&](const KnownTerminal& known) {
        const char* value = variable(known.variable);
        return value != nullptr && *value != '\0';
    };
    for (const KnownTerminal& known : kNoDoubleWidthLines)
        if (set(known)) options.doubleWidthIgnored = true;
    for (const KnownTerminal& known : kEraseInDefaultColours)
        if (set(known)) options.eraseInDefaultColours = true;
    // rxvt-unicode, tmux and GNU screen tell no cursor colour (so it cannot
    // be set and given back), and their cursor takes the theme's text
    // colour, black on the black cells under a light theme: the cursor is
    // drawn in the cells when no colour is answered (see the platform).
    if (const char* term = variable("TERM")) {
        const std::string_view name(term);
        if (name.starts_with("rxvt") || name.starts_with("tmux") || name.starts_with("screen"))
            options.drawnCursor = true;
    }
    // The Linux console ignores the line-size sequences, and its Latin
    // fonts lack the half blocks (the font itself is asked once the
    // terminal is open, see consoleStandIns).
    if (linuxConsole(variable)) {
        options.doubleWidthIgnored = true;
        options.standIns = latinConsoleStandIns();
    }
    return options;
}

GuardOptions guardOptionsFrom(const std::function<const char*(const char*)>& variable) {
    GuardOptions options;
    options.xtermLike = !linuxConsole(variable);
    options.ask = options.xtermLike;
    return options;
}

GuardOptions guardOptionsFromEnvironment() {
    return guardOptionsFrom([](const char* name) -> const char* { return std::getenv(name); });
}

RenderOptions renderOptionsFromEnvironment() {
    return renderOptionsFrom([](const char* name) -> const char* { return std::getenv(name); });
}

TerminalPlatform::TerminalPlatform(TerminalOptions options)
    : PacedPlatform(static_cast<paced::Backend&>(*this)),
      options_(options),
      size_(querySize(options.output)) {
    guard_ =
        std::make_unique<TerminalGuard>(options_.input, options_.output, size_, options_.guard);
    if (options_.render.standIns.any())
        options_.render.standIns = consoleStandIns(options_.output, options_.render.standIns);
    // What the terminal said beats what the environment suggests.
    if (guard_->asked()) {
        const Answers& answers = guard_->answers();
        options_.render.doubleWidthIgnored = answers.lineWidth != LineWidth::Double;
        // A cursor whose colour the terminal does not tell is drawn by the
        // program (rxvt-unicode, tmux, screen), so that it shows on black.
        options_.render.drawnCursor = options_.render.drawnCursor && answers.cursorColour.empty() &&
                                      answers.foreground.empty();
    }
    // The window may have become 80x25 at our request; the resize signal
    // says so too, but the first frame should not wait for it.
    size_ = querySize(options_.output);
    lastByte_ = Clock::now();
    // Typed while the terminal was being asked: taken with the next look.
    if (!guard_->answers().typed.empty())
        decoder_.feed(guard_->answers().typed, Clock::duration::zero(), keys_);
}

TerminalPlatform::~TerminalPlatform() {
    restore();
}

void TerminalPlatform::restore() {
    if (guard_) guard_->restore();
    guard_.reset();
}

void TerminalPlatform::send(std::string_view bytes) {
    if (!guard_) return;
    while (!bytes.empty()) {
        const ssize_t n = ::write(options_.output, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // A terminal left non-blocking by whoever ran us: wait for room.
            pollfd fd{options_.output, POLLOUT, 0};
            if (::poll(&fd, 1, -1) < 0 && errno != EINTR)
                throw SessionEnded{std::string("écriture sur le terminal : ") +
                                   std::strerror(errno)};
            continue;
        }
        if (n <= 0)
            throw SessionEnded{std::string("écriture sur le terminal : ") +
                               std::strerror(n < 0 ? errno : EIO)};
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TerminalPlatform::answerSignals() {
    if (!guard_) return;
    if (TerminalGuard::takeContinued()) {
        guard_->reenter();
        front_.shows = Front::Shows::Unknown;
        redraw_ = true;
        continuedAt_ = Clock::now();
        // The window may have changed while we were stopped.
        size_ = querySize(options_.output);
    }
    if (TerminalGuard::takeResized()) {
        size_ = querySize(options_.output);
        front_.shows = Front::Shows::Unknown;
        redraw_ = true;
    }
}

bool TerminalPlatform::hidden() const {
    return size_.rows < kNeededSize.rows || size_.columns < kNeededSize.columns;
}

void TerminalPlatform::expireEscape(Clock::time_point now) {
    if (decoder_.waiting()) decoder_.expire(now - lastByte_, keys_);
}

void TerminalPlatform::readInput() {
    if (hidden() && guard_) {
        // A poll that finds input ready leaves a resize signal pending: the
        // window may fit already, and the keys then count. Let it in first.
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) != 0) {
            journal::record("terminal", "sigpending a échoué", errno);
        } else if (sigismember(&pending, SIGWINCH)) {
            const timespec zero{0, 0};
            if (::ppoll(nullptr, 0, &zero, &guard_->waitMask()) < 0 && errno != EINTR)
                journal::record("terminal", "ppoll a échoué (signal de taille)", errno);
            answerSignals();
        }
    }
    char buffer[kReadLimit];
    const ssize_t n = ::read(options_.input, buffer, sizeof buffer);
    if (n > 0) {
        const auto now = Clock::now();
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now - lastByte_,
                      keys_);
        lastByte_ = now;
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input, or EIO: the terminal has gone.
    throw SessionEnded{n == 0 ? std::string("fin de l'entrée")
                              : std::string("lecture du terminal : ") + std::strerror(errno)};
}

Clock::time_point TerminalPlatform::now() {
    return Clock::now();
}

void TerminalPlatform::waitUntil(std::optional<Clock::time_point> until) {
    answerSignals();
    if (redraw_) return;  // a resize or a continue to answer first
    const auto now = Clock::now();
    std::optional<Clock::time_point> wake = until;
    if (decoder_.waiting()) {
        const auto escDeadline = lastByte_ + KeyDecoder::kEscTimeout;
        if (!wake || escDeadline < *wake) wake = escDeadline;
    }
    const timespec timeout = wake ? toTimespec(*wake - now) : timespec{};
    pollfd fd{options_.input, POLLIN, 0};
    const sigset_t* mask = guard_ ? &guard_->waitMask() : nullptr;
    // One sleep: until the time, a byte, or a resize or continue signal.
    if (::ppoll(&fd, 1, wake ? &timeout : nullptr, mask) < 0 && errno != EINTR)
        throw SessionEnded{std::string("attente du terminal : ") + std::strerror(errno)};
}

void TerminalPlatform::take(paced::Arrivals& arrivals) {
    answerSignals();
    // One read at most: a flood is taken a buffer at a time.
    pollfd fd{options_.input, POLLIN, 0};
    const timespec zero{0, 0};
    const sigset_t* mask = guard_ ? &guard_->waitMask() : nullptr;
    const int ready = ::ppoll(&fd, 1, &zero, mask);
    if (ready < 0 && errno == EINTR) answerSignals();
    // The next wait reports it to the user if it lasts.
    if (ready < 0 && errno != EINTR) journal::record("terminal", "ppoll a échoué (touches)", errno);
    if (ready > 0) {
        if (fd.revents & POLLNVAL) throw SessionEnded{"entrée fermée"};
        // POLLHUP and POLLERR too: the read then tells EOF or EIO.
        readInput();
    }
    expireEscape(Clock::now());
    for (KeyText& key : keys_) arrivals.keys.push_back(std::move(key));
    keys_.clear();
    if (redraw_) arrivals.redraw = true;
    redraw_ = false;
    if (continuedAt_) arrivals.continuedAt = continuedAt_;
    continuedAt_.reset();
}

void TerminalPlatform::show(const TextScreen& screen, bool, bool whole) {
    if (!guard_) return;
    if (whole) front_.shows = Front::Shows::Unknown;
    const std::string frame = render(front_, ScreenImage::of(screen), size_, options_.render);
    send(frame);  // one frame, one write
}

bool TerminalPlatform::canBeSeen() {
    return !hidden();
}

void TerminalPlatform::ring() {
    send("\a");
}

}  // namespace orbeline::terminal
