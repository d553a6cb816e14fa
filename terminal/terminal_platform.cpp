#include "terminal/terminal_platform.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keyboard.hpp"
#include "console/text_screen.hpp"

namespace orbeline::terminal {

using pacing::kPollSlice;
using pacing::tickStart;
using pacing::ticksAt;

namespace {

TerminalSize querySize(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return kNeededSize;
    return {ws.ws_row, ws.ws_col};
}

bool linuxConsole(const std::function<const char*(const char*)>& variable) {
    const char* term = variable("TERM");
    return term != nullptr && std::string_view(term).starts_with("linux");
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
    // The Linux console ignores the line-size sequences.
    if (linuxConsole(variable)) options.doubleWidthIgnored = true;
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
    : options_(options), size_(querySize(options.output)) {
    guard_ = std::make_unique<TerminalGuard>(options_.input, options_.output, size_, options_.guard);
    // What the terminal said beats what the environment suggests.
    if (guard_->asked())
        options_.render.doubleWidthIgnored = guard_->answers().lineWidth != LineWidth::Double;
    // The window may have become 80x25 at our request; the resize signal
    // says so too, but the first frame should not wait for it.
    size_ = querySize(options_.output);
    lastByte_ = Clock::now();
    // Typed while the terminal was being asked.
    if (!guard_->answers().typed.empty()) {
        decoder_.feed(guard_->answers().typed, Clock::duration::zero(), keys_);
        keep(0);
    }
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

void TerminalPlatform::draw(const TextScreen& screen) {
    const std::string frame = render(front_, ScreenImage::of(screen), size_, options_.render);
    shownRevision_ = screen.revision();
    redraw_ = false;
    send(frame);  // one frame, one write
}

void TerminalPlatform::answerSignals() {
    if (!guard_) return;
    if (TerminalGuard::takeContinued()) {
        guard_->reenter();
        front_.shows = Front::Shows::Unknown;
        redraw_ = true;
        schedule_.restart();
        // The window may have changed while we were stopped.
        size_ = querySize(options_.output);
    }
    if (TerminalGuard::takeResized()) {
        size_ = querySize(options_.output);
        front_.shows = Front::Shows::Unknown;
        redraw_ = true;
    }
}

void TerminalPlatform::present(const TextScreen& screen) {
    screen_ = &screen;
    answerSignals();
    if (!guard_) return;
    // Before every poll: nothing to do unless something changed.
    if (!redraw_ && screen.revision() == shownRevision_) return;
    draw(screen);
}

bool TerminalPlatform::hidden() const {
    return size_.rows < kNeededSize.rows || size_.columns < kNeededSize.columns;
}

void TerminalPlatform::keep(std::size_t before) {
    // Keys typed on the notice answer nothing the pupil can see.
    if (hidden()) {
        keys_.resize(before);
        return;
    }
    // The queue never holds more than its capacity, and these keys come
    // after those in it: any beyond the capacity would be forgotten there
    // anyway. So a paste of any length costs a few hundred kilobytes.
    if (keys_.size() > Keyboard::kQueueCapacity) keys_.resize(Keyboard::kQueueCapacity);
}

void TerminalPlatform::expireEscape(Clock::time_point now) {
    if (!decoder_.waiting()) return;
    const std::size_t before = keys_.size();
    decoder_.expire(now - lastByte_, keys_);
    keep(before);
}

void TerminalPlatform::readInput() {
    if (hidden() && guard_) {
        // A poll that finds input ready leaves a resize signal pending: the
        // window may fit already, and the keys then count. Let it in first.
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) == 0 && sigismember(&pending, SIGWINCH)) {
            const timespec zero{0, 0};
            ::ppoll(nullptr, 0, &zero, &guard_->waitMask());
            answerSignals();
        }
    }
    char buffer[4096];
    const ssize_t n = ::read(options_.input, buffer, sizeof buffer);
    if (n > 0) {
        const auto now = Clock::now();
        const std::size_t before = keys_.size();
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now - lastByte_,
                      keys_);
        keep(before);
        lastByte_ = now;
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of input, or EIO: the terminal has gone.
    throw SessionEnded{n == 0 ? std::string("fin de l'entrée")
                              : std::string("lecture du terminal : ") + std::strerror(errno)};
}

void TerminalPlatform::wait(std::optional<Clock::time_point> deadline, Until until) {
    for (;;) {
        answerSignals();
        // The true screen replaces the notice as soon as the window fits,
        // even while the program waits.
        if (redraw_ && screen_ != nullptr && guard_) draw(*screen_);
        const auto now = Clock::now();
        expireEscape(now);
        if (until == Until::Key && !keys_.empty()) break;
        if (until == Until::Shown && !hidden()) break;
        if (deadline && now >= *deadline) break;

        std::optional<Clock::time_point> wake = deadline;
        if (decoder_.waiting()) {
            const auto escDeadline = lastByte_ + KeyDecoder::kEscTimeout;
            if (!wake || escDeadline < *wake) wake = escDeadline;
        }
        timespec timeout{};
        if (wake) timeout = toTimespec(*wake - now);
        pollfd fd{options_.input, POLLIN, 0};
        const sigset_t* mask = guard_ ? &guard_->waitMask() : nullptr;
        const int ready = ::ppoll(&fd, 1, wake ? &timeout : nullptr, mask);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw SessionEnded{std::string("attente du terminal : ") + std::strerror(errno)};
        }
        lastLook_ = Clock::now();
        if (ready > 0) {
            if (fd.revents & POLLNVAL) throw SessionEnded{"entrée fermée"};
            // POLLHUP and POLLERR too: the read then tells EOF or EIO.
            readInput();
        }
    }
}

void TerminalPlatform::takeKeys(std::deque<KeyText>& queue) {
    answerSignals();
    const auto now = Clock::now();
    if (now - lastLook_ >= kPollSlice) {
        // No wait has looked at the input for a slice: look, without waiting.
        pollfd fd{options_.input, POLLIN, 0};
        const timespec zero{0, 0};
        const sigset_t* mask = guard_ ? &guard_->waitMask() : nullptr;
        for (;;) {
            const int ready = ::ppoll(&fd, 1, &zero, mask);
            if (ready < 0 && errno == EINTR) continue;  // a resize: answered at the next frame
            if (ready <= 0) break;
            if (fd.revents & POLLNVAL) throw SessionEnded{"entrée fermée"};
            readInput();
        }
        lastLook_ = now;
    }
    expireEscape(now);
    for (KeyText& key : keys_) {
        if (queue.size() >= Keyboard::kQueueCapacity) break;  // forgotten, as the queue would
        queue.push_back(std::move(key));
    }
    keys_.clear();
}

void TerminalPlatform::waitForKeys() {
    // Keys typed on the notice are dropped as they come: this waits on.
    wait(std::nullopt, Until::Key);
    schedule_.restart();
}

void TerminalPlatform::waitWhileHidden() {
    answerSignals();
    if (!hidden() || !guard_) return;
    wait(std::nullopt, Until::Shown);
    // The polls left start afresh, as after any other wait.
    schedule_.restart();
}

void TerminalPlatform::pollSlice() {
    // A list the notice hides does not run out: its time stands still until
    // the window fits again, and the pupil gets the polls it had left.
    waitWhileHidden();
    const PollSchedule::Step step = schedule_.next(Clock::now());
    // A key wakes the sleeping poll at once; the schedule stays absolute.
    if (step.sleep) wait(step.deadline, Until::Key);
    schedule_.returned(Clock::now());
}

std::uint32_t TerminalPlatform::tickCount() {
    return static_cast<std::uint32_t>(ticksAt(Clock::now().time_since_epoch()));
}

void TerminalPlatform::waitTickChange(std::uint32_t seen) {
    // A pause stands still behind the notice too: a verdict is shown for its
    // whole time once the window fits (the tick that passed meanwhile counts
    // as this one).
    waitWhileHidden();
    for (;;) {
        const std::uint64_t now = ticksAt(Clock::now().time_since_epoch());
        if (static_cast<std::uint32_t>(now) != seen) break;
        wait(Clock::time_point(std::chrono::duration_cast<Clock::duration>(tickStart(now + 1))),
             Until::Deadline);
    }
    schedule_.restart();
}

void TerminalPlatform::beep() {
    send("\a");
}

}  // namespace orbeline::terminal
