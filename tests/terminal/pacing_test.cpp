// The pacing arithmetic: tick boundaries and the poll schedule, on made-up
// time points (no real time is measured here; the benchmarks do that).
#include "terminal/pacing.hpp"

#include <gtest/gtest.h>

namespace orbeline::terminal {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(Pacing, TheSliceIsOneTwoThousandthOfASecond) {
    EXPECT_EQ(kPollsPerSecond, 2000);
    EXPECT_EQ(kPollSlice, 500us);
    // The reference lists: a CP pupil's first evaluation list and CM2's.
    EXPECT_EQ(59049 * kPollSlice, 29524500us);
}

TEST(Pacing, TicksAre65536Over1193180Seconds) {
    EXPECT_EQ(ticksAt(0ns), 0u);
    EXPECT_EQ(ticksAt(54'925'000ns), 0u);  // just before the first change
    EXPECT_EQ(ticksAt(54'926'000ns), 1u);
    // 1193180 ticks take exactly 65536 seconds.
    EXPECT_EQ(ticksAt(65536s), 1193180u);
    EXPECT_EQ(ticksAt(65536s - 1ns), 1193179u);
    // 18.2 ticks a second, after a year of uptime as after a second.
    const auto year = std::chrono::duration_cast<nanoseconds>(std::chrono::hours(24 * 365));
    EXPECT_EQ(ticksAt(year + 1s) - ticksAt(year), 18u);
}

TEST(Pacing, TickStartIsTheFirstNanosecondOfItsTick) {
    const std::uint64_t ticks[] = {
        0,      1,       2,         17,       18,          298294,       298295,
        298296, 1193180, 123456789, 1u << 31, 0xFFFFFFFFu, 0x1FFFFFFFFu, 10'000'000'000u};
    for (std::uint64_t t : ticks) {
        EXPECT_EQ(ticksAt(tickStart(t)), t) << t;
        if (t > 0) {
            EXPECT_EQ(ticksAt(tickStart(t) - 1ns), t - 1) << t;
        }
    }
}

TEST(Pacing, PollsOnScheduleLastExactlyNSlices) {
    PollSchedule schedule;
    const Clock::time_point start{1s};
    Clock::time_point now = start;
    Clock::time_point deadline{};
    for (int poll = 0; poll < 1000; ++poll) {
        deadline = schedule.deadline(now);
        // The program takes a little time between polls; the sleep wakes a
        // little late. Neither adds up.
        now = deadline + 30us;
    }
    EXPECT_EQ(deadline - start, 1000 * kPollSlice);
}

TEST(Pacing, TheFirstPollOfARunEndsOneSliceAfterItStarts) {
    PollSchedule schedule;
    const Clock::time_point now{5s};
    EXPECT_EQ(schedule.deadline(now), now + kPollSlice);
    EXPECT_TRUE(schedule.running());
}

TEST(Pacing, BusyLongerThanASliceStartsAfresh) {
    PollSchedule schedule;
    const Clock::time_point start{1s};
    const auto first = schedule.deadline(start);
    // Drawing a screen took 3 slices: no run of short polls to catch up.
    const auto later = first + 3 * kPollSlice;
    EXPECT_EQ(schedule.deadline(later), later + kPollSlice);
    // Busy for less than a slice: absorbed.
    const auto next = later + kPollSlice + kPollSlice / 2;
    EXPECT_EQ(schedule.deadline(next), later + 2 * kPollSlice);
}

TEST(Pacing, AnotherKindOfWaitStartsAfresh) {
    PollSchedule schedule;
    const Clock::time_point start{1s};
    schedule.deadline(start);
    schedule.restart();
    EXPECT_FALSE(schedule.running());
    const auto soon = start + kPollSlice / 4;
    EXPECT_EQ(schedule.deadline(soon), soon + kPollSlice);
}

}  // namespace
}  // namespace orbeline::terminal
