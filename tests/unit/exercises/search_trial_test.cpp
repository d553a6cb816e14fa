// The search trial's steps: the list and target draws, the cue, the poll
// budget and the wait, the answer screens and the verdicts.
#include "exercises/search_trial.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"
#include "tests/unit/exercises/exercise_test.hpp"

namespace orbeline {
namespace {

class SearchTrialTest : public testing::ExerciseTest {
protected:
    SearchList listOf(const std::vector<std::string>& words) {
        SearchList list(static_cast<int>(words.size()));
        for (int k = 1; k <= list.size(); ++k)
            list.slot(k) = words[static_cast<std::size_t>(k - 1)];
        return list;
    }
};

// ---- the list ---------------------------------------------------------------

TEST_F(SearchTrialTest, ListSlotsAreDrawnInOrderFromEntriesOneToTheLimit) {
    for (int i = 0; i < 7; ++i) console.nextRandom();  // any known state
    ExpectedDraws expected(console.random);
    const std::vector<int> indices = expected.listIndices(40, 690);

    SearchList list(40);
    drawSearchList(console, testing::distinctWords(690), list);
    for (int k = 1; k <= 40; ++k)
        EXPECT_EQ(list.slot(k), testing::distinctWord(indices[static_cast<std::size_t>(k - 1)]))
            << "slot " << k;
    EXPECT_EQ(console.random.draws(), 47u) << "one draw per slot";
}

TEST_F(SearchTrialTest, FirstDrawFromTheStartStateIsEntry1405) {
    std::vector<int> asked;
    const WordSource words{[&](int index) {
                               asked.push_back(index);
                               return std::string("x");
                           },
                           1450};
    SearchList list(1);
    drawSearchList(console, words, list);
    EXPECT_EQ(asked, std::vector<int>{1405});
}

TEST_F(SearchTrialTest, EveryIndexStaysWithinTheLimit) {
    int lowest = 100000;
    int highest = 0;
    const WordSource words{[&](int index) {
                               lowest = std::min(lowest, index);
                               highest = std::max(highest, index);
                               return std::string();
                           },
                           75};
    SearchList list(40);
    for (int i = 0; i < 100; ++i) drawSearchList(console, words, list);
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 75);
}

// ---- the target -------------------------------------------------------------

TEST_F(SearchTrialTest, TargetIsNeverTheFirstOrLastSlot) {
    std::vector<std::string> words;
    for (int k = 1; k <= 20; ++k) words.push_back(testing::distinctWord(k));
    const SearchList list = listOf(words);
    std::vector<int> seen(21, 0);
    for (int i = 0; i < 2000; ++i) ++seen[static_cast<std::size_t>(chooseTarget(console, list))];
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[20], 0);
    for (int t = 2; t <= 19; ++t) EXPECT_GT(seen[static_cast<std::size_t>(t)], 0) << t;
}

TEST_F(SearchTrialTest, TargetFollowsTheDrawsAndSkipsRepeatedWords) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"distinct", {"un", "deux", "trois", "quatre", "cinq", "six"}},
        {"repeat before", {"chat", "chien", "chat", "loup", "ours", "chien"}},
        {"repeat after", {"a", "b", "c", "d", "b", "c"}},
        {"only one candidate", {"a", "b", "b", "c", "a", "x"}},
        {"letter case counts", {"x", "Chat", "chat", "y", "z", "w"}},
        {"trailing blanks count",
         {"x", std::string("délicieux  "_cp), std::string("délicieux"_cp), "y", "z", "w"}},
        {"empty text", {"", "", "a", "", "b", "c"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& words = c.words;
        const SearchList list = listOf(words);
        for (int round = 0; round < 30; ++round) {
            ExpectedDraws expected(console.random);
            const int want = expected.target(words);
            EXPECT_EQ(chooseTarget(console, list), want) << c.name << " round " << round;
            EXPECT_EQ(console.random.draws(), expected.draws())
                << c.name << " one draw per attempt";
        }
    }
}

TEST_F(SearchTrialTest, OnlyCandidateIsAlwaysChosen) {
    const SearchList list = listOf({"a", "b", "b", "c", "a", "x"});
    for (int i = 0; i < 50; ++i) EXPECT_EQ(chooseTarget(console, list), 4);
}

TEST_F(SearchTrialTest, ListWithoutAnyCandidateIsRecognised) {
    struct Case {
        std::vector<std::string> words;
        bool candidate;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "a"}, true},
        {{"a", "a", "a"}, false},
        {{"b", "b", "c", "c"}, false},
        {{"a", "b", "b", "c", "c", "a"}, false},
        {{"a", "b", "b", "c", "C", "a"}, true},
        {{"a", "b", "b", "c", "c ", "c"}, true},
        {{"x", "a", "x"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasTargetCandidate(listOf(c.words)), c.candidate)
            << ::testing::PrintToString(c.words);
}

