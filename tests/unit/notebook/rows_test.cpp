// The class notebook's rows as a robot pupil's evaluation and training set
// make them: one row per trial, one at the end of the evaluation, each cell
// checked against what the pupil saw on the screen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "exercises/activities.hpp"
#include "exercises/run_state.hpp"
#include "exercises/search_trial.hpp"
#include "notebook/recorder.hpp"
#include "notebook/row.hpp"
#include "platform/pacing.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"

namespace orbeline::notebook {
namespace {

// Runs evaluations and training sets on a scripted screen and compares the rows they leave with
// what was visible at the time. The fixture's idle callback first notes the cue number and layout
// in seen, then lets the robot answer; the exercises report to the recorder through state.sink,
// and the recorder appends each row to the in-memory store. Entry k of seen thus belongs to trial
// row k. The cell formats are checked by plain calls, without a run.
struct VectorStore : RowStore {
    std::vector<Row> rows;
    void append(Row row) override { rows.push_back(std::move(row)); }
};

TEST(NotebookCells, SecondsFromPollsWithADecimalComma) {
    struct Case {
        long polls;
        const char* text;
    };
    // Polls divided by 2000 give seconds, rounded to the nearest hundredth with a half going up: 9
    // polls are 0,0045 s and give 0,00, while 10 are 0,005 s and give 0,01. 1999 polls, 0,9995 s,
    // must carry into the whole seconds.
    const Case cases[] = {
        {59049, "29,52"},  // a CP pupil's first evaluation list
        {100000, "50,00"}, {66000, "33,00"}, {1, "0,00"},    {9, "0,00"},    {10, "0,01"},
        {21, "0,01"},      {30, "0,02"},     {1999, "1,00"}, {2000, "1,00"},
    };
    for (const Case& c : cases) EXPECT_EQ(secondsText(c.polls, 2000), c.text) << c.polls;
}

TEST(NotebookCells, ClassesLayoutsAndLevels) {
    EXPECT_EQ(classOfLimit(75), "CP");
    EXPECT_EQ(classOfLimit(324), "CE1");
    EXPECT_EQ(classOfLimit(690), "CE2");
    EXPECT_EQ(classOfLimit(1290), "CM1");
    EXPECT_EQ(classOfLimit(1450), "CM2");
    // A limit that belongs to no class gives an empty cell, not the nearest class.
    EXPECT_EQ(classOfLimit(12), "");
    EXPECT_EQ(layoutName(0), "deux colonnes");
    EXPECT_EQ(layoutName(1), "colonne");
    EXPECT_EQ(layoutName(2), "diagonale vers la droite");
    EXPECT_EQ(layoutName(3), "diagonale vers la gauche");
    EXPECT_EQ(layoutName(4), "escalier");
    EXPECT_EQ(levelText(0), "0");
    EXPECT_EQ(levelText(28), "28");
    EXPECT_EQ(levelText(-3), "-3");
}

// What the pupil saw of one trial: the cue's number, what it typed, and the
// layout of the items.
struct Seen {
    int cueNumber = 0;
    std::string layout;
};

// Works the layout out from positions alone, so that the recorder's name for it is checked against
// the screen. The size tests come first: they settle the two columns, and they keep items[0] from
// being read when no item was found.
std::string layoutSeen(const std::vector<testing::ShownItem>& items) {
    if (items.size() == 40) return "deux colonnes";
    if (items.size() != 20) return "?";
    if (items[0].row == 3) return "diagonale vers la droite";
    bool mirror = true, column = true;
    for (std::size_t k = 1; k < items.size(); ++k) {
        if (items[k].column != items[k - 1].column - 1) mirror = false;
        // From the tenth item on (k = 9) the number has two digits and starts one column further
        // left, which keeps the full stops of a column aligned.
        if (items[k].column != items[0].column - (k >= 9 ? 1 : 0)) column = false;
    }
    if (mirror) return "diagonale vers la gauche";
    if (column) return "colonne";
    return "escalier";
}

class NotebookRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        console.screen.setWidth(40);
        platform.setIdlePollLimit(20);
        state.bank.load();
        // 75 is the CP limit, hence the CP in the class cells expected below.
        state.bankLimit = 75;
        state.sink = &recorder;
        platform.onIdle([this](testing::ScriptedPlatform& p, const TextScreen& s) {
            // The note is taken before the robot acts, while the list is still up. A cue whose
            // number is not found is kept as 0, and so shows up as a mismatch with the row.
            if (testing::cueRow(s) != 0) {
                const auto number = testing::findCueNumber(s);
                seen.push_back(Seen{number.value_or(0),
                                    layoutSeen(testing::shownItems(s, testing::cueRow(s)))});
            }
            robot.act(p, s);
        });
    }
    // The order of these members matters: the console is built on the platform and the recorder on
    // the store, and state.sink points at the recorder, so each is declared before what refers to
    // it.
    testing::ScriptedPlatform platform;
    Console console{platform};
    testing::ExerciseRobot robot;
    VectorStore store;
    Recorder recorder{"S1", store, pacing::kPollsPerSecond};
    RunState state;
    std::vector<Seen> seen;
};

// The robot answers once the program has waited 20 polls for it: the space
// is the 21st poll of the list's wait.
constexpr const char* kFoundAfterTwentyPolls = "0,01";

