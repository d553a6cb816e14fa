// The level given back with the real program in a terminal: a pupil's
// evaluation in one program, and the next program on the same notebook
// finds the new level typed in the control test's field; Enter confirms it
// and the rows say so. A name the notebook does not know finds the field
// empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "notebook/csv.hpp"
#include "tests/e2e/notebook_rows.hpp"
#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

namespace fs = std::filesystem;
using namespace notebook;

const std::string kProgram = ORBELINE_BINARY;

class LevelBackRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbeline-level-back-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/carnet.csv";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<PtySession> start() {
        PtyOptions options;
        options.program = kProgram;
        options.arguments = {"--carnet", path_};
        return std::make_unique<PtySession>(options);
    }

    // Up to the control test's field, the name typed and OUI answered.
    static void upToControlTest(TerminalPupil& pupil, const std::string& name) {
        pupil.await(ScreenKind::Intro);
        pupil.leave(ScreenKind::Intro, " ");
        pupil.await(ScreenKind::Name);
        pupil.type(name + "\r");
        pupil.await(ScreenKind::UsedBefore);
        pupil.type("oui\r");
        pupil.await(ScreenKind::ControlTest);
    }

    std::string folder_;
    std::string path_;
};

TEST_F(LevelBackRun, TheNextProgramGivesTheLevelBackAndTheRowsSayItWasConfirmed) {
    {
        auto session = start();
        TerminalPupil pupil(*session);
        pupil.startUpTo('2');
        pupil.signInNew("lea", "CE1");
        pupil.choose('1');
        for (int i = 1; i <= 20; ++i) pupil.answerTrial(40, true);
        pupil.readResultsAndGoOn();
        EXPECT_EQ(pupil.finish().status, 0);
    }
    const ReadResult first = readNotebook(fileText(path_));
    ASSERT_EQ(first.rows.size(), 21u);
    ASSERT_EQ(first.rows[20][kActivity], "bilan");
    const std::string level = first.rows[20][kLevelAfter];
    ASSERT_FALSE(level.empty());
    for (const Row& row : first.rows) EXPECT_EQ(row[kLevelGiven], "") << "a new pupil";

    auto session = start();
    TerminalPupil pupil(*session);
    pupil.startUpTo('2');
    upToControlTest(pupil, "lea");
    pupil.awaitText("AU TEST DE CONTROLE: " + level);
    const EmulatedTerminal& screen = session->screen();
    EXPECT_EQ(rowTrimmed(screen, 11), "AU TEST DE CONTROLE: " + level) << dump(screen);
    pupil.type("\r");
    pupil.choose('2');
    for (int i = 1; i <= 10; ++i) pupil.answerTrial(20, true);
    pupil.answerContinue("NON");
    // Another pupil in the same program, whom the notebook does not know:
    // the field is empty, as always.
    pupil.await(ScreenKind::NextStep);
    pupil.type("2");
    upToControlTest(pupil, "zoe");
    EXPECT_EQ(rowTrimmed(screen, 11), "AU TEST DE CONTROLE:") << dump(screen);
    pupil.type("8\r");
    pupil.choose('2');
    for (int i = 1; i <= 10; ++i) pupil.answerTrial(20, true);
    pupil.answerContinue("NON");
    EXPECT_EQ(pupil.finish().status, 0);
    EXPECT_EQ(session->errorOutput(), "");

    const ReadResult read = readNotebook(fileText(path_));
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 41u);
    for (std::size_t i = 21; i < 31; ++i) {
        EXPECT_EQ(read.rows[i][kPupil], "LEA");
        EXPECT_EQ(read.rows[i][kLevelGiven], "confirme") << i;
        EXPECT_EQ(read.rows[i][kLevelBefore], level) << i;
    }
    for (std::size_t i = 31; i < 41; ++i) {
        EXPECT_EQ(read.rows[i][kPupil], "ZOE");
        EXPECT_EQ(read.rows[i][kLevelGiven], "") << i;
    }
}

}  // namespace
}  // namespace orbeline::testing
