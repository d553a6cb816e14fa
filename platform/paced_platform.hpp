// The one platform every front-end runs under: polls, waits, ticks, the
// cursor's blink and the rule for a screen that cannot be seen are decided
// here, once, over a small backend that only knows its own outside world.
// Pure: the backend gives the time, so the tests run it on a virtual clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "console/platform.hpp"
#include "platform/pacing.hpp"

namespace orbeline::paced {

using pacing::Clock;
using TimePoint = Clock::time_point;

// What arrived from outside since the last look.
struct Arrivals {
    std::vector<KeyText> keys;  // in the order typed
    bool redraw = false;        // the screen must be drawn whole again
    // The process was stopped (job control) and went on at this time.
    std::optional<TimePoint> continuedAt;
};

// A front-end's own part: five questions and a bell.
class Backend {
public:
    virtual ~Backend() = default;
    // The time now (the monotonic clock).
    virtual TimePoint now() = 0;
    // Sleeps until `until` (no limit when empty), or less when something
    // arrives; may return early for no reason.
    virtual void waitUntil(std::optional<TimePoint> until) = 0;
    // Appends what has arrived, never waiting, and a bounded amount per
    // call, however fast input floods in.
    virtual void take(Arrivals& arrivals) = 0;
    // Shows the screen as it stands, the cursor in its blink phase; `whole`
    // after a redraw was asked for. When the screen cannot be seen, the
    // backend shows what stands for it (the notice) instead.
    virtual void show(const TextScreen& screen, bool cursorOn, bool whole) = 0;
    // Whether the pupil can see the screen: false while a notice stands for
    // it (a terminal or a window too small).
    virtual bool canBeSeen() = 0;
    // Code 7: a short beep; returns at once.
    virtual void ring() = 0;
};

struct PacedOptions {
    // The backend draws the cursor itself and needs it blinked (a window,
    // a page); a terminal blinks its own.
    bool blinks = false;
    // A run of polls looks at least this often, so that a stop of the
    // process is measured to within it (its time is given back).
    Clock::duration heartbeat = std::chrono::milliseconds(250);
};

// A front-end is a Backend and a PacedPlatform over it (the backend may be
// the derived object itself: nothing here calls it before the first call).
class PacedPlatform : public Platform {
public:
    explicit PacedPlatform(Backend& backend, PacedOptions options = {});

    void present(const TextScreen& screen) override;
    void takeKeys(std::deque<KeyText>& queue) override;
    void waitForKeys() override;
    std::uint64_t pollSlices(std::uint64_t most) override;
    std::uint32_t tickCount() override;
    void waitTickChange(std::uint32_t seen) override;
    void beep() override;

    // The backend's screen drawn again, whole (after a change of size that
    // the backend saw itself).
    void redraw() { redraw_ = true; }
    // No more blinking (nothing reads the keyboard any more): no wake-ups
    // for a cursor that invites no key.
    void stopBlinking() { options_.blinks = false; }
    // What the core last presented (null before the first frame).
    const TextScreen* screen() const { return screen_; }
    // Whether the cursor shows at `now`, and when that next changes.
    bool cursorOn(TimePoint now) const;
    std::optional<TimePoint> nextBlink(TimePoint now) const;

private:
    // One step of every wait: sleeps until `until`, the cursor's next
    // blink or an arrival, then looks at what arrived and draws what changed.
    void step(std::optional<TimePoint> until);
    // The backend's clock; the first call starts the platform's times.
    TimePoint clock();
    void look(TimePoint now);
    void refresh(TimePoint now);
    // While the screen cannot be seen: waits until it can; returns how long
    // that took (zero when it could be seen).
    Clock::duration waitWhileUnseen();

    Backend& backend_;
    PacedOptions options_;
    const TextScreen* screen_ = nullptr;
    std::uint64_t shownRevision_ = 0;
    bool shownCursor_ = false;
    bool redraw_ = true;
    TimePoint changedAt_{};
    TimePoint lastLook_{};
    TimePoint sleptAt_{};  // when the last sleep began
    std::vector<KeyText> keys_;
    // How many of keys_ came before the frame on the screen was drawn: a
    // run of polls (a list) never ends on one of them.
    std::size_t keysBeforeFrame_ = 0;
    pacing::PollRun run_;
    bool inRun_ = false;  // a batch of polls is under way
    bool started_ = false;
};

}  // namespace orbeline::paced
