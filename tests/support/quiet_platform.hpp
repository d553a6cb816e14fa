// A platform with nothing outside it: no frame is shown, no key comes and
// the clock stands still. For a TextScreen that only needs a platform to
// exist (rebuilding a screen, measuring pixels); derive to make one call do
// something.
#pragma once

#include <cstdint>
#include <deque>

#include "console/platform.hpp"

namespace orbeline {

class QuietPlatform : public Platform {
public:
    void present(const TextScreen&) override {}
    void takeKeys(std::deque<KeyText>&) override {}
    void waitForKeys() override {}
    std::uint64_t pollSlices(std::uint64_t) override { return 1; }
    std::uint32_t tickCount() override { return 0; }
    void waitTickChange(std::uint32_t) override {}
    void beep() override {}
};

}  // namespace orbeline
