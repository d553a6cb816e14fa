// The training: the four layouts and their edge cases, the layout draw in a
// trial, sets of ten trials, the continue question and the cursor rules.
#include "exercises/training.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"
#include "tests/unit/exercises/exercise_test.hpp"

namespace orbeline {
namespace {

class TrainingTest : public testing::ExerciseTest {
protected:
    void SetUp() override {
        ExerciseTest::SetUp();
        platform.setIdlePollLimit(20);
    }
    // Twenty words of the given lengths ("a", "bb", ...: letters only).
    static SearchList wordsOfLength(int length) {
        SearchList list(20);
        for (int k = 1; k <= 20; ++k)
            list.slot(k) = std::string(static_cast<std::size_t>(length),
                                       static_cast<char>('a' + (k - 1) % 26));
        return list;
    }
    // The generator moved on n values from its start.
    void advance(int n) {
        for (int i = 0; i < n; ++i) console.nextRandom();
    }
    testing::ExerciseRobot robot;
    WordSource words = testing::distinctWords();
};

// ---- the layouts ------------------------------------------------------------

struct PlaceCase {
    Layout layout;
    int k;
    int row;
    int signColumn;  // the number's sign blank
    int fullStop;
    int wordColumn;
};

TEST_F(TrainingTest, LayoutPositions) {
    const std::vector<PlaceCase> cases = {
        {Layout::ColumnLayout, 1, 4, 16, 19, 20},
        {Layout::ColumnLayout, 9, 12, 16, 19, 20},
        {Layout::ColumnLayout, 10, 13, 15, 19, 20},
        {Layout::ColumnLayout, 20, 23, 15, 19, 20},
        {Layout::DiagonalLayout, 1, 3, 4, 7, 8},
        {Layout::DiagonalLayout, 9, 11, 12, 15, 16},
        {Layout::DiagonalLayout, 10, 12, 13, 17, 18},
        {Layout::DiagonalLayout, 20, 22, 23, 27, 28},
        {Layout::MirrorDiagonalLayout, 1, 4, 24, 27, 28},
        {Layout::MirrorDiagonalLayout, 9, 12, 16, 19, 20},
        {Layout::MirrorDiagonalLayout, 10, 13, 15, 19, 20},
        {Layout::MirrorDiagonalLayout, 20, 23, 5, 9, 10},
    };
    const SearchList list = wordsOfLength(3);
    for (Layout layout :
         {Layout::ColumnLayout, Layout::DiagonalLayout, Layout::MirrorDiagonalLayout}) {
        showCue(console, "cue");
        showLayout(console, list, layout);
        EXPECT_EQ(console.random.draws(), 0u) << "only the ragged layout draws";
        for (const PlaceCase& c : cases) {
            if (c.layout != layout) continue;
            SCOPED_TRACE("layout " + std::to_string(static_cast<int>(layout)) + " item " +
                         std::to_string(c.k));
            const std::string number = std::to_string(c.k);
            const int numberEnd = c.signColumn + static_cast<int>(number.size());
            EXPECT_EQ(cellsText(screen, c.row, c.signColumn, numberEnd), " " + number)
                << dumpScreen(screen);
            EXPECT_EQ(cellsText(screen, c.row, numberEnd + 1, c.fullStop), " .");
            EXPECT_EQ(cellsText(screen, c.row, c.wordColumn, c.wordColumn + 2), list.slot(c.k));
            if (layout == Layout::ColumnLayout && c.k <= 9) {
                EXPECT_EQ(cellsText(screen, c.row, 15, 15), " ") << "leading blank";
            }
        }
        // Every item on a row of its own, found where the formula puts it.
        const std::vector<testing::ShownItem> shown = testing::shownItems(screen, 2);
        ASSERT_EQ(shown.size(), 20u) << dumpScreen(screen);
        for (const testing::ShownItem& item : shown) {
            const int k = item.number;
            int row = k + 3;
            int start = 15;
            if (layout == Layout::DiagonalLayout) {
                row = k + 2;
                start = k + 3;
            } else if (layout == Layout::MirrorDiagonalLayout) {
                start = 25 - k;
            }
            const bool blank = layout == Layout::ColumnLayout && k <= 9;
            EXPECT_EQ(item.row, row) << "item " << k;
            EXPECT_EQ(item.column, start + (blank ? 1 : 0)) << "item " << k;
            EXPECT_EQ(item.word, list.slot(k));
        }
        EXPECT_EQ(cellsText(screen, 2, 11, 15), " cue ") << "row 2 keeps the cue";
        EXPECT_EQ(screen.cursorRow(), layout == Layout::DiagonalLayout ? 23 : 24);
    }
}

TEST_F(TrainingTest, RaggedColumnsAreOneDrawPerItem) {
    advance(31);
    ExpectedDraws expected(console.random);
    std::vector<int> columns;
    for (int k = 1; k <= 20; ++k) columns.push_back(1 + expected.wholeBelow(25));

    const SearchList list = wordsOfLength(2);
    showCue(console, "x");
    showLayout(console, list, Layout::RaggedLayout);
    EXPECT_EQ(console.random.draws(), 31u + 20u);
    const std::vector<testing::ShownItem> shown = testing::shownItems(screen, 2);
    ASSERT_EQ(shown.size(), 20u) << dumpScreen(screen);
    for (const testing::ShownItem& item : shown) {
        EXPECT_EQ(item.row, item.number + 3);
        EXPECT_EQ(item.column, columns[static_cast<std::size_t>(item.number - 1)])
            << "item " << item.number;
        EXPECT_EQ(item.word, list.slot(item.number));
    }
}

TEST_F(TrainingTest, ColumnLayoutNeverReachesTheEdge) {
    const SearchList list = wordsOfLength(15);
    showLayout(console, list, Layout::ColumnLayout);
    for (int k = 1; k <= 20; ++k) {
        EXPECT_EQ(cellsText(screen, k + 3, 20, 34), list.slot(k));
        EXPECT_EQ(cellsText(screen, k + 3, 35, 40), "      ");
    }
}

struct EdgeCase {
    const char* name;
    Layout layout;
    int k;
    int length;
    int wordRow;     // where the word's first letter lands
    int wordColumn;  //
    int cursorRowAfterList;
};

TEST_F(TrainingTest, WordsReachingTheRightEdge) {
    const std::vector<EdgeCase> cases = {
        {"diagonal 20, 12 letters", Layout::DiagonalLayout, 20, 12, 22, 28, 23},
        {"diagonal 20, 13 letters end in 40", Layout::DiagonalLayout, 20, 13, 22, 28, 24},
        {"diagonal 20, 14 letters move down", Layout::DiagonalLayout, 20, 14, 23, 1, 24},
        {"diagonal 19, 14 letters end in 40", Layout::DiagonalLayout, 19, 14, 21, 27, 23},
        {"diagonal 18, 15 letters end in 40", Layout::DiagonalLayout, 18, 15, 20, 26, 23},
        {"mirror 1, 12 letters", Layout::MirrorDiagonalLayout, 1, 12, 4, 28, 24},
        {"mirror 1, 13 letters end in 40", Layout::MirrorDiagonalLayout, 1, 13, 4, 28, 24},
        {"mirror 1, 14 letters move down", Layout::MirrorDiagonalLayout, 1, 14, 5, 1, 24},
        {"mirror 2, 14 letters end in 40", Layout::MirrorDiagonalLayout, 2, 14, 5, 27, 24},
        {"mirror 3, 15 letters end in 40", Layout::MirrorDiagonalLayout, 3, 15, 6, 26, 24},
    };
    for (const EdgeCase& c : cases) {
        SearchList list = wordsOfLength(1);
        list.slot(c.k) = std::string(static_cast<std::size_t>(c.length), 'z');
        showCue(console, "cue");
        showLayout(console, list, c.layout);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cellsText(screen, c.wordRow, c.wordColumn, c.wordColumn + c.length - 1),
                  list.slot(c.k))
            << dumpScreen(screen);
        EXPECT_EQ(screen.cursorRow(), c.cursorRowAfterList) << dumpScreen(screen);
        EXPECT_EQ(cellsText(screen, 2, 11, 15), " cue ") << "no scroll";
    }
}

// The first generator offset, from the current state, whose draws put item
// `k` of the ragged layout at a column accepted by `wanted`.
int offsetForRaggedColumn(const RandomGenerator& from, int k, bool (*wanted)(int)) {
    for (int n = 0;; ++n) {
        ExpectedDraws expected(from);
        for (int i = 0; i < n + k - 1; ++i) expected.wholeBelow(25);
        if (wanted(1 + expected.wholeBelow(25))) return n;
    }
}

TEST_F(TrainingTest, RaggedWordAtColumn25EndsInColumn40) {
    // An item from 1 to 9 with 12 letters, from 10 to 20 with 11.
    for (int k : {5, 14}) {
        const int n = offsetForRaggedColumn(console.random, k, [](int c) { return c == 25; });
        advance(n);
        SearchList list = wordsOfLength(1);
        list.slot(k) = std::string(k <= 9 ? 12 : 11, 'z');
        showCue(console, "cue");
        showLayout(console, list, Layout::RaggedLayout);
        const int wordColumn = k <= 9 ? 29 : 30;
        EXPECT_EQ(cellsText(screen, k + 3, wordColumn, 40), list.slot(k)) << dumpScreen(screen);
    }
}

TEST_F(TrainingTest, RaggedItemTwentyReachingTheEdgeScrollsOnce) {
    struct Case {
        const char* name;
        bool (*column)(int);
        int wordRow;  // after the scroll
        int wordColumn;
    };
    const std::vector<Case> cases = {
        {"ends in column 40", [](int c) { return c == 21; }, 22, 26},
        {"moves to the next row", [](int c) { return c >= 22; }, 23, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advance(offsetForRaggedColumn(console.random, 20, c.column));
        ExpectedDraws expected(console.random);
        std::vector<int> columns;
        for (int k = 1; k <= 20; ++k) columns.push_back(1 + expected.wholeBelow(25));

        SearchList list = wordsOfLength(2);
        list.slot(20) = "malheureusement";
        showCue(console, "cue");
        showLayout(console, list, Layout::RaggedLayout);
        EXPECT_EQ(cellsText(screen, 1, 11, 15), " cue ") << "the cue went up to row 1";
        EXPECT_TRUE(rowBlank(screen, 2));
        const std::vector<testing::ShownItem> shown = testing::shownItems(screen, 1);
        ASSERT_EQ(shown.size(), 20u) << dumpScreen(screen);
        for (const testing::ShownItem& item : shown) {
            EXPECT_EQ(item.row, item.number + 2) << "item " << item.number;
            EXPECT_EQ(item.column, columns[static_cast<std::size_t>(item.number - 1)]);
        }
        EXPECT_EQ(cellsText(screen, c.wordRow, c.wordColumn, c.wordColumn + 14), "malheureusement")
            << dumpScreen(screen);
        EXPECT_TRUE(rowBlank(screen, 24));
        EXPECT_EQ(screen.cursorRow(), 24);
    }
}

TEST_F(TrainingTest, LayoutsComeAboutEquallyOften) {
    std::vector<int> count(5, 0);
    for (int i = 0; i < 8000; ++i) ++count[static_cast<std::size_t>(drawLayoutChoice(console))];
    for (int layout = 1; layout <= 4; ++layout) {
        EXPECT_GT(count[static_cast<std::size_t>(layout)], 1800) << layout;
        EXPECT_LT(count[static_cast<std::size_t>(layout)], 2200) << layout;
    }
}

// ---- a trial ----------------------------------------------------------------

TEST_F(TrainingTest, TrialDrawsListTargetThenLayoutThenRaggedColumns) {
    for (int layout = 1; layout <= 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        // The first state from here whose trial draws this layout.
        std::vector<std::string> slotWords;
        int target = 0;
        std::vector<int> columns;
        std::uint64_t draws = 0;
        for (int n = 0;; ++n) {
            ExpectedDraws expected(console.random);
            for (int i = 0; i < n; ++i) expected.wholeBelow(2);
            slotWords.clear();
            for (int index : expected.listIndices(20, 1450))
                slotWords.push_back(testing::distinctWord(index));
            target = expected.target(slotWords);
            if (1 + expected.wholeBelow(4) != layout) continue;
            columns.clear();
            for (int k = 1; layout == 4 && k <= 20; ++k)
                columns.push_back(1 + expected.wholeBelow(25));
            advance(n);
            draws = expected.draws();
            break;
        }

        std::string cueSeen;
        std::vector<testing::ShownItem> itemsSeen;
        platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
            if (cueSeen.empty()) {
                cueSeen = testing::cueWord(s, 2);
                itemsSeen = testing::shownItems(s, 2);
            }
            robot.act(p, s);
        });
        int setTrialCount = 0;
        SearchList list(20);
        float level = 2;
        EXPECT_TRUE(runSearchTrial(console, trainingProfile(setTrialCount), words, list, level));
        EXPECT_EQ(setTrialCount, 1);
        EXPECT_EQ(level, 2);
        EXPECT_EQ(console.random.draws(), draws);
        EXPECT_EQ(cueSeen, slotWords[static_cast<std::size_t>(target - 1)]);
        ASSERT_EQ(itemsSeen.size(), 20u);
        for (const testing::ShownItem& item : itemsSeen) {
            const int k = item.number;
            EXPECT_EQ(item.word, slotWords[static_cast<std::size_t>(k - 1)]);
            const int row = layout == 2 ? k + 2 : k + 3;
            int start = 0;
            switch (layout) {
                case 1:
                    start = k <= 9 ? 16 : 15;
                    break;
                case 2:
                    start = k + 3;
                    break;
                case 3:
                    start = 25 - k;
                    break;
                default:
                    start = columns[static_cast<std::size_t>(k - 1)];
                    break;
            }
            EXPECT_EQ(item.row, row) << "item " << k;
            EXPECT_EQ(item.column, start) << "item " << k;
        }
        EXPECT_EQ(rowTrimmed(screen, 3), "  JUSTE");
        EXPECT_FALSE(screen.cursorVisible());
        cueSeen.clear();
        robot.trace.clear();
    }
}

