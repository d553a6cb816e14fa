// The level evaluation: the two-column list, twenty trials moving the level
// by one each, and the results screen that only a key pressed while it is
// shown dismisses.
#include "exercises/level_evaluation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"
#include "tests/unit/exercises/exercise_test.hpp"

namespace orbeline {
namespace {

class LevelEvaluationTest : public testing::ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        platform.setIdlePollLimit(20);
        robot.attach(platform);
    }
    testing::ExerciseRobot robot;
    WordSource words = testing::distinctWords();
};

SearchList fortyWords() {
    SearchList list(40);
    for (int k = 1; k <= 40; ++k)
        list.slot(k) = std::string{'w', static_cast<char>('a' + k % 26)};
    return list;
}

TEST_F(LevelEvaluationTest, TwoColumnListPlacement) {
    const SearchList list = fortyWords();
    showCue(console, list.slot(7));
    showTwoColumnList(console, list);
    for (int k = 1; k <= 40; ++k) {
        const std::string number = std::to_string(k);
        int row = k + 3;
        int start = 1;  // where the item's first character stands
        std::string item = " " + number + " ." + list.slot(k);
        if (k <= 9) item = " " + item;
        if (k >= 21) {
            row = k - 17;
            start = 20;
        }
        SCOPED_TRACE("item " + number);
        EXPECT_EQ(cellsText(screen, row, start, start + static_cast<int>(item.size()) - 1), item)
            << dumpScreen(screen);
        const int fullStop = k >= 21 ? 24 : 5;
        EXPECT_EQ(cellsText(screen, row, fullStop, fullStop), ".");
    }
    EXPECT_EQ(cellsText(screen, 2, 11, 14), " wh ") << "the cue is not scrolled";
    EXPECT_TRUE(rowBlank(screen, 3));
    EXPECT_TRUE(rowBlank(screen, 24));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(LevelEvaluationTest, LongLeftWordIsCoveredByTheRightColumn) {
    SearchList list = fortyWords();
    list.slot(5) = "malheureusement";
    showTwoColumnList(console, list);
    EXPECT_EQ(rowTrimmed(screen, 8), "  5 .malheureusemen 25 .wz");
}

TEST_F(LevelEvaluationTest, TrialDrawsItsListAndTargetInOrder) {
    for (int i = 0; i < 123; ++i) console.nextRandom();
    ExpectedDraws expected(console.random);
    const std::vector<int> indices = expected.listIndices(40, 1450);
    std::vector<std::string> slotWords;
    for (int index : indices) slotWords.push_back(testing::distinctWord(index));
    const int target = expected.target(slotWords);

    std::string cueSeen;
    std::vector<testing::ShownItem> itemsSeen;
    robot.otherScreen = nullptr;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        if (testing::cueRow(s) == 2 && cueSeen.empty()) {
            cueSeen = testing::cueWord(s, 2);
            itemsSeen = testing::shownItems(s, 2);
            EXPECT_FALSE(s.cursorVisible());
        }
        robot.act(p, s);
    });

    SearchList list(40);
    float level = 5;
    EXPECT_TRUE(runSearchTrial(console, evaluationProfile(), words, list, level));
    EXPECT_EQ(level, 6);
    EXPECT_EQ(cueSeen, slotWords[static_cast<std::size_t>(target - 1)]);
    ASSERT_EQ(itemsSeen.size(), 40u);
    for (const testing::ShownItem& shown : itemsSeen) {
        const std::size_t k = static_cast<std::size_t>(shown.number);
        EXPECT_EQ(shown.word, slotWords[k - 1]) << "item " << k;
        EXPECT_EQ(list.slot(shown.number), slotWords[k - 1]);
    }
    EXPECT_EQ(console.random.draws(), expected.draws()) << "no draw after the target";
    EXPECT_EQ(robot.trace, "T");
    EXPECT_EQ(rowTrimmed(screen, 3), "  JUSTE");
}

TEST_F(LevelEvaluationTest, UnansweredTrialWaitsTheBudgetOfItsLevelAndIsWrong) {
    // Level 10: 34867 polls. The platform calls in after as many idle polls;
    // a letter typed then is the wait's last poll, and is lost. The answer
    // field waits without polling.
    platform.setIdlePollLimit(34866);
    std::vector<std::string> seen;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        seen.push_back(std::to_string(p.polls()) + (testing::cueRow(s) ? " list" : " ") +
                       rowTrimmed(s, 1));
        p.type(testing::cueRow(s) ? "q" : "\r");
    });
    SearchList list(40);
    float level = 10;
    EXPECT_FALSE(runSearchTrial(console, evaluationProfile(), words, list, level));
    EXPECT_EQ(level, 9);
    const std::vector<std::string> expected = {"34867 list", "34867 TON NUMERO :"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rowTrimmed(screen, 22), std::string(26, ' ') + "FAUX");
}