// A trial of six words in one column, answered on the training's screen.
ActivityProfile sixWordProfile() {
    ActivityProfile profile;
    profile.listSize = 6;
    profile.budgetBase = 3300;
    profile.answerStyle = AnswerStyle::Training;
    profile.showList = [](Console& c, const SearchList& list) {
        for (int k = 1; k <= list.size(); ++k) {
            c.screen.moveCursor(k + 3, 1);
            printListItem(c.screen, k, list.slot(k), false);
        }
    };
    return profile;
}

// Every inner slot repeated: no target can be chosen, so the list is drawn
// again (the choice as such would never end).
TEST_F(SearchTrialTest, ListWithoutACandidateIsDrawnAgain) {
    int asked = 0;
    const WordSource words{[&](int index) {
                               ++asked;
                               return asked <= 6 ? std::string(asked % 2 ? "pareil" : "autre")
                                                 : testing::distinctWord(index);
                           },
                           1450};
    const ActivityProfile profile = sixWordProfile();
    for (int i = 0; i < 5; ++i) console.nextRandom();
    ExpectedDraws expected(console.random);
    expected.listIndices(6, 1450);  // the list without a target
    std::vector<std::string> second;
    for (int index : expected.listIndices(6, 1450)) second.push_back(testing::distinctWord(index));
    expected.target(second);

    testing::ExerciseRobot robot;
    robot.attach(platform);
    platform.setIdlePollLimit(20);
    SearchList list(6);
    float level = 0;
    EXPECT_TRUE(runSearchTrial(console, profile, words, list, level));
    EXPECT_EQ(asked, 12);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(list.slot(k), second[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(console.random.draws(), expected.draws());
    EXPECT_EQ(robot.trace, "T");
}

// A list whose inner slots are all ruled out but for one keeps the single
// draw: only a list without any candidate is drawn again.
TEST_F(SearchTrialTest, ListWithOneCandidateIsKept) {
    int asked = 0;
    const std::vector<std::string> first = {"a", "b", "b", "x", "c", "c"};
    const WordSource words{[&](int) { return first[static_cast<std::size_t>(asked++ % 6)]; }, 1450};
    const ActivityProfile profile = sixWordProfile();
    ExpectedDraws expected(console.random);
    expected.listIndices(6, 1450);
    EXPECT_EQ(expected.target(first), 4);
    SearchList list(6);
    float level = 0;
    platform.type(" 0\r");
    EXPECT_FALSE(runSearchTrial(console, profile, words, list, level));
    EXPECT_EQ(asked, 6) << "no second list";
    EXPECT_EQ(rowTrimmed(screen, 22), std::string(26, ' ') + "FAUX");
    EXPECT_EQ(console.random.draws(), expected.draws());
    showCue(console, "maison");
    EXPECT_EQ(rowTrimmed(screen, 1), "");
    EXPECT_EQ(cellsText(screen, 2, 11, 18), " maison ");
    EXPECT_EQ(screen.cell(2, 10).attribute, 7);
    for (int column = 11; column <= 18; ++column)
        EXPECT_EQ(screen.cell(2, column).attribute, 112) << column;
    EXPECT_EQ(screen.cell(2, 19).attribute, 7);
    EXPECT_EQ(screen.currentAttribute(), 7);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_FALSE(screen.cursorVisible()) << "visibility is left as it was";
    screen.setCursorVisible(1);
    showCue(console, "");
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(cellsText(screen, 2, 11, 12), "  ");
    EXPECT_EQ(screen.cell(2, 12).attribute, 112) << "the empty word shows as two inverse blanks";
    EXPECT_EQ(screen.cell(2, 13).attribute, 7);
}

TEST_F(SearchTrialTest, ListItemHasItsNumberFullStopAndWord) {
    screen.moveCursor(4, 1);
    printListItem(screen, 7, "pomme", true);
    printListItem(screen, 12, "poire", false);
    printListItem(screen, 3, "", false);
    EXPECT_EQ(rowTrimmed(screen, 4), "  7 .pomme");
    EXPECT_EQ(rowTrimmed(screen, 5), " 12 .poire");
    EXPECT_EQ(rowTrimmed(screen, 6), " 3 .");
    EXPECT_EQ(screen.cursorRow(), 7);
}

// ---- the budget and the wait ------------------------------------------------

// The published table shows seven significant digits; the stored values
// are the single-precision numbers behind them, given here bit for bit.
TEST(PollBudget, TableValuesInSinglePrecision) {
    struct Case {
        float level;
        float evaluation;
        const char* evaluationShown;
        float training;
        const char* trainingShown;
    };
    const std::vector<Case> cases = {
        {0, 100000.0f, "100000", 66000.0f, "66000"},
        {-1, 100000.0f, "100000", 66000.0f, "66000"},
        {-20, 100000.0f, "100000", 66000.0f, "66000"},
        {1, 90000.0f, "90000", 59400.0f, "59400"},
        {5, 59049.0f, "59049", 0x1.3078aep+15f, "38972.34"},
        {10, 0x1.1067b2p+15f, "34867.85", 0x1.67931ap+14f, "23012.78"},
        {20, 0x1.7bed58p+13f, "12157.67", 0x1.f580f4p+12f, "8024.06"},
    };
    const auto shown = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
        return std::string(text);
    };
    for (const Case& c : cases) {
        const float evaluation = computePollBudget(5000, c.level);
        const float training = computePollBudget(3300, c.level);
        EXPECT_EQ(evaluation, c.evaluation) << "level " << c.level;
        EXPECT_EQ(training, c.training) << "level " << c.level;
        EXPECT_EQ(shown(evaluation), c.evaluationShown) << "level " << c.level;
        EXPECT_EQ(shown(training), c.trainingShown) << "level " << c.level;
    }
}

TEST(PollBudget, EveryStepIsNarrowedToSinglePrecision) {
    // The same steps kept in extended precision drift away from the stored
    // values; what is stored after each step is what counts.
    for (float base : {5000.0f, 3300.0f}) {
        float b = base;
        for (int level = 1; level <= 30; ++level) {
            b = static_cast<float>(static_cast<long double>(b) - static_cast<long double>(b) / 10);
            EXPECT_EQ(computePollBudget(base, static_cast<float>(level)),
                      static_cast<float>(20 * static_cast<long double>(b)))
                << base << " level " << level;
        }
    }
}

TEST(PollBudget, HighLevelsStillGiveAtLeastOnePoll) {
    EXPECT_NEAR(computePollBudget(5000, 100), 2.66f, 0.005f);
    EXPECT_NEAR(computePollBudget(3300, 100), 1.75f, 0.005f);
    EXPECT_GE(computePollBudget(5000, 102), 1.0f);
    EXPECT_LT(computePollBudget(5000, 103), 2.0f);
    EXPECT_GE(computePollBudget(3300, 98), 2.0f);
    EXPECT_LT(computePollBudget(3300, 99), 2.0f);
}

TEST_F(SearchTrialTest, UnansweredWaitMakesFloorOfTheBudgetPolls) {
    platform.setIdlePollLimit(1000000000);
    struct Case {
        float base;
        float level;
        std::uint64_t polls;
    };
    const std::vector<Case> cases = {
        {5000, 0, 100000}, {3300, 0, 66000}, {3300, -4, 66000}, {5000, 10, 34867},
        {3300, 20, 8024},  {5000, 100, 2},   {3300, 100, 1},    {3300, 150, 1},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = platform.polls();
        waitForSpace(console, computePollBudget(c.base, c.level));
        EXPECT_EQ(platform.polls() - before, c.polls) << c.base << " level " << c.level;
    }
    const std::uint64_t before = platform.polls();
    waitForSpace(console, 0.25f);
    EXPECT_EQ(platform.polls() - before, 1u) << "never fewer than one poll";
}

TEST_F(SearchTrialTest, SpaceTypedAheadEndsTheWaitAtItsFirstPoll) {
    platform.type(" ");
    const std::uint64_t before = platform.polls();
    waitForSpace(console, 100000);
    EXPECT_EQ(platform.polls() - before, 1u);
}

TEST_F(SearchTrialTest, SpaceEndsTheWaitAtThePollThatTakesIt) {
    platform.typeAtPoll(1234, " ");
    waitForSpace(console, 100000);
    EXPECT_EQ(platform.polls(), 1234u);
}

TEST_F(SearchTrialTest, OtherKeysDuringTheWaitAreLost) {
    platform.type("7");
    platform.press(std::string("\0H", 2));
    platform.type("\r");
    platform.typeAtPoll(5, "a");
    platform.typeAtPoll(6, "8");
    waitForSpace(console, 10);
    EXPECT_EQ(platform.polls(), 10u);
    EXPECT_EQ(console.keyboard.pending(), 0u);
}

TEST_F(SearchTrialTest, OnlyTheSpaceAloneEndsTheWait) {
    platform.type("\t");
    platform.press(std::string("\0 ", 2));  // a scan code that is a blank
    platform.typeAtPoll(8, " ");
    waitForSpace(console, 100);
    EXPECT_EQ(platform.polls(), 8u);
}

// ---- the answer -------------------------------------------------------------

struct AnswerCase {
    const char* keys;
    float value;
};

TEST_F(SearchTrialTest, AnswerRules) {
    // The hyphen is the 6 of an AZERTY number row: -3 is 63.
    const std::vector<AnswerCase> cases = {
        {"12\r", 12},
        {"07\r", 7},
        {"\r", 0},
        {"7\r", 7},
        {"1E\r", 0},
        {"2D\r", 0},
        {"3e\r", 0},
        {"4d\r", 0},
        {"3A\r", 3},
        {"5:\r", 5},
        {"-3\r", 63},
        {"x\r", 0},
        {"123\r5\r", 5},
        {"1234\r\r", 0},
        {"999\r88\r", 88},
        {"12\b\b9\r", 9},
        {"123\r456\r78\r", 78},
    };
    for (AnswerStyle style : {AnswerStyle::Evaluation, AnswerStyle::Training}) {
        for (const AnswerCase& c : cases) {
            platform.type(c.keys);
            EXPECT_EQ(readAnswer(console, style), c.value) << ::testing::PrintToString(c.keys);
            EXPECT_EQ(console.keyboard.pending(), 0u) << ::testing::PrintToString(c.keys);
        }
    }
}

TEST_F(SearchTrialTest, LongAnswerDrawsTheAnswerScreenAgainEmpty) {
    // The second answer is typed only once the first has been refused, so
    // the screen can be looked at in between.
    std::vector<std::string> seen;
    platform.type("123\r");
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        seen.push_back(rowTrimmed(s, 1) + "|" + rowTrimmed(s, 2));
        p.type("42\r");
    });
    platform.setIdlePollLimit(10);
    EXPECT_EQ(readAnswer(console, AnswerStyle::Evaluation), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "TON NUMERO :|") << "redrawn empty";
    EXPECT_EQ(rowTrimmed(screen, 1), "TON NUMERO : 42");
}

