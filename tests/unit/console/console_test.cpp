// The pause on the tick clock and the run-error stop.
#include "console/console.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/run_error_code.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

using testing::rowTrimmed;

using testing::runErrorCode;

TEST(Pause, TickCounts) {
    struct Case {
        long double seconds;
        long long ticks;
    };
    // The count is seconds times about 18.2065, rounded to the nearest whole tick: 0.8 gives
    // 14.57, so 15, while 0.02 gives 0.36, so no wait at all.
    for (const auto& c :
         {Case{0.8L, 15}, Case{0, 0}, Case{0.02L, 0}, Case{1, 18}, Case{86400, 1573040}}) {
        EXPECT_EQ(pauseTicks(c.seconds), c.ticks) << static_cast<double>(c.seconds);
    }
    // 2.5 / 18.2064... ticks exactly half: the tie goes to the even count.
    EXPECT_EQ(pauseTicks(2.5L / 18.20648193359375L), 2);
    // Rounding halves up would pass here but give 3 for the 2.5 above; both lines together pin
    // down the even rule.
    EXPECT_EQ(pauseTicks(3.5L / 18.20648193359375L), 4);
}

TEST(Pause, WaitsForEachTickChangeAndKeepsKeysQueued) {
    testing::ScriptedPlatform platform;
    Console console(platform);
    // At 100000 microseconds the key lands inside the second tick period, well before the pause
    // ends.
    platform.typeAtTime(100000, "k");
    console.pause(0.8L);
    EXPECT_EQ(platform.tickWaits(), 15u);
    // 15 tick changes from a free-running count: between 14 and 15 periods.
    EXPECT_GT(platform.nowMicros(), 14 * 54925u);
    // The pause may begin anywhere within a tick period, so its first wait can be shorter than a
    // full one.
    EXPECT_LE(platform.nowMicros(), 15 * 54926u);
    EXPECT_EQ(console.keyboard.pollKey(), "k") << "a key struck during a pause waits in the queue";
}

TEST(Pause, ShowsWhatWasPrintedDuringThePause) {
    testing::ScriptedPlatform platform;
    Console console(platform);
    console.screen.printText("JUSTE");
    console.pause(0.8L);
    EXPECT_EQ(platform.frames(), 1);
}

TEST(Pause, OutOfRangeStopsWithError5) {
    testing::ScriptedPlatform platform;
    Console console(platform);
    EXPECT_EQ(runErrorCode([&] { console.pause(-1); }), 5);
    EXPECT_EQ(runErrorCode([&] { console.pause(86401); }), 5);
    // NaN compares false with every bound, so it needs its own case beside the two values just out
    // of range.
    EXPECT_EQ(runErrorCode([&] { console.pause(std::numeric_limits<long double>::quiet_NaN()); }),
              5);
    // The upper limit itself is allowed. Only the tick count is asked for, so no day-long pause is
    // run.
    EXPECT_EQ(runErrorCode([&] { pauseTicks(86400); }), 0);
}

TEST(RunErrorStop, ReportTextAndOrderlyEnd) {
    testing::ScriptedPlatform platform;
    Console console(platform);
    const RunError error{5, Place::MoveCursor};
    EXPECT_EQ(runErrorText(error), "Erreur 5  au cpt-pgm : 30 ");

    // At 80 columns the report stays on the screen, on its own row.
    console.screen.moveCursor(3, 1);
    // Colours other than the usual ones are set first, so that attribute 7 below proves the report
    // chose its own.
    console.screen.setColors(0, 15);
    console.screen.printText("abc");
    console.reportRunError(error);
    EXPECT_EQ(rowTrimmed(console.screen, 4), "Erreur 5  au cpt-pgm : 30");
    EXPECT_EQ(console.screen.cell(4, 1).attribute, 7);
    EXPECT_EQ(console.screen.width(), 80);
}

TEST(RunErrorStop, At40ColumnsTheReturnTo80ClearsTheReport) {
    testing::ScriptedPlatform platform;
    Console console(platform);
    console.screen.setWidth(40);
    try {
        console.screen.moveCursor(1, 0);
        FAIL() << "column 0 must stop the run";
    } catch (const RunError& e) {
        EXPECT_EQ(e.code, 5);
        console.reportRunError(e);
    }
    EXPECT_EQ(console.screen.width(), 80);
    // Row 4 kept its report at 80 columns; from 40, the change of width leaves no row with text.
    for (int r = 1; r <= 25; ++r) EXPECT_TRUE(testing::rowBlank(console.screen, r)) << r;
}

}  // namespace
}  // namespace orbeline
