// The bell: a short 800 Hz tone through SDL's audio, here its disk driver,
// which writes what it plays to a file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "console/console.hpp"
#include "tests/window/window_session.hpp"
#include "window/window_platform.hpp"

namespace orbeline::testing {
namespace {

TEST(WindowBell, CodeSevenPlaysAShortToneOf800Hertz) {
    XServer server(800, 600);
    char dir[] = "/tmp/orbeline-bell-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/audio.raw";
    ::setenv("DISPLAY", server.name().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::vector<std::int16_t> samples;
    {
        window::WindowPlatform platform;
        Console console(platform);
        console.screen.printText("\a");
        // Half a second of the clock: the tone is played meanwhile.
        console.pause(0.5);
    }
    std::ifstream in(file, std::ios::binary);
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    ::unlink(file.c_str());
    ::rmdir(dir);

    // Mono at 44.1 kHz: the loud part lasts about 0.15 s and crosses zero
    // 1,600 times a second.
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 2000) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << samples.size() << " samples, none loud";
    const double seconds = static_cast<double>(last - first) / 44100;
    EXPECT_NEAR(seconds, 0.15, 0.01);
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    EXPECT_NEAR(crossings / seconds / 2, 800, 20);
}

}  // namespace
}  // namespace orbeline::testing
