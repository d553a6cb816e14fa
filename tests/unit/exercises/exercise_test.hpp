// What the trial, evaluation and training tests start from: the console on
// the scripted platform with the 40-column screen the activities draw on,
// and the readers of that screen they compare with.
#pragma once

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/expected_draws.hpp"

namespace orbeline {

using testing::cellsText;
using testing::dumpScreen;
using testing::ExpectedDraws;
using testing::rowBlank;
using testing::rowTrimmed;

namespace testing {

class ExerciseTest : public ::testing::Test {
protected:
    void SetUp() override { console.screen.setWidth(40); }
    ScriptedPlatform platform;
    Console console{platform};
    TextScreen& screen = console.screen;
};

}  // namespace testing
}  // namespace orbeline
