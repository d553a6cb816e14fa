// The paced platform on a virtual clock: a list of N polls lasts N slices
// with a handful of wake-ups, a key belongs to the slice it came in, the one
// rule for a list that cannot be seen (each front-end's cases as scripts of
// the virtual backend), bounded looks under a flood, the cursor's blink.
#include "platform/paced_platform.hpp"

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "exercises/search_trial.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/support/virtual_backend.hpp"

namespace orbeline::paced {
namespace {

using namespace std::chrono_literals;
using pacing::kPollSlice;
using testing::VirtualBackend;

Clock::duration slices(std::uint64_t n) {
    return kPollSlice * static_cast<std::int64_t>(n);
}

// A list drawn, then the search trial's wait for the space bar.
Clock::duration listWait(VirtualBackend& backend, PacedPlatform& platform, float budget) {
    Console console(platform);
    console.screen.printText("1.MAISON");
    console.pause(0.1L);  // the cue's pause: the run starts afresh after it
    const auto from = backend.elapsed();
    waitForSpace(console, budget);
    return backend.elapsed() - from;
}

TEST(PacedPlatform, AListOfNPollsLastsNSlicesWithAWakeUpOnlyEveryHeartbeat) {
    for (const std::uint64_t n : {1u, 8u, 9u, 10u, 100u, 1000u, 10000u, 100000u}) {
        VirtualBackend backend;
        PacedPlatform platform(backend);
        const int before = backend.wakeUps();
        // Lists shorter than kSleepAhead return at once, as a single poll does.
        const auto expected = slices(n) < pacing::kSleepAhead ? 0s : slices(n);
        EXPECT_EQ(listWait(backend, platform, static_cast<float>(n)), expected) << n;
        // The pause's ticks, then one wake-up a heartbeat (250 ms).
        EXPECT_LE(backend.wakeUps() - before, 3 + static_cast<int>(slices(n) / 250ms)) << n;
    }
}

TEST(PacedPlatform, AKeyEndsTheBatchOnItsSliceAndANonSpaceKeyGoesOnWithTheSameSchedule) {
    VirtualBackend backend;
    PacedPlatform platform(backend);
    Console console(platform);
    backend.keyAt(10ms + 1us, "a");
    Keyboard::Polled polled = console.keyboard.pollKeys(100000);
    EXPECT_EQ(polled.key, "a");
    EXPECT_EQ(polled.polls, 21u);
    // The list wait: the "b" is polled and dropped, its space ends it, the
    // schedule absolute through both.
    backend.keyAt(40ms, "b");
    backend.keyAt(90ms, " ");
    const auto from = backend.elapsed();
    waitForSpace(console, 1000.0f);
    EXPECT_EQ(backend.elapsed() - from, 90ms - 10ms - 1us);
}

// The one rule: a list's clock stands still while the program cannot show
// it, and goes at its time otherwise. Each front-end's cases.
TEST(PacedPlatform, AListStandsStillOnlyWhileItCannotBeShown) {
    constexpr std::uint64_t kPolls = 59049;  // a CP pupil's first list, 29.5 s
    struct Case {
        const char* name;
        void (*script)(VirtualBackend&);
        Clock::duration longer;  // than N slices
        Clock::duration slack;   // at most this much more
    };
    const Case cases[] = {
        {"terminal: the too-small notice for 10 s", [](VirtualBackend& b) { b.unseen(5s, 10s); },
         10s, 0s},
        {"window: dragged below 640x400 for 10 s", [](VirtualBackend& b) { b.unseen(1s, 10s); },
         10s, 0s},
        {"page: a window below 640x400 CSS pixels twice",
         [](VirtualBackend& b) {
             b.unseen(1s, 3s);
             b.unseen(20s, 4s);
         },
         7s, 0s},
        {"terminal or window: stopped by job control for 40 s",
         [](VirtualBackend& b) { b.stoppedAt(10s, 40s); }, 40s, 250ms},
        {"any: the machine busy for 40 s", [](VirtualBackend& b) { b.busyAt(10s, 40s); },
         // The list ends as soon as it is over (its time was up meanwhile):
         // 50 s from the start, of which the cue's pause took about 0.1 s.
         50s - slices(kPolls) - 200ms, 200ms},
        {"any: the pupil looks at another window, a minimised window, another tab",
         [](VirtualBackend&) {}, 0s, 0s},
    };
    for (const Case& c : cases) {
        VirtualBackend backend;
        PacedPlatform platform(backend);
        c.script(backend);
        const Clock::duration lasted = listWait(backend, platform, kPolls);
        const Clock::duration nominal = slices(kPolls);
        EXPECT_GE(lasted, nominal + c.longer) << c.name;
        EXPECT_LE(lasted, nominal + c.longer + c.slack) << c.name;
    }
}

// A list the pupil has not seen is never answered: a space, a tap or a key
// that came during the verdict, the cue or before the list's frame was drawn
// does not end it; one that comes once it shows does. A field still takes
// what was typed ahead of it.
TEST(PacedPlatform, AKeyThatCameBeforeTheListWasDrawnDoesNotEndIt) {
    struct Case {
        const char* name;
        Clock::duration keyAt;  // from the verdict's start; the list shows at 0.9 s
        bool endsTheList;
    };
    const Case cases[] = {
        {"a tap during JUSTE", 300ms, false},
        {"two taps during JUSTE", 790ms, false},
        {"a space during the cue", 850ms, false},
        {"a tap once the list shows", 1200ms, true},
    };
    for (const Case& c : cases) {
        VirtualBackend backend;
        PacedPlatform platform(backend);
        Console console(platform);
        const auto start = backend.elapsed();
        backend.keyAt(start + c.keyAt, " ");
        if (c.keyAt == 790ms) backend.keyAt(start + 795ms, " ");
        console.screen.printText("JUSTE");
        console.pause(0.8L);
        console.screen.clearScreen();
        console.screen.printText(" MAISON");
        console.pause(0.1L);
        console.screen.printText("1.MAISON");
        const std::optional<long> space = waitForSpace(console, 4000.0f);
        EXPECT_EQ(space.has_value(), c.endsTheList) << c.name;
        if (!c.endsTheList) {
            EXPECT_GE(backend.elapsed() - start, 900ms + slices(4000)) << c.name;
        }
    }
    // Names, numbers and menus keep what was typed ahead of them.
    VirtualBackend backend;
    PacedPlatform platform(backend);
    Console console(platform);
    backend.keyAt(300ms, "7");
    console.screen.printText("JUSTE");
    console.pause(0.8L);
    console.screen.clearScreen();
    console.screen.printText("TON NUMERO : ");
    EXPECT_EQ(console.keyboard.waitKey(), "7");
}

TEST(PacedPlatform, KeysTypedWhileTheScreenCannotBeSeenAreDropped) {
    VirtualBackend backend;
    PacedPlatform platform(backend);
    Console console(platform);
    backend.unseen(0s, 1s);
    backend.keyAt(500ms, "a");
    backend.keyAt(2s, "b");
    EXPECT_EQ(console.keyboard.waitKey(), "b");
}

TEST(PacedPlatform, AFloodIsTakenABoundedAmountAtATimeAndTheListStillEndsOnTime) {
    VirtualBackend backend;
    backend.setPerTake(64);
    for (int i = 0; i < 100000; ++i) backend.keyAt(1ms, "x");
    PacedPlatform platform(backend);
    Console console(platform);
    // Each look takes 64 keys at most, and none of them is a space: the
    // list runs its whole budget, neither cut short by the flood nor held
    // up by it (its end as near as the platform sleeps, kSleepAhead).
    const auto from = backend.elapsed();
    EXPECT_EQ(waitForSpace(console, 4000.0f), std::nullopt);
    EXPECT_GE(backend.elapsed() - from, slices(4000) - pacing::kSleepAhead);
    EXPECT_LE(backend.elapsed() - from, slices(4000));
}

TEST(PacedPlatform, TheCursorBlinksOnItsPhaseWithOneWakeUpEachChange) {
    VirtualBackend backend;
    PacedPlatform platform(backend, {.blinks = true});
    Console console(platform);
    console.screen.setCursorVisible(1);
    const auto start = backend.now();
    backend.keyAt(10s, "a");
    console.keyboard.waitKey();
    // 10 s of half periods of 16/70 s: 43 changes, each its own frame, and
    // the phase of every frame is the pixel screen's at that time.
    EXPECT_EQ(backend.wakeUps(), 44);
    const std::vector<bool>& states = backend.cursorStates();
    ASSERT_EQ(states.size(), 44u);
    for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(states[i], i % 2 == 0) << i;
    const auto blink = platform.nextBlink(start);
    ASSERT_TRUE(blink.has_value());
    EXPECT_TRUE(pixels::cursorPhase(*blink - start - 1ns));
    EXPECT_FALSE(pixels::cursorPhase(*blink - start));
}

TEST(PacedPlatform, AScreenThatCannotBeSeenIsDrawnWholeOnceItCanAgain) {
    VirtualBackend backend;
    PacedPlatform platform(backend);
    Console console(platform);
    backend.unseen(0s, 1s);
    backend.keyAt(2s, "a");
    console.keyboard.waitKey();
    EXPECT_EQ(backend.wholeFrames(), 3);  // the first, the notice, the screen again
}

}  // namespace
}  // namespace orbeline::paced
