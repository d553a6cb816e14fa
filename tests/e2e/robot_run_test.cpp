// Whole runs of the real program on a pseudo-terminal, by a robot pupil that
// reads the cue and the list off the emulated terminal: the teacher's limit,
// a new pupil's sign-in, an evaluation, a training set and "3  FIN".
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

const std::string kProgram = ORBELINE_BINARY;

class RobotRun : public ::testing::Test {
protected:
    RobotRun() : before_(freshModes()) {
        PtyOptions options;
        options.program = kProgram;
        session_ = std::make_unique<PtySession>(options);
        pupil_ = std::make_unique<TerminalPupil>(*session_);
    }

    // Twenty trials of forty words; returns how many were judged right.
    int evaluation(bool right) {
        int judgedRight = 0;
        for (int trial = 1; trial <= 20; ++trial) {
            const TerminalPupil::Trial t = pupil_->answerTrial(40, right);
            EXPECT_GE(t.cueNumber, 2) << "trial " << trial;
            EXPECT_LE(t.cueNumber, 39) << "trial " << trial;
            EXPECT_EQ(t.judgedRight, right)
                << "trial " << trial << ": typed " << t.typed << " for the cue at " << t.cueNumber;
            judgedRight += t.judgedRight ? 1 : 0;
        }
        return judgedRight;
    }

    // "3  FIN": status 0, nothing on the error output, an empty 80-column
    // screen as the last frame, and the terminal as it was.
    void expectCleanEnd() {
        const Ending ending = pupil_->finish();
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(session_->errorOutput(), "");
        EmulatedTerminal last(25, 80);
        last.feed(lastFrameBeforeRestore(session_->output()));
        EXPECT_EQ(kindOf(last), ScreenKind::Blank) << dump(last);
        for (int row = 1; row <= 25; ++row) EXPECT_FALSE(last.doubleWidth(row)) << "row " << row;
        EXPECT_EQ(restoreFaults(*session_, before_), "");
    }

    termios before_;
    std::unique_ptr<PtySession> session_;
    std::unique_ptr<TerminalPupil> pupil_;
};

TEST_F(RobotRun, TwentyRightAnswersThenATrainingSetThenFin) {
    pupil_->startUpTo('1');
    pupil_->signInNew("lea", "CP");
    pupil_->choose('1');
    EXPECT_EQ(evaluation(true), 20);
    const std::vector<std::string> results = pupil_->readResultsAndGoOn();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], "NOM:LEA");
    EXPECT_EQ(results[1], "ANCIEN  NIVEAU =  0");
    EXPECT_EQ(results[2], "NOUVEAU NIVEAU =  25");
    EXPECT_EQ(results[3], "NOTE TES RESULTATS PUIS");
    EXPECT_EQ(results[4], "APPUIE SUR  ENTREE");

    // The same pupil again, for a training set of ten.
    pupil_->await(ScreenKind::NextStep);
    EXPECT_EQ(rowTrimmed(session_->screen(), 5), "1  LEA, C 'EST ENCORE A TOI");
    pupil_->type("1");
    pupil_->choose('2');
    for (int trial = 1; trial <= 10; ++trial) {
        const TerminalPupil::Trial t = pupil_->answerTrial(20, true);
        EXPECT_TRUE(t.judgedRight) << "training trial " << trial << ": typed " << t.typed;
        EXPECT_GE(t.cueNumber, 2);
        EXPECT_LE(t.cueNumber, 19);
    }
    pupil_->answerContinue("NON");
    pupil_->await(ScreenKind::NextStep);
    expectCleanEnd();
}

TEST_F(RobotRun, TwentyWrongAnswersTakeTheLevelBelowZero) {
    pupil_->startUpTo('5');
    pupil_->signInNew("tom", "cp");
    pupil_->choose('1');
    EXPECT_EQ(evaluation(false), 0);
    const std::vector<std::string> results = pupil_->readResultsAndGoOn();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], "NOM:TOM");
    EXPECT_EQ(results[1], "ANCIEN  NIVEAU =  0");
    // 5 - 20: the minus sign in the number's sign position.
    EXPECT_EQ(results[2], "NOUVEAU NIVEAU = -15");
    expectCleanEnd();
}

}  // namespace
}  // namespace orbeline::testing
