// The pacing arithmetic: tick boundaries and the poll schedule, on made-up
// time points (no real time is measured here; the benchmarks do that).
#include "platform/pacing.hpp"

#include <gtest/gtest.h>

namespace orbeline::pacing {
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

// A program polling in a loop over a schedule, on a made-up clock: each
// poll takes `work` of the program's time, and a sleep wakes `late`.
struct Simulation {
    PollSchedule schedule;
    Clock::time_point now{1s};
    int sleeps = 0;

    // Returns when the last of `polls` polls ends.
    Clock::time_point run(long polls, nanoseconds work = 2us, nanoseconds late = 60us) {
        for (long i = 0; i < polls; ++i) {
            now += work;
            const PollSchedule::Step step = schedule.next(now);
            if (step.sleep) {
                ++sleeps;
                if (step.deadline > now) now = step.deadline + late;
            }
            schedule.returned(now);
        }
        return now;
    }
};

TEST(Pacing, NPollsLastNSlicesToWithinTheSleepMargin) {
    for (const long polls : {1L, 7L, 8L, 9L, 100L, 1000L, 59049L, 100000L}) {
        Simulation sim;
        const auto start = sim.now;
        const auto elapsed = sim.run(polls) - start;
        const auto nominal = polls * kPollSlice;
        EXPECT_LE(elapsed, nominal + 100us) << polls;
        EXPECT_GE(elapsed, nominal - kSleepAhead) << polls;
    }
}

TEST(Pacing, OneSleepForEveryEightOrNinePolls) {
    // Eight polls are 4 ms; the program's own time between them makes it
    // nine now and then.
    Simulation sim;
    sim.run(72000);
    EXPECT_GE(sim.sleeps, 8000);
    EXPECT_LE(sim.sleeps, 9000);
}

TEST(Pacing, LateWakeUpsAreMadeUp) {
    // Every sleep wakes 3 ms late (a loaded machine): the polls after it
    // return at once until the schedule is ahead again.
    Simulation sim;
    const auto start = sim.now;
    const auto elapsed = sim.run(10000, 2us, 3ms) - start;
    EXPECT_LE(elapsed, 10000 * kPollSlice + 3ms);
    EXPECT_GE(elapsed, 10000 * kPollSlice - kSleepAhead);
}

TEST(Pacing, BusyLongerThanASliceStartsAfresh) {
    // Drawing between two polls took 3 slices: no run of short polls to
    // catch up; the next poll is a whole slice again.
    PollSchedule schedule;
    Clock::time_point now{1s};
    schedule.next(now);
    schedule.returned(now);
    now += 3 * kPollSlice;
    EXPECT_EQ(schedule.next(now).deadline, now + kPollSlice);
    // Busy for less than a slice: absorbed by the schedule.
    schedule.returned(now);
    const auto first = now + kPollSlice;
    now += kPollSlice / 2;
    EXPECT_EQ(schedule.next(now).deadline, first + kPollSlice);
}

TEST(Pacing, BusyWhileAheadKeepsTheAdvance) {
    // Eight polls returned at once put the schedule 4 ms ahead; drawing then
    // takes two slices: the list must not lose the advance and end early.
    PollSchedule schedule;
    Clock::time_point now{1s};
    Clock::time_point deadline{};
    for (int k = 0; k < 8; ++k) {
        deadline = schedule.next(now).deadline;
        schedule.returned(now);
    }
    now += 2 * kPollSlice;
    EXPECT_EQ(schedule.next(now).deadline, deadline + kPollSlice);
}

TEST(Pacing, AStallBeyondTheLagLimitStartsAfresh) {
    PollSchedule schedule;
    Clock::time_point now{1s};
    const PollSchedule::Step step = schedule.next(now);
    // The sleep ended two seconds late (the program was stopped).
    now = step.deadline + 2s;
    schedule.returned(now);
    EXPECT_EQ(schedule.next(now).deadline, now + kPollSlice);
}

TEST(Pacing, AnotherKindOfWaitStartsAfresh) {
    PollSchedule schedule;
    Clock::time_point now{1s};
    schedule.next(now);
    schedule.returned(now);
    schedule.restart();
    EXPECT_FALSE(schedule.running());
    now += kPollSlice / 4;
    EXPECT_EQ(schedule.next(now).deadline, now + kPollSlice);
}

}  // namespace
}  // namespace orbeline::pacing
