// A flood of input: the window's look at SDL's queue takes a bounded number
// of events, so a wait or a frame is never held while keys keep coming.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/paced_platform.hpp"
#include "tests/window/sdl_events.hpp"
#include "tests/window/window_session.hpp"
#include "window/window_platform.hpp"

namespace orbeline::testing {
namespace {

using window::WindowPlatform;

TEST(WindowFlood, EachLookTakesABoundedShareOfAFloodAndLosesNothing) {
    XServer server(800, 600);
    ::setenv("DISPLAY", server.name().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowPlatform platform;
    // Whatever the window's opening queued (exposure, focus) out of the way.
    for (int n = 0; n < 100; ++n) {
        paced::Arrivals opening;
        platform.take(opening);
    }

    // Several looks' worth of typed letters, queued at once as a held key
    // or a paste would queue them.
    const int flood = WindowPlatform::kEventsPerLook * 7 + 13;
    std::string typed;
    for (int n = 0; n < flood; ++n) {
        const char letter[2] = {static_cast<char>('a' + n % 26), '\0'};
        typed += letter;
        SDL_Event event = text(letter);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    std::vector<std::size_t> perLook;
    std::string got;
    for (int look = 0; look < 2 * flood && got.size() < typed.size(); ++look) {
        paced::Arrivals arrivals;
        platform.take(arrivals);
        perLook.push_back(arrivals.keys.size());
        for (const KeyText& key : arrivals.keys) got += key;
    }

    // The first look takes one share, not the whole flood: the wait it
    // serves goes on at its time while the rest waits in SDL's queue.
    ASSERT_FALSE(perLook.empty());
    EXPECT_EQ(perLook.front(), static_cast<std::size_t>(WindowPlatform::kEventsPerLook));
    for (std::size_t n : perLook)
        EXPECT_LE(n, static_cast<std::size_t>(WindowPlatform::kEventsPerLook));
    const std::size_t looks =
        (flood + WindowPlatform::kEventsPerLook - 1) / WindowPlatform::kEventsPerLook;
    EXPECT_EQ(perLook.size(), looks);
    // Every key, in the order typed.
    EXPECT_EQ(got, typed);
}

}  // namespace
}  // namespace orbeline::testing
