// The class notebook's rows as a robot pupil's evaluation and training set
// make them, each cell held against what the pupil saw and typed on the
// screen, the published list times and the results screen's two levels.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "exercises/activities.hpp"
#include "exercises/measures.hpp"
#include "exercises/run_state.hpp"
#include "exercises/search_trial.hpp"
#include "notebook/csv.hpp"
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

// What the pupil saw of one trial: the cue's number and the items' layout.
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

// A row's list time to the tenth, as the README's table of levels gives it.
std::string tenths(const std::string& cell) {
    double value = 0;
    if (!parseDecimal(cell, value)) return "?";
    const long t = std::lround(value * 10);
    return std::to_string(t / 10) + "," + std::to_string(t % 10);
}

// The number after `label` on the screen's row that starts with it.
std::string numberAfter(const TextScreen& s, const std::string& label) {
    for (int row = 1; row <= 25; ++row) {
        const std::string text = testing::rowTrimmed(s, row);
        if (text.rfind(label, 0) != 0) continue;
        const std::string rest = text.substr(label.size());
        const std::size_t first = rest.find_first_not_of(' ');
        return first == std::string::npos ? "" : rest.substr(first);
    }
    return "?";
}

class NotebookRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        console.screen.setWidth(40);
        platform.setIdlePollLimit(20);
        state.bank.load();
        state.bankLimit = 75;
        state.sink = &recorder;
        platform.onIdle([this](testing::ScriptedPlatform& p, const TextScreen& s) {
            if (testing::cueRow(s) != 0) {
                const auto number = testing::findCueNumber(s);
                seen.push_back(Seen{number.value_or(0),
                                    layoutSeen(testing::shownItems(s, testing::cueRow(s)))});
            }
            if (numberAfter(s, "NOUVEAU NIVEAU =") != "?" && results.empty()) {
                results = {numberAfter(s, "ANCIEN  NIVEAU ="), numberAfter(s, "NOUVEAU NIVEAU =")};
                rowsWhileResultsShow = store.rows.size();
            }
            robot.act(p, s);
        });
        platform.onFrame([this](const TextScreen& s) {
            if (numberAfter(s, "NOUVEAU NIVEAU =") != "?" && rowsWhenResultsDrawn < 0)
                rowsWhenResultsDrawn = static_cast<long>(store.rows.size());
        });
    }
    testing::ScriptedPlatform platform;
    Console console{platform};
    testing::ExerciseRobot robot;
    VectorStore store;
    Recorder recorder{"S1", store, pacing::kPollsPerSecond};
    RunState state;
    std::vector<Seen> seen;
    std::vector<std::string> results;  // ANCIEN and NOUVEAU as the screen shows them
    std::size_t rowsWhileResultsShow = 0;
    long rowsWhenResultsDrawn = -1;  // the rows kept as the results' first frame shows
};

// The robot answers once the program has waited 20 polls for it.
constexpr const char* kFoundAfterTwentyPolls = "0,01";

TEST_F(NotebookRowsTest, AnEvaluationsRowsAreWhatThePupilSawTypedAndWasShown) {
    state.pupil = PupilRecord{"ZOE", 5, 3};
    robot.answers = testing::ExerciseRobot::Answers::Wrong;
    runLevelEvaluation(console, state);
    ASSERT_EQ(store.rows.size(), 21u);
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        const Row& row = store.rows[i];
        const std::string where = "trial " + std::to_string(i + 1);
        EXPECT_EQ(row[kSession], "S1") << where;
        EXPECT_EQ(row[kPupil], "ZOE") << where;
        EXPECT_EQ(row[kActivity], "evaluation") << where;
        EXPECT_EQ(row[kTrial], std::to_string(i + 1)) << where;
        EXPECT_EQ(row[kLayout], seen[i].layout) << where;
        EXPECT_EQ(row[kWords], "40") << where;
        EXPECT_EQ(row[kSlot], std::to_string(seen[i].cueNumber)) << where;
        EXPECT_EQ(row[kAnswer], "0") << where;  // the wrong robot types 0
        EXPECT_EQ(row[kRight], "non") << where;
        EXPECT_EQ(row[kFoundSeconds], kFoundAfterTwentyPolls) << where;
        // Every wrong answer takes the level down by one, from 5.
        EXPECT_EQ(row[kLevelBefore], std::to_string(5 - static_cast<int>(i))) << where;
        EXPECT_EQ(row[kLevelAfter], std::to_string(4 - static_cast<int>(i))) << where;
        EXPECT_EQ(row[kDate], "") << where << ": the store stamps the date";
    }
    // The README's table: 29,5 s at level 5, 50 s at 0 and below.
    EXPECT_EQ(tenths(store.rows[0][kListSeconds]), "29,5");
    EXPECT_EQ(store.rows[0][kListSeconds], "29,52");
    EXPECT_EQ(tenths(store.rows[5][kListSeconds]), "50,0");
    EXPECT_EQ(tenths(store.rows[19][kListSeconds]), "50,0");
    // The end row holds the results screen's two levels as it shows them.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results, (std::vector<std::string>{"3", "-15"}));
    const Row& end = store.rows[20];
    EXPECT_EQ(end[kActivity], "bilan");
    EXPECT_EQ(end[kLevelBefore], results[0]);
    EXPECT_EQ(end[kLevelAfter], results[1]);
    for (Column c : {kTrial, kLayout, kWords, kSlot, kAnswer, kRight, kListSeconds, kFoundSeconds})
        EXPECT_EQ(end[c], "") << kColumnNames[c];
}

