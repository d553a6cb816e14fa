// What the flow tests share: a console on the scripted platform, and steps
// run one by one each time the program waits for a key the script lacks.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline::flowtest {

using testing::cellsText;
using testing::dumpScreen;
using testing::rowBlank;
using testing::rowText;
using testing::rowTrimmed;
using testing::ScriptedPlatform;

// A step looks at the waiting screen and types what comes next.
using Step = std::function<void(ScriptedPlatform&, const TextScreen&)>;

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The field editor polls: this many polls in a row count as waiting.
        // The count runs on while typed keys are being read, so it must
        // exceed the longest burst of keys a step types.
        platform.setIdlePollLimit(1000);
        platform.onIdle([this](ScriptedPlatform& p, const TextScreen& s) {
            if (next_ < steps_.size()) steps_[next_++](p, s);
        });
    }

    // The steps, in order, for the waits to come.
    void atWaits(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
    }
    std::size_t stepsRun() const { return next_; }

    static Step typing(std::string keys) {
        return [keys](ScriptedPlatform& p, const TextScreen&) { p.type(keys); };
    }

    ScriptedPlatform platform;
    Console console{platform};
    TextScreen& screen = console.screen;

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// The attribute of one cell.
inline int attributeAt(const TextScreen& screen, int row, int column) {
    return screen.cell(row, column).attribute;
}

}  // namespace orbeline::flowtest