TEST_F(TrainingTest, UnansweredTrialWaitsTheTrainingBudget) {
    // Level 20: 8024 polls; a letter typed when the platform calls in is the
    // wait's last poll and is lost. The answer field waits without polling.
    platform.setIdlePollLimit(8023);
    std::vector<std::string> seen;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        seen.push_back(std::to_string(p.polls()) + (testing::cueRow(s) ? " list" : " answer"));
        p.type(testing::cueRow(s) ? "7" : "\r");
    });
    int setTrialCount = 0;
    SearchList list(20);
    float level = 20;
    EXPECT_FALSE(runSearchTrial(console, trainingProfile(setTrialCount), words, list, level));
    const std::vector<std::string> expected = {"8024 list", "8024 answer"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rowTrimmed(screen, 22), std::string(26, ' ') + "FAUX");
    EXPECT_FALSE(screen.cursorVisible());
}

// ---- sets and the continue question -----------------------------------------

TEST_F(TrainingTest, TenTrialsBeforeEachQuestionAlsoAfterOui) {
    robot.attach(platform);
    robot.continueAnswers = {"OUI", "oui", "NON"};
    float level = 6;
    runTrainingSets(console, words, level);
    const std::string set(10, 'T');
    EXPECT_EQ(robot.trace, set + "C" + set + "C" + set + "C");
    EXPECT_EQ(level, 6);
}

