// The union of several notebooks: each row once, whatever the order of the
// files and however often one is given; what a notebook lacks, in order.
#include "notebook/merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notebook/csv.hpp"

namespace orbeline::notebook {
namespace {

// A row from its date, session, pupil and trial; the other cells as a trial
// of the evaluation writes them.
Row row(std::string date, std::string session, std::string pupil, std::string trial) {
    Row r;
    r[kDate] = std::move(date);
    r[kSession] = std::move(session);
    r[kPupil] = std::move(pupil);
    r[kClassMax] = "CE1";
    r[kActivity] = "evaluation";
    r[kTrial] = std::move(trial);
    r[kLayout] = "deux colonnes";
    r[kWords] = "40";
    r[kSlot] = "12";
    r[kAnswer] = "12";
    r[kRight] = "oui";
    r[kListSeconds] = "17,43";
    r[kFoundSeconds] = "3,41";
    r[kLevelBefore] = "10";
    r[kLevelAfter] = "11";
    return r;
}

// Two devices of one class, and a row of each written again by a spreadsheet
// that changed one cell (no longer the same row).
const Row a1 = row("2026-12-24T09:15:02+01:00", "20261224-091500-100", "LEA", "1");
const Row a2 = row("2026-12-24T09:15:09+01:00", "20261224-091500-100", "LEA", "2");
const Row a10 = row("2026-12-24T09:15:09+01:00", "20261224-091500-100", "LEA", "10");
const Row b1 = row("2026-12-24 09:15:05", "20261224-091500-K3F9QA", "TOM", "1");
const Row b2 = row("2026-12-24 09:15:07", "20261224-091500-K3F9QA", "TOM", "2");
const Row c1 = row("2026-12-23T14:00:00+01:00", "20261223-140000-page", "ZOE", "1");
Row a1Changed() {
    Row r = a1;
    r[kFoundSeconds] = "3,42";
    return r;
}

struct Case {
    const char* name;
    std::vector<Row> existing;
    std::vector<std::vector<Row>> inputs;
    std::vector<Row> added;  // in the order they are appended
    std::vector<InputCount> counts;
};

TEST(NotebookMerge, AppendsExactlyTheRowsTheNotebookLacksInOrder) {
    const std::vector<Case> cases = {
        {"one file into an empty notebook, shuffled", {}, {{a2, c1, a1}}, {c1, a1, a2}, {{3, 0}}},
        {"the notebook already holds everything", {a1, a2}, {{a2, a1}}, {}, {{2, 2}}},
        {"two devices, one row known", {a1}, {{a1, a2}, {b2, b1}}, {b1, b2, a2}, {{2, 1}, {2, 0}}},
        {"the same file twice", {}, {{a1, b1}, {a1, b1}}, {a1, b1}, {{2, 0}, {2, 2}}},
        {"a row given twice by one file", {}, {{b1, b1, b1}}, {b1}, {{3, 2}}},
        {"one cell differs: another row", {a1}, {{a1Changed()}}, {a1Changed()}, {{1, 0}}},
        {"trials ordered as numbers, not text", {}, {{a10, a2}}, {a2, a10}, {{2, 0}}},
        {"no input", {a1}, {}, {}, {}},
        {"an empty input", {a1}, {{}}, {}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Merge merge = rowsToAppend(c.existing, c.inputs);
        EXPECT_EQ(merge.added, c.added);
        ASSERT_EQ(merge.counts.size(), c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            EXPECT_EQ(merge.counts[i].given, c.counts[i].given) << "input " << i;
            EXPECT_EQ(merge.counts[i].alreadyThere, c.counts[i].alreadyThere) << "input " << i;
        }
    }
}

TEST(NotebookMerge, DatesOfBothFormsInterleaveByTheirTime) {
    // A device writing the date with a 'T' and an offset, another with a
    // blank: one class, one clock.
    EXPECT_EQ(unionOf({{a2, a1}, {b2, b1}}), (std::vector<Row>{a1, b1, b2, a2}));
}

// The files a teacher might bring: every order, any repetition, the same
// union; merging again adds nothing.
TEST(NotebookMerge, AnyOrderAndAnyRepetitionGiveTheSameUnion) {
    const std::vector<std::vector<Row>> files = {{a1, a2, c1}, {b1, b2, a1}, {c1}, {a10, b2}};
    const std::vector<Row> expected = {c1, a1, b1, b2, a2, a10};
    std::vector<std::size_t> order = {0, 1, 2, 3};
    int permutations = 0;
    do {
        std::vector<std::vector<Row>> inputs;
        for (std::size_t i : order) inputs.push_back(files[i]);
        EXPECT_EQ(unionOf(inputs), expected);
        inputs.push_back(files[order[0]]);
        inputs.insert(inputs.begin(), files[order[3]]);
        EXPECT_EQ(unionOf(inputs), expected);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 24);

    // In two steps: what the first merge left out, the second adds; a third
    // adds nothing.
    std::vector<Row> notebook = rowsToAppend({}, {files[2], files[0]}).added;
    const Merge second = rowsToAppend(notebook, files);
    notebook.insert(notebook.end(), second.added.begin(), second.added.end());
    std::vector<Row> sorted = notebook;
    std::sort(sorted.begin(), sorted.end(), rowBefore);
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(rowsToAppend(notebook, files).added.empty());
}

// Rows read back from the file are the rows merged: the reader and the merge
// agree on what a row is.
TEST(NotebookMerge, RowsReadFromTwoFilesCountOnce) {
    const std::string one = fileStart() + csvLine(a1) + csvLine(a2);
    const std::string two = fileStart() + csvLine(a2) + csvLine(b1);
    const Merge merge = rowsToAppend(readNotebook(one).rows, {readNotebook(two).rows});
    // As the reader holds it in memory (the date with its 'T', the offset apart).
    EXPECT_EQ(merge.added, readNotebook(fileStart() + csvLine(b1)).rows);
    ASSERT_EQ(merge.counts.size(), 1u);
    EXPECT_EQ(merge.counts[0].added(), 1u);
}

TEST(NotebookMerge, EachFileSaysWhatItGave) {
    struct Case {
        InputCount count;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{120, 20}, "« A.csv » : 120 lignes, 100 ajoutées, 20 déjà dans le carnet"},
        {{1, 0}, "« A.csv » : 1 ligne, 1 ajoutée, 0 déjà dans le carnet"},
        {{2, 2}, "« A.csv » : 2 lignes, 0 ajoutée, 2 déjà dans le carnet"},
        {{0, 0}, "« A.csv » : aucune ligne"},
    };
    for (const Case& c : cases) EXPECT_EQ(countLine("A.csv", c.count), c.line);
}

}  // namespace
}  // namespace orbeline::notebook
