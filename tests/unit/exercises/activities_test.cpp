// The two activities as the main loop calls them, over the loaded word bank
// and the run's pupil record.
#include "exercises/activities.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "exercises/run_state.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"

namespace orbeline {
namespace {

using testing::rowTrimmed;

// Runs whole activities with the robot as the pupil and checks what they leave in the run's record
// and on the screen. When the program waits without input, the platform calls the idle handler,
// and the robot reads the screen and types the next answer. Tests that want to look at a screen
// install their own handler and pass control on to the robot afterwards. The robot's trace then
// shows which screens came up and in what order.
class ActivitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        console.screen.setWidth(40);
        platform.setIdlePollLimit(20);
        robot.attach(platform);
        state.bank.load();
        state.bankLimit = 75;
        state.pupil = PupilRecord{"ZOE", 8, 8};
    }
    static bool startsWith(const std::string& text, const std::string& prefix) {
        return text.rfind(prefix, 0) == 0;
    }
    testing::ScriptedPlatform platform;
    Console console{platform};
    testing::ExerciseRobot robot;
    RunState state;
};

TEST_F(ActivitiesTest, EvaluationOfTheBankMovesThePupilsLevelAndShowsTheResults) {
    std::string seen;
    // This handler takes the place of the one set by attach, so it must call the robot itself or
    // nothing would be typed. It reads the rows before the robot's Enter dismisses the screen.
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        if (startsWith(rowTrimmed(s, 1), "NOM:")) {
            for (int row = 1; row <= 9; row += 2) seen += rowTrimmed(s, row) + "|";
        }
        robot.act(p, s);
    });
    runLevelEvaluation(console, state);
    EXPECT_EQ(robot.trace, std::string(20, 'T') + "R");
    // Twenty right answers add one each: 8 + 20 = 28.
    EXPECT_EQ(state.pupil.level, 28);
    EXPECT_EQ(state.pupil.previousLevel, 8);
    EXPECT_EQ(seen,
              "NOM:ZOE|ANCIEN  NIVEAU =  8|NOUVEAU NIVEAU =  28|NOTE TES RESULTATS PUIS|"
              "APPUIE SUR  ENTREE|");
}

TEST_F(ActivitiesTest, WrongEvaluationGoesBelowZero) {
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    state.pupil = PupilRecord{"MAX", 17, 0};
    std::string seen;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        // The row is read untrimmed and cut to 20 characters so that the blank after the number is
        // compared too.
        if (startsWith(rowTrimmed(s, 1), "NOM:")) seen = testing::rowText(s, 5).substr(0, 20);
        robot.act(p, s);
    });
    runLevelEvaluation(console, state);
    // Each wrong answer takes one off and nothing stops at zero: 17 - 20 = -3.
    EXPECT_EQ(state.pupil.level, -3);
    EXPECT_EQ(seen, "NOUVEAU NIVEAU = -3 ");
}

TEST_F(ActivitiesTest, TrainingLeavesThePupilRecordAlone) {
    // The first answer asks for another round of ten lists and the second ends the training; lower
    // case is accepted.
    robot.continueAnswers = {"oui", "non"};
    runTraining(console, state);
    EXPECT_EQ(robot.trace, std::string(10, 'T') + "C" + std::string(10, 'T') + "C");
    EXPECT_EQ(state.pupil.level, 8);
    EXPECT_EQ(state.pupil.previousLevel, 8);
    EXPECT_EQ(state.pupil.studentName, "ZOE");
}

TEST_F(ActivitiesTest, ListsDrawOnlyUpToTheTeachersCap) {
    // Every word shown comes from entries 1..75.
    std::set<std::string> capped;
    // Trailing blanks are dropped because the words read off the screen have lost theirs.
    for (int i = 1; i <= 75; ++i) capped.insert(testing::trimmedRight(state.bank.entry(i)));
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        if (testing::cueRow(s) != 0) {
            // The cue's row is skipped so that it is not read as a list item.
            for (const testing::ShownItem& item : testing::shownItems(s, testing::cueRow(s)))
                EXPECT_TRUE(capped.count(item.word)) << testing::utf8(item.word);
        }
        robot.act(p, s);
    });
    robot.continueAnswers = {"NON"};
    runTraining(console, state);
}

}  // namespace
}  // namespace orbeline