std::vector<std::string> resultsRows(const TextScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 10; ++row) rows.push_back(testing::rowText(screen, row));
    return rows;
}

std::string padded(const std::string& text) {
    return text + std::string(40 - text.size(), ' ');
}

TEST_F(LevelEvaluationTest, TwentyRightAnswersRaiseTheLevelByTwenty) {
    float level = 3;
    runEvaluationTrials(console, words, level);
    EXPECT_EQ(level, 23);
    EXPECT_EQ(robot.trace, std::string(20, 'T'));
}

TEST_F(LevelEvaluationTest, TwentyWrongAnswersLowerItByTwentyBelowZero) {
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    float level = 0;
    runEvaluationTrials(console, words, level);
    EXPECT_EQ(level, -20);
    EXPECT_EQ(robot.trace, std::string(20, 'T'));
}

TEST_F(LevelEvaluationTest, ResultsScreenRows) {
    std::vector<std::string> seen;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        seen = resultsRows(s);
        EXPECT_FALSE(s.cursorVisible());
        EXPECT_EQ(s.cursorRow(), 10);
        EXPECT_EQ(s.cursorColumn(), 1);
        p.type("x");
    });
    showResultsScreen(console, "LUC", 0, -3);
    const std::vector<std::string> expected = {
        padded("NOM:LUC"),
        padded(""),
        padded("ANCIEN  NIVEAU =  0 "),
        padded(""),
        padded("NOUVEAU NIVEAU = -3 "),
        padded(""),
        padded("NOTE TES RESULTATS PUIS"),
        padded(""),
        padded("APPUIE SUR  ENTREE "),
        padded(""),
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(console.keyboard.pending(), 0u);
}

TEST_F(LevelEvaluationTest, ResultsScreenShowsLevelFiveWithItsSignBlank) {
    platform.onIdle([](testing::ScriptedPlatform& p, const TextScreen& s) {
        EXPECT_EQ(rowTrimmed(s, 3), "ANCIEN  NIVEAU =  12");
        EXPECT_EQ(testing::rowText(s, 5).substr(0, 20), "NOUVEAU NIVEAU =  5 ");
        p.type(" ");
    });
    showResultsScreen(console, "A", 12, 5);
}

TEST_F(LevelEvaluationTest, KeyTypedBeforeTheResultsScreenDoesNotDismissIt) {
    platform.type("zz\r");
    int shownAndWaiting = 0;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        ++shownAndWaiting;
        EXPECT_EQ(rowTrimmed(s, 1), "NOM:ANNE");
        p.type("\r");
    });
    showResultsScreen(console, "ANNE", 0, 1);
    EXPECT_EQ(shownAndWaiting, 1);
    EXPECT_EQ(platform.keysNotDelivered(), 0u);
    EXPECT_EQ(console.keyboard.pending(), 0u);
}

TEST_F(LevelEvaluationTest, AnyKeyPressedWhileShownDismissesTheResults) {
    for (const KeyText& key : {KeyText(" "), KeyText("a"), KeyText("\r"), KeyText("\0H", 2)}) {
        platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen&) { p.press(key); });
        showResultsScreen(console, "B", 0, 0);
        EXPECT_EQ(console.keyboard.pending(), 0u) << "the scan code goes with its key";
    }
}

// A key typed during the last verdict's pause used to end the results
// screen's wait at once; now the screen waits for a key of its own.
TEST_F(LevelEvaluationTest, KeyTypedDuringTheLastVerdictLeavesTheResultsOnScreen) {
    robot.typedAfterAnswer = "z";
    float level = 7;
    runEvaluationTrials(console, words, level);
    showResultsScreen(console, "PAUL", 7, level);
    EXPECT_EQ(robot.trace, std::string(20, 'T') + "R");
    EXPECT_EQ(level, 27) << "the keys typed after each answer are lost in the next wait";
}

TEST_F(LevelEvaluationTest, SecondEvaluationGoesOnFromTheLevelReached) {
    float level = 4;
    runEvaluationTrials(console, words, level);
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    runEvaluationTrials(console, words, level);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(robot.trace, std::string(40, 'T'));
}

}  // namespace
}  // namespace orbeline