TEST_F(TrainingTest, WrongAnswersLeaveTheLevelAlone) {
    robot.attach(platform);
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    robot.continueAnswers = {"non"};
    float level = -2;
    runTrainingSets(console, words, level);
    EXPECT_EQ(robot.trace, std::string(10, 'T') + "C");
    EXPECT_EQ(level, -2);
}

TEST_F(TrainingTest, CursorIsShownOnlyInTheFirstTrialOfASetStartedByOui) {
    robot.attach(platform);
    robot.continueAnswers = {"OUI", "NON"};
    float level = 0;
    runTrainingSets(console, words, level);
    std::vector<bool> expected(20, false);
    expected[10] = true;
    EXPECT_EQ(robot.cursorShownAtList, expected);
    EXPECT_TRUE(screen.cursorVisible()) << "visible after NON, for the next menu";
}

TEST_F(TrainingTest, KeysTypedDuringTheTenthVerdictAreTypingForTheQuestion) {
    robot.attach(platform);
    robot.typedAfterAnswer = "n";
    robot.continueAnswers = {"on"};
    float level = 3;
    runTrainingSets(console, words, level);
    EXPECT_EQ(robot.trace, std::string(10, 'T') + "C");
}

TEST_F(TrainingTest, EnterTypedDuringTheTenthVerdictAsksAgain) {
    robot.attach(platform);
    robot.typedAfterAnswer = "\r";
    robot.continueAnswers = {"NON"};
    float level = 3;
    runTrainingSets(console, words, level);
    EXPECT_EQ(robot.trace, std::string(10, 'T') + "C");
    EXPECT_EQ(platform.keysNotDelivered(), 0u);
}