TEST_F(NotebookRowsTest, EvaluationGivesTwentyTrialRowsAndTheResultsRow) {
    // The 5 is the level of the first trial; the 3 is the old level, which appears in the results
    // row only.
    state.pupil = PupilRecord{"ZOE", 5, 3};
    runLevelEvaluation(console, state);
    ASSERT_EQ(store.rows.size(), 21u);
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const Row& row = store.rows[static_cast<std::size_t>(i)];
        // Each right answer adds one level: trial 1 goes from 5 to 6, trial 20 from 24 to 25.
        const int level = 5 + i;
        // The budget is cut to whole polls before it becomes text. Level 5 gives 59049 polls, the
        // 29,52 checked after the loop.
        const long polls = static_cast<long>(computePollBudget(5000, static_cast<float>(level)));
        const std::string number = std::to_string(seen[static_cast<std::size_t>(i)].cueNumber);
        // The number stands twice, as the one to find and as the answer, because the robot answers
        // right here.
        const Row expected{{"", "S1", "ZOE", "CP", "evaluation", std::to_string(i + 1),
                            "deux colonnes", "40", number, number, "oui", secondsText(polls, 2000),
                            kFoundAfterTwentyPolls, std::to_string(level),
                            std::to_string(level + 1)}};
        EXPECT_EQ(row, expected) << "trial " << i + 1;
    }
    EXPECT_EQ(store.rows[0][kListSeconds], "29,52");
    // The results row leaves the cells of a single trial empty. Its levels run from the old level
    // 3 to 5 + 20 = 25, not from the 5 the trials began at.
    const Row end{{"", "S1", "ZOE", "CP", "bilan", "", "", "", "", "", "", "", "", "3", "25"}};
    EXPECT_EQ(store.rows[20], end);
}

TEST_F(NotebookRowsTest, WrongAnswersAndALevelBelowZero) {
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    state.pupil = PupilRecord{"MAX", 2, 0};
    runLevelEvaluation(console, state);
    ASSERT_EQ(store.rows.size(), 21u);
    for (int i = 0; i < 20; ++i) {
        const Row& row = store.rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row[kAnswer], "0");
        EXPECT_EQ(row[kRight], "non");
        // The level does not stop at zero: the third trial goes from 0 to -1, the last from -17 to
        // -18.
        EXPECT_EQ(row[kLevelBefore], std::to_string(2 - i));
        EXPECT_EQ(row[kLevelAfter], std::to_string(1 - i));
    }
    EXPECT_EQ(store.rows[20][kLevelBefore], "0");
    EXPECT_EQ(store.rows[20][kLevelAfter], "-18");
}

TEST_F(NotebookRowsTest, TrainingSetGivesTenRowsWithTheirLayouts) {
    state.pupil = PupilRecord{"LEA", 10, 10};
    // One answer after each set of ten: the first asks for another set, the second ends the
    // training, hence twenty rows.
    robot.continueAnswers = {"OUI", "NON"};
    runTraining(console, state);
    ASSERT_EQ(store.rows.size(), 20u);
    ASSERT_EQ(seen.size(), 20u);
    const long polls = static_cast<long>(computePollBudget(3300, 10));
    EXPECT_EQ(secondsText(polls, 2000), "11,51");
    for (std::size_t i = 0; i < 20; ++i) {
        const std::string number = std::to_string(seen[i].cueNumber);
        // Trial numbers restart with each set, so i = 10 is trial 1 again. Both level cells stay
        // at 10, as training does not move the level, and one list time therefore fits all twenty
        // rows.
        const Row expected{{"", "S1", "LEA", "CP", "entrainement", std::to_string(i % 10 + 1),
                            seen[i].layout, "20", number, number, "oui", "11,51",
                            kFoundAfterTwentyPolls, "10", "10"}};
        EXPECT_EQ(store.rows[i], expected) << "trial " << i + 1;
    }
    // The draws give more than one layout in twenty lists.
    std::set<std::string> layouts;
    for (const Seen& s : seen) layouts.insert(s.layout);
    // Keeps the loop above from passing on a single layout drawn over and over.
    EXPECT_GE(layouts.size(), 3u);
}

TEST_F(NotebookRowsTest, AListThatRunsOutLeavesTheFoundTimeEmpty) {
    // No space: the robot only types the number once the answer is asked.
    state.pupil = PupilRecord{"NINA", 99, 99};
    robot.continueAnswers = {"NON"};
    // At level 99 a list lasts about one poll, so it is gone long before 100000 polls have passed
    // and the robot is not called while it is up.
    platform.setIdlePollLimit(100000);
    platform.onIdle([this](testing::ScriptedPlatform& p, const TextScreen& s) {
        // The bare prompt means that nothing has been typed after it yet.
        if (testing::rowTrimmed(s, 1) == "TON NUMERO :") {
            p.type("7\r");
            return;
        }
        robot.act(p, s);
    });
    runTraining(console, state);
    ASSERT_EQ(store.rows.size(), 10u);
    const long polls = static_cast<long>(computePollBudget(3300, 99));
    for (const Row& row : store.rows) {
        EXPECT_EQ(row[kFoundSeconds], "");
        EXPECT_EQ(row[kAnswer], "7");
        // 66000 x 0.9^99 is about 1.9 polls, cut to 1, which reads 0,00. The expected time never
        // goes below one poll.
        EXPECT_EQ(row[kListSeconds], secondsText(std::max(1L, polls), 2000));
    }
}

TEST_F(NotebookRowsTest, NamesInCp437AreWrittenInUtf8) {
    PupilRecord pupil{
        "\x80"
        "LO\xE1",
        5, 0};  // Ç, ß in CP437
    // Called directly, without a run, so the class comes from the 1450 passed here and not from
    // the 75 in state.
    recorder.evaluationEnded(pupil, 1450);
    ASSERT_EQ(store.rows.size(), 1u);
    EXPECT_EQ(store.rows[0][kPupil], "ÇLOß");
    EXPECT_EQ(store.rows[0][kClassMax], "CM2");
}

}  // namespace
}  // namespace orbeline::notebook