TEST_F(SearchTrialTest, EvaluationAnswerIsTypedOnRowOneAndHidesTheCursor) {
    bool shownWhileTyping = false;
    int typingColumn = 0;
    platform.setIdlePollLimit(10);
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        shownWhileTyping = s.cursorVisible();
        typingColumn = s.cursorColumn();
        p.type("07\r");
    });
    EXPECT_EQ(readAnswer(console, AnswerStyle::Evaluation), 7);
    EXPECT_TRUE(shownWhileTyping);
    EXPECT_EQ(typingColumn, 14);
    EXPECT_EQ(rowTrimmed(screen, 1), "TON NUMERO : 07");
    EXPECT_TRUE(rowBlank(screen, 2));
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(SearchTrialTest, TrainingAnswerIsTypedOnRowTwo) {
    int typingRow = 0;
    int typingColumn = 0;
    platform.setIdlePollLimit(10);
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        typingRow = s.cursorRow();
        typingColumn = s.cursorColumn();
        p.type("15\r");
    });
    EXPECT_EQ(readAnswer(console, AnswerStyle::Training), 15);
    EXPECT_EQ(typingRow, 2);
    EXPECT_EQ(typingColumn, 1);
    EXPECT_EQ(rowTrimmed(screen, 1), "TON NUMERO :");
    EXPECT_EQ(rowTrimmed(screen, 2), "15");
    EXPECT_FALSE(screen.cursorVisible()) << "the field editor hides it on Enter";
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 3);
}

// ---- the verdict ------------------------------------------------------------

TEST_F(SearchTrialTest, VerdictScreensAndTheirPause) {
    screen.setCursorVisible(1);
    showVerdict(console, true, true);
    EXPECT_EQ(cellsText(screen, 3, 1, 8), "  JUSTE ");
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(platform.tickWaits(), 15u);

    screen.setCursorVisible(1);
    showVerdict(console, false, false);
    EXPECT_TRUE(rowBlank(screen, 3));
    EXPECT_EQ(cellsText(screen, 22, 26, 31), " FAUX ");
    EXPECT_EQ(rowTrimmed(screen, 22), std::string(26, ' ') + "FAUX");
    EXPECT_TRUE(screen.cursorVisible()) << "the evaluation leaves it to its answer screen";
    EXPECT_EQ(platform.tickWaits(), 30u);
}

TEST_F(SearchTrialTest, VerdictLeavesKeysTypedDuringItsPauseInTheQueue) {
    platform.typeAtTime(platform.nowMicros() + 300000, "x");
    showVerdict(console, true, true);
    EXPECT_EQ(console.keyboard.pending(), 1u);
}

}  // namespace
}  // namespace orbeline