TEST_F(TrainingTest, ContinueScreenLayout) {
    bool checked = false;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        EXPECT_EQ(rowTrimmed(s, 5), " ON CONTINUE L'ENTRAINEMENT");
        EXPECT_EQ(rowTrimmed(s, 9), "         OUI");
        EXPECT_EQ(rowTrimmed(s, 11), "         NON");
        EXPECT_EQ(rowTrimmed(s, 15), std::string(15, ' ') + "?");
        EXPECT_EQ(cellsText(s, 15, 16, 17), "? ");
        for (int row : {1, 2, 3, 4, 6, 7, 8, 10, 12, 13, 14, 16, 25}) EXPECT_TRUE(rowBlank(s, row));
        EXPECT_TRUE(s.cursorVisible());
        EXPECT_EQ(s.cursorRow(), 15);
        EXPECT_EQ(s.cursorColumn(), 18);
        checked = true;
        p.type("NON\r");
    });
    EXPECT_FALSE(showContinueScreen(console));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(rowBlank(screen, 15)) << "cleared after the answer";
    EXPECT_TRUE(screen.cursorVisible());
}

struct ContinueCase {
    std::vector<std::string> lines;  // one per question drawn, Enter added
    bool again;
};

TEST_F(TrainingTest, ContinueAnswers) {
    const std::vector<ContinueCase> cases = {
        {{"OUI"}, true},
        {{"oui"}, true},
        {{"NON"}, false},
        {{"non"}, false},
        {{"  oui"}, true},
        {{"oui,encore"}, true},
        {{"NON,oui"}, false},
        {{"\"non\""}, false},
        {{"\"OUI"}, true},
        {{"Oui", "NON"}, false},
        {{"nON", "oui"}, true},
        {{"o", "n", "OUI"}, true},
        {{"", "non"}, false},
        {{"oui ", "NON"}, false},
        {{"O U I", "NON"}, false},
        {{"OUI.", "oui"}, true},
        {{"1", "2", "3", "NON"}, false},
    };
    for (const ContinueCase& c : cases) {
        std::size_t asked = 0;
        platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
            ASSERT_EQ(rowTrimmed(s, 5), " ON CONTINUE L'ENTRAINEMENT");
            if (asked < c.lines.size()) p.type(c.lines[asked] + "\r");
            ++asked;
        });
        const std::string name = ::testing::PrintToString(c.lines);
        EXPECT_EQ(showContinueScreen(console), c.again) << name;
        EXPECT_EQ(asked, c.lines.size()) << name << ": questions drawn";
    }
}

}  // namespace
}  // namespace orbeline
