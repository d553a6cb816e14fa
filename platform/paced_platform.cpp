#include "platform/paced_platform.hpp"

#include "console/keyboard.hpp"
#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"

namespace orbeline::paced {

namespace {
// The cursor's half period, as pixels::cursorPhase counts it: 16 frames of a
// 70 Hz text mode (a test checks that the two agree).
constexpr std::chrono::nanoseconds kBlinkHalfPeriod{1'000'000'000LL * 16 / 70};
}  // namespace

PacedPlatform::PacedPlatform(Backend& backend, PacedOptions options)
    : backend_(backend), options_(options) {}

TimePoint PacedPlatform::clock() {
    const TimePoint now = backend_.now();
    if (!started_) {
        started_ = true;
        changedAt_ = now;
        lastLook_ = now;
        sleptAt_ = now;
    }
    return now;
}

bool PacedPlatform::cursorOn(TimePoint now) const {
    return screen_ != nullptr && screen_->cursorVisible() && pixels::cursorPhase(now - changedAt_);
}

std::optional<TimePoint> PacedPlatform::nextBlink(TimePoint now) const {
    if (!options_.blinks || screen_ == nullptr || !screen_->cursorVisible()) return std::nullopt;
    if (now < changedAt_) return changedAt_;
    const auto halves = (now - changedAt_) / kBlinkHalfPeriod + 1;
    return changedAt_ + kBlinkHalfPeriod * halves;
}

void PacedPlatform::look(TimePoint now) {
    Arrivals arrivals;
    backend_.take(arrivals);
    lastLook_ = now;
    if (arrivals.redraw) redraw_ = true;
    if (arrivals.continuedAt) {
        redraw_ = true;
        // Stopped since some time after the last sleep began: a list's time
        // stood still meanwhile, as while a notice stands for it.
        if (inRun_ && *arrivals.continuedAt > sleptAt_)
            run_.standStill(*arrivals.continuedAt - sleptAt_);
    }
    // Keys typed on a notice answer nothing the pupil can see.
    if (!backend_.canBeSeen()) return;
    for (KeyText& key : arrivals.keys) {
        // Beyond the queue's capacity they would be forgotten there anyway,
        // so a paste of any length costs little.
        if (keys_.size() >= Keyboard::kQueueCapacity) break;
        keys_.push_back(std::move(key));
    }
}

void PacedPlatform::refresh(TimePoint now) {
    if (screen_ == nullptr) return;
    const std::uint64_t revision = screen_->revision();
    if (revision != shownRevision_) {
        changedAt_ = now;
        keysBeforeFrame_ = keys_.size();
    }
    const bool cursor = !options_.blinks || cursorOn(now);
    if (!redraw_ && revision == shownRevision_ && cursor == shownCursor_) return;
    const bool whole = redraw_;
    redraw_ = false;
    shownRevision_ = revision;
    shownCursor_ = cursor;
    backend_.show(*screen_, cursor, whole);
}

void PacedPlatform::step(std::optional<TimePoint> until) {
    TimePoint now = clock();
    std::optional<TimePoint> wake = until;
    const auto sooner = [&](TimePoint t) {
        if (!wake || t < *wake) wake = t;
    };
    if (backend_.canBeSeen())
        if (const auto blink = nextBlink(now)) sooner(*blink);
    if (inRun_ && options_.heartbeat > Clock::duration::zero()) sooner(now + options_.heartbeat);
    sleptAt_ = now;
    if (!wake || *wake > now) backend_.waitUntil(wake);
    now = clock();
    look(now);
    refresh(now);
}

Clock::duration PacedPlatform::waitWhileUnseen() {
    if (backend_.canBeSeen()) return Clock::duration::zero();
    const TimePoint from = clock();
    while (!backend_.canBeSeen()) step(std::nullopt);
    return clock() - from;
}

void PacedPlatform::present(const TextScreen& screen) {
    screen_ = &screen;
    const TimePoint now = clock();
    if (now - lastLook_ >= pacing::kPollSlice) look(now);
    refresh(now);
}

void PacedPlatform::takeKeys(std::deque<KeyText>& queue) {
    const TimePoint now = clock();
    if (now - lastLook_ >= pacing::kPollSlice) look(now);
    for (KeyText& key : keys_) {
        if (queue.size() >= Keyboard::kQueueCapacity) break;  // forgotten, as the queue would
        queue.push_back(std::move(key));
    }
    keys_.clear();
    keysBeforeFrame_ = 0;
}

void PacedPlatform::waitForKeys() {
    run_.restart();
    const TimePoint now = clock();
    look(now);
    refresh(now);
    // Keys typed on a notice are dropped as they come: this waits on.
    while (keys_.empty()) step(std::nullopt);
}

std::uint64_t PacedPlatform::pollSlices(std::uint64_t most) {
    TimePoint now = clock();
    // The frame that present has just sent was preceded by a look: a key
    // that comes after it belongs to the polls after this one's start, not
    // to a poll that takes what was typed ahead of the screen.
    if (now - lastLook_ >= pacing::kPollSlice) look(now);
    refresh(now);
    // A list the pupil has not seen is never answered: a space, a tap or a
    // press that came before its frame was drawn (during the verdict, say)
    // does not end it. Keys read by a field or a menu keep their type-ahead:
    // they are taken, not polled.
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(keysBeforeFrame_));
    keysBeforeFrame_ = 0;
    // A list a notice hides does not run out: its time stands still until
    // it can be seen again, and the pupil gets the polls it had left.
    run_.standStill(waitWhileUnseen());
    now = clock();
    run_.begin(now, most);
    inRun_ = true;
    std::uint64_t polls = 0;
    for (;;) {
        if (!keys_.empty()) {
            polls = run_.pollsAt(now);
            break;
        }
        if (run_.deadline() - now < pacing::kSleepAhead) {
            polls = run_.pollsAt(run_.deadline());
            break;
        }
        step(run_.deadline());
        run_.standStill(waitWhileUnseen());
        now = clock();
    }
    run_.end(polls);
    inRun_ = false;
    return polls;
}

std::uint32_t PacedPlatform::tickCount() {
    return static_cast<std::uint32_t>(pacing::ticksAt(clock().time_since_epoch()));
}

void PacedPlatform::waitTickChange(std::uint32_t seen) {
    run_.restart();
    TimePoint now = clock();
    look(now);
    refresh(now);
    // A pause stands still behind a notice too: a verdict is shown for its
    // whole time once it can be seen (the tick that passed meanwhile counts
    // as this one).
    for (;;) {
        waitWhileUnseen();
        const std::uint64_t tick = pacing::ticksAt(clock().time_since_epoch());
        if (static_cast<std::uint32_t>(tick) != seen) break;
        step(TimePoint(std::chrono::duration_cast<Clock::duration>(pacing::tickStart(tick + 1))));
    }
}

void PacedPlatform::beep() {
    backend_.ring();
}

}  // namespace orbeline::paced
