// The pacing arithmetic: tick boundaries and the poll runs, on made-up time
// points (no real time is measured here; the benchmarks do that).
#include "platform/pacing.hpp"

#include <gtest/gtest.h>

namespace orbeline::pacing {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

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

TEST(PollRun, ABatchEndsAtItsLastSliceAndAKeyBelongsToTheSliceItCameIn) {
    const Clock::time_point t0{1s};
    struct Case {
        const char* name;
        std::uint64_t most;
        nanoseconds keyAt;  // from the batch's start; negative: no key
        std::uint64_t polls;
    };
    const Case cases[] = {
        {"one poll", 1, -1ns, 1},
        {"a CP pupil's list", 59049, -1ns, 59049},
        {"a key at once", 100, 0ns, 1},
        {"a key inside the first slice", 100, 499us, 1},
        {"a key on the first slice's end", 100, 500us, 1},
        {"a key just after it", 100, 500us + 1ns, 2},
        {"a key in slice 20", 100, 9'750us, 20},
        {"a key after the end", 100, 80ms, 100},
    };
    for (const Case& c : cases) {
        PollRun run;
        run.begin(t0, c.most);
        EXPECT_EQ(run.deadline() - t0, kPollSlice * static_cast<std::int64_t>(c.most)) << c.name;
        const auto end = c.keyAt < 0ns ? run.deadline() : t0 + c.keyAt;
        EXPECT_EQ(run.pollsAt(end), c.polls) << c.name;
    }
}

TEST(PollRun, TheNextBatchGoesOnFromTheLastOneAndStandingStillMovesItOn) {
    const Clock::time_point t0{1s};
    PollRun run;
    run.begin(t0, 1000);
    run.end(run.pollsAt(t0 + 2ms));  // a key in poll 4
    // The program took its key late; the polls went on meanwhile.
    run.begin(t0 + 10ms, 996);
    EXPECT_EQ(run.deadline(), t0 + 1000 * kPollSlice);
    run.standStill(3s);
    EXPECT_EQ(run.deadline(), t0 + 3s + 1000 * kPollSlice);
    run.restart();
    run.begin(t0 + 20s, 10);
    EXPECT_EQ(run.deadline(), t0 + 20s + 10 * kPollSlice);
}

}  // namespace
}  // namespace orbeline::pacing
