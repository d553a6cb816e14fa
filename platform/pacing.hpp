// Machine-independent pacing, shared by every platform: the 18.2 Hz tick
// from the monotonic clock, and the fixed slice of every keyboard poll on an
// absolute schedule. Pure arithmetic on time points; the paced platform
// (paced_platform.hpp) does the waiting through its backend.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace orbeline::pacing {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC

// Polls per second. A search list shown for N polls stays N / kPollsPerSecond
// seconds: 59,049 polls (a CP pupil's first evaluation list) are 29.5 s.
inline constexpr int kPollsPerSecond = 2000;
inline constexpr std::chrono::nanoseconds kPollSlice{1'000'000'000 / kPollsPerSecond};

// One tick of the PC timer is 65536 / 1193180 s, that is 16384e9 / 298295 ns.
inline constexpr std::uint64_t kTicksPerUnit = 298295;
inline constexpr std::uint64_t kNanosPerUnit = 16'384'000'000'000;

// The tick count at a time since the clock's epoch (split so that nothing
// overflows 64 bits however long the machine has been up).
constexpr std::uint64_t ticksAt(std::chrono::nanoseconds sinceEpoch) {
    const auto ns = static_cast<std::uint64_t>(sinceEpoch.count());
    return ns / kNanosPerUnit * kTicksPerUnit + ns % kNanosPerUnit * kTicksPerUnit / kNanosPerUnit;
}

// The first moment of tick `tick`: ticksAt(tickStart(t)) == t.
constexpr std::chrono::nanoseconds tickStart(std::uint64_t tick) {
    const std::uint64_t rest = tick % kTicksPerUnit;
    const std::uint64_t ns = tick / kTicksPerUnit * kNanosPerUnit +
                             (rest * kNanosPerUnit + kTicksPerUnit - 1) / kTicksPerUnit;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

// A batch of polls that ends less than this far ahead of the clock is not
// slept: it returns at once, its polls counted as spent, and the next batch
// starts where it ended, so the schedule stays absolute. A single poll (the
// one that takes a key typed ahead) thus costs no wake-up.
inline constexpr std::chrono::nanoseconds kSleepAhead{4'000'000};

// The polls of one run, kept on an absolute schedule: poll k of a run ends
// at its start + k slices. The platform does not wake for each poll: it asks
// for a batch of up to `most`, sleeps until the batch's end or a key, and
// counts from the clock the polls that went by. A key that arrives in poll
// k's slice is that poll's. A run starts afresh after any other kind of
// wait; between two batches of one run (the program took a key that was not
// the one awaited) it goes on from where the last batch ended, so a list
// lasts its N slices whatever the machine did meanwhile.
class PollRun {
public:
    explicit PollRun(std::chrono::nanoseconds slice = kPollSlice) : slice_(slice) {}

    // A batch of at most `most` polls (at least one) asked for at `now`.
    void begin(Clock::time_point now, std::uint64_t most) {
        // No batch ends further than a few centuries away.
        most_ = std::clamp<std::uint64_t>(most, 1, kMostPolls);
        if (!running_) end_ = now;
        start_ = end_;
        running_ = true;
    }
    // The end of the batch's last poll.
    Clock::time_point deadline() const {
        return start_ + slice_ * static_cast<std::int64_t>(most_);
    }
    // The polls of the batch gone by at `now`, the one in progress included.
    std::uint64_t pollsAt(Clock::time_point now) const {
        if (now <= start_) return 1;
        const auto slices =
            static_cast<std::uint64_t>((now - start_ + slice_ - Clock::duration(1)) / slice_);
        return std::clamp<std::uint64_t>(slices, 1, most_);
    }
    // The batch ended after `polls` polls: the next one follows them.
    void end(std::uint64_t polls) { end_ = start_ + slice_ * static_cast<std::int64_t>(polls); }
    // The run's time stood still this long (its list could not be seen):
    // its remaining polls come that much later.
    void standStill(Clock::duration length) {
        start_ += length;
        end_ += length;
    }
    void restart() { running_ = false; }
    bool running() const { return running_; }

    static constexpr std::uint64_t kMostPolls = std::uint64_t{1} << 40;

private:
    std::chrono::nanoseconds slice_;
    Clock::time_point start_{};
    Clock::time_point end_{};
    std::uint64_t most_ = 1;
    bool running_ = false;
};

}  // namespace orbeline::pacing
