// Machine-independent pacing, shared by every platform: the 18.2 Hz tick from the monotonic clock,
// and the fixed slice of every keyboard poll on an absolute schedule. Pure
// arithmetic on time points; the platform does the sleeping.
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

// Polls are not put to sleep one by one: 2,000 wake-ups a second would cost
// a few per cent of a core on a virtual machine. A poll whose deadline is
// this far ahead of the clock sleeps until that deadline; the polls before
// it return at once. So the platform sleeps once every 8 or 9 polls, a list of N
// polls still lasts N slices to within this margin, and a key that arrives
// meanwhile wakes the sleeping poll at once.
inline constexpr std::chrono::nanoseconds kSleepAhead{4'000'000};
// A schedule further behind the clock than this was interrupted (the program
// was stopped, the machine stalled) rather than jittered: it starts afresh
// instead of making up for it with polls that take no time.
inline constexpr std::chrono::nanoseconds kMaxLag{1'000'000'000};

// The deadlines of the polls. Poll k of a run ends at start + k slices, so
// time the program spends between polls, a sleep that wakes late and the
// polls that return at once all even out, and N polls last N slices. A run
// starts afresh after any other kind of wait, or when the program was busy
// for longer than a slice between two polls (it did something else, and
// must not make up for it with short polls).
class PollSchedule {
public:
    explicit PollSchedule(std::chrono::nanoseconds slice = kPollSlice,
                          std::chrono::nanoseconds sleepAhead = kSleepAhead)
        : slice_(slice), sleepAhead_(sleepAhead) {}

    struct Step {
        Clock::time_point deadline;  // the end of this poll's slice
        bool sleep;                  // sleep until then; otherwise return at once
    };

    // A poll that starts at `now`.
    Step next(Clock::time_point now) {
        if (!running_ || now - end_ > kMaxLag)
            end_ = now + slice_;
        else if (now - returned_ > slice_)
            // Busy between two polls: no short polls to make up for it, but
            // an advance the schedule had is kept, or the list would end early.
            end_ = std::max(end_, now) + slice_;
        else
            end_ += slice_;
        running_ = true;
        return {end_, end_ - now >= sleepAhead_};
    }
    // The poll returned at `now`.
    void returned(Clock::time_point now) { returned_ = now; }
    void restart() { running_ = false; }
    bool running() const { return running_; }

private:
    std::chrono::nanoseconds slice_;
    std::chrono::nanoseconds sleepAhead_;
    Clock::time_point end_{};
    Clock::time_point returned_{};
    bool running_ = false;
};

}  // namespace orbeline::pacing
