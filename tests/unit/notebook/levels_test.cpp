// The level given back to a returning pupil: the new level of the latest
// evaluation end the notebook holds for the folded name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/run_state.hpp"
#include "notebook/csv.hpp"
#include "notebook/levels.hpp"
#include "notebook/recorder.hpp"
#include "stores/level_lookup.hpp"

namespace orbeline::notebook {
namespace {

Row row(const std::string& date, const std::string& session, const std::string& pupil,
        std::string_view activity, const std::string& after, const std::string& offset = "+01:00") {
    Row r;
    r[kDate] = date;
    r[kUtcOffset] = offset;
    r[kSession] = session;
    r[kPupil] = pupil;
    r[kActivity] = std::string(activity);
    r[kLevelBefore] = "10";
    r[kLevelAfter] = after;
    return r;
}

TEST(LastLevels, TheLatestEvaluationEndByDateThenSessionWhateverTheFileOrder) {
    const std::vector<Row> rows = {
        row("2026-12-03 09:00:00", "S3", "LEA", kEndActivity, "14"),
        row("2026-12-01 09:00:00", "S1", "LEA", kEndActivity, "11"),
        // A later trial and a training set give no new level.
        row("2026-12-04 09:00:00", "S4", "LEA", kEvaluationActivity, "19"),
        row("2026-12-04 10:00:00", "S5", "LEA", kTrainingActivity, "20"),
        // The same second, two devices: the later session.
        row("2026-12-02 09:00:00", "B", "TOM", kEndActivity, "9"),
        row("2026-12-02 09:00:00", "A", "TOM", kEndActivity, "8"),
        // Written "Léa" in a spreadsheet, "Zoé-Lou" with a hyphen.
        row("2026-12-05 08:00:00", "S6", "Zoé-Lou", kEndActivity, "7"),
        row("2026-12-02 08:00:00", "S2", "léa", kEndActivity, "12"),
        // An end without a level is no level.
        row("2026-12-09 08:00:00", "S9", "EVA", kEndActivity, ""),
    };
    const LastLevels levels(rows);
    EXPECT_EQ(levels.levelOf("LEA"), "14");
    EXPECT_EQ(levels.levelOf("TOM"), "9");
    EXPECT_EQ(levels.levelOf("ZOELOU"), "7");
    EXPECT_EQ(levels.levelOf("EVA"), "");
    EXPECT_EQ(levels.levelOf("LEAB"), "");
    EXPECT_EQ(levels.levelOf("NOAH"), "");
}

TEST(LastLevels, AnEvaluationThisRunEndsIsTheLatest) {
    LastLevels levels({row("2030-01-01 09:00:00", "S1", "LEA", kEndActivity, "14")});
    Row now = row("", "RUN", "LEA", kEndActivity, "16", "");
    levels.written(now);
    levels.written(row("", "RUN", "LEA", kEvaluationActivity, "17", ""));
    EXPECT_EQ(levels.levelOf("LEA"), "16");
}

// What the recorder writes: the levels learn each evaluation's end, and the
// rows say how the control test's level came.
TEST(LastLevels, TheRecorderTellsThemEachEvaluationsEnd) {
    struct Store : RowStore {
        std::vector<Row> rows;
        void append(Row row) override { rows.push_back(std::move(row)); }
    } store;
    Recorder recorder{"S1", store, 60};
    LastLevels levels({row("2026-12-01 09:00:00", "S0", "LEA", kEndActivity, "14")});
    recorder.tell(&levels);
    PupilRecord pupil{"LEA", 18, 14};
    pupil.levelGiven = LevelGiven::Confirmed;
    recorder.evaluationEnded(pupil, 10);
    EXPECT_EQ(levels.levelOf("LEA"), "18");
    pupil.levelGiven = LevelGiven::Typed;
    recorder.evaluationEnded(pupil, 10);
    pupil.levelGiven = LevelGiven::None;
    recorder.evaluationEnded(pupil, 10);
    ASSERT_EQ(store.rows.size(), 3u);
    EXPECT_EQ(store.rows[0][kLevelGiven], "confirme");
    EXPECT_EQ(store.rows[1][kLevelGiven], "tape");
    EXPECT_EQ(store.rows[2][kLevelGiven], "");
}

TEST(LastLevels, TheSignInsNameIsFoldedAsTheNotebooksNames) {
    NotebookLevels lookup;
    const std::string text =
        fileStart() + csvLine(row("2026-12-01 09:00:00", "S1", "Léa", kEndActivity, "13"));
    lookup.last = LastLevels(readNotebook(text).rows);
    const LevelLookup& asked = lookup;
    EXPECT_EQ(asked.levelOf("LEA"), "13");
    EXPECT_EQ(asked.levelOf("LEAB"), "");
}

}  // namespace
}  // namespace orbeline::notebook