// The result is final once the screen shows it: the end row is in the
// store while the pupil still reads it, before any key.
TEST_F(NotebookRowsTest, TheEndRowIsKeptBeforeTheResultsScreenShows) {
    state.pupil = PupilRecord{"LOU", 10, 10};
    runLevelEvaluation(console, state);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(rowsWhileResultsShow, 21u);
    // Kept before the pupil sees it: a run ended the moment it shows has it.
    EXPECT_EQ(rowsWhenResultsDrawn, 21);
    EXPECT_EQ(store.rows[20][kLevelAfter], results[1]);
}

TEST_F(NotebookRowsTest, ATrainingSetsRowsFollowItsLayoutsAndLeaveTheLevel) {
    state.pupil = PupilRecord{"LEA", 10, 10};
    robot.continueAnswers = {"OUI", "NON"};
    runTraining(console, state);
    ASSERT_EQ(store.rows.size(), 20u);
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        const Row& row = store.rows[i];
        const std::string where = "trial " + std::to_string(i + 1);
        EXPECT_EQ(row[kActivity], "entrainement") << where;
        EXPECT_EQ(row[kTrial], std::to_string(i % 10 + 1)) << where;
        EXPECT_EQ(row[kLayout], seen[i].layout) << where;
        EXPECT_EQ(row[kWords], "20") << where;
        EXPECT_EQ(row[kSlot], std::to_string(seen[i].cueNumber)) << where;
        EXPECT_EQ(row[kAnswer], row[kSlot]) << where;
        EXPECT_EQ(row[kRight], "oui") << where;
        // The README's table: 11,5 s at level 10.
        EXPECT_EQ(tenths(row[kListSeconds]), "11,5") << where;
        EXPECT_EQ(row[kLevelBefore], "10") << where;
        EXPECT_EQ(row[kLevelAfter], "10") << where;
    }
    // The draws give more than one layout in twenty lists.
    std::set<std::string> layouts;
    for (const Seen& s : seen) layouts.insert(s.layout);
    EXPECT_GE(layouts.size(), 3u);
}

TEST_F(NotebookRowsTest, AListThatRunsOutLeavesTheFoundTimeEmpty) {
    // No space: the robot only types the number once the answer is asked.
    state.pupil = PupilRecord{"NINA", 20, 20};
    robot.continueAnswers = {"NON"};
    platform.setIdlePollLimit(100000);
    platform.onIdle([this](testing::ScriptedPlatform& p, const TextScreen& s) {
        if (testing::rowTrimmed(s, 1) == "TON NUMERO :") {
            p.type("7\r");
            return;
        }
        robot.act(p, s);
    });
    runTraining(console, state);
    ASSERT_EQ(store.rows.size(), 10u);
    for (const Row& row : store.rows) {
        EXPECT_EQ(row[kFoundSeconds], "");
        EXPECT_EQ(row[kAnswer], "7");
        EXPECT_EQ(row[kRight], row[kSlot] == "7" ? "oui" : "non");
        // The README's table: 4,0 s at level 20.
        EXPECT_EQ(tenths(row[kListSeconds]), "4,0");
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

// A pupil with a learning plan, in the window or the page: every row of a
// training set names both measures, and each list's time is its longer
// budget.
TEST_F(NotebookRowsTest, APupilWithAPlanHasItsMeasuresOnEveryRow) {
    recorder.setSpacedLettersDrawn(true);
    state.pupil = PupilRecord{"LEA", 10, 10};
    state.pupil.measures = Measures{ExtraTime::Third, true};
    robot.continueAnswers = {"NON"};
    runTraining(console, state);
    ASSERT_EQ(store.rows.size(), 10u);
    const long longer =
        static_cast<long>(budgetWithExtraTime(computePollBudget(3300, 10), ExtraTime::Third));
    for (const Row& row : store.rows) {
        EXPECT_EQ(row[kMeasures], "temps majoré 1/3 + lettres espacées");
        EXPECT_EQ(row[kListSeconds], secondsText(longer, pacing::kPollsPerSecond));
        // 11,5 s without the measure.
        EXPECT_EQ(tenths(row[kListSeconds]), "15,3");
    }
}

// The cell names the extra time always, the letters only where they were
// drawn apart (not in a terminal); a pupil without a plan has it empty, the
// end of an evaluation as much as a trial.
TEST_F(NotebookRowsTest, TheMeasuresCellNamesWhatApplied) {
    struct Case {
        Measures measures;
        bool drawn;
        const char* text;
    };
    const Case cases[] = {
        {{ExtraTime::None, false}, true, ""},
        {{ExtraTime::None, true}, false, ""},
        {{ExtraTime::None, true}, true, "lettres espacées"},
        {{ExtraTime::Quarter, false}, true, "temps majoré 1/4"},
        {{ExtraTime::Third, true}, false, "temps majoré 1/3"},
        {{ExtraTime::Half, true}, true, "temps majoré 1/2 + lettres espacées"},
    };
    for (const Case& c : cases) {
        store.rows.clear();
        recorder.setSpacedLettersDrawn(c.drawn);
        PupilRecord pupil{"ZOE", 5, 3};
        pupil.measures = c.measures;
        TrialFacts facts;
        facts.trialNumber = 1;
        facts.budgetPolls = 1000;
        recorder.trialEnded(pupil, 75, facts);
        recorder.evaluationEnded(pupil, 75);
        ASSERT_EQ(store.rows.size(), 2u);
        EXPECT_EQ(store.rows[0][kMeasures], c.text) << c.text << " " << c.drawn;
        EXPECT_EQ(store.rows[1][kMeasures], c.text) << c.text << " " << c.drawn;
        EXPECT_EQ(measuresText(c.measures, c.drawn), c.text);
    }
}

// Seconds with a decimal comma, rounded half up: what a spreadsheet in
// French reads as a number.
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

}  // namespace
}  // namespace orbeline::notebook
