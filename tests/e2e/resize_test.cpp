// Resizing the terminal while the program runs: a window too small shows the
// notice, the right size again shows the screen as it was, and a storm of
// resizes during a list wait neither ends the wait nor changes the answer.
// Behind the notice the program stands still: a list keeps its polls and
// keys typed there are dropped.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <memory>

#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = ORBELINE_BINARY;

class Resize : public ::testing::Test {
protected:
    Resize() {
        PtyOptions options;
        options.program = kProgram;
        session_ = std::make_unique<PtySession>(options);
        pupil_ = std::make_unique<TerminalPupil>(*session_);
    }

    // The screen with where the cursor stands and whether it is shown.
    std::vector<std::string> seen() const {
        std::vector<std::string> rows = snapshot(session_->screen());
        const EmulatedTerminal& t = session_->screen();
        // Where a hidden cursor stands is nobody's business.
        rows.push_back(t.cursorVisible() ? "cursor at " + std::to_string(t.cursorRow()) + "," +
                                               std::to_string(t.cursorColumn())
                                         : "cursor hidden");
        return rows;
    }

    // Too small, then the right size again: the same screen as before.
    void smallThenBack(const std::string& where) {
        const std::vector<std::string> before = seen();
        session_->resize(20, 60);
        pupil_->await(ScreenKind::Notice);
        EXPECT_EQ(rowTrimmed(session_->screen(), 1), "Agrandissez la fenêtre :") << where;
        EXPECT_EQ(rowTrimmed(session_->screen(), 2), "il faut au moins 80 colonnes") << where;
        session_->resize(25, 80);
        const bool intact = session_->pumpUntil([&] { return seen() == before; }, 60s);
        EXPECT_TRUE(intact) << where << ": the screen came back otherwise:\n"
                            << dump(session_->screen());
    }

    void end() {
        session_->signal(SIGTERM);
        ASSERT_TRUE(session_->waitForEnd(60s));
        EXPECT_EQ(restoreFaults(*session_, before_), "");
    }

    termios before_ = freshModes();
    std::unique_ptr<PtySession> session_;
    std::unique_ptr<TerminalPupil> pupil_;
};

TEST_F(Resize, TooSmallShowsTheNoticeAndTheRightSizeTheScreenIntact) {
    pupil_->startUpTo('1');
    // Halfway through a typed line, the cursor shown after the typing.
    pupil_->signInUpToClass("CE");
    smallThenBack("in a typed line");
    // The line goes on where it was.
    pupil_->type("1\r");
    pupil_->await(ScreenKind::ActivityMenu);
    pupil_->type("1");
    pupil_->awaitList(40);
    smallThenBack("in a list");
    const TerminalPupil::Trial trial = pupil_->answerTrial(40, true);
    EXPECT_TRUE(trial.judgedRight);
    end();
}

TEST_F(Resize, AStormDuringAListWaitChangesNeitherTheWaitNorTheAnswer) {
    pupil_->startUpTo('1');
    // Level 0: the full 100,000 polls, fifty seconds of list.
    pupil_->signInReturning("max", 0);
    pupil_->choose('1');
    const int cue = pupil_->awaitList(40);
    const auto shown = Clock::now();
    const std::vector<std::string> list = seen();

    // 200 resizes, each one a SIGWINCH, through sizes too small, larger and
    // exact, ending at the right size.
    constexpr std::array<std::pair<int, int>, 6> kSizes = {
        {{20, 60}, {30, 100}, {25, 79}, {24, 80}, {26, 81}, {25, 80}}};
    for (int i = 0; i < 200; ++i) {
        const auto& [rows, columns] = kSizes[static_cast<std::size_t>(i) % kSizes.size()];
        session_->resize(rows, columns);
        session_->pumpUntil([] { return false; }, 4ms);
    }
    session_->resize(25, 80);
    const bool intact = session_->pumpUntil([&] { return seen() == list; }, 60s);
    ASSERT_TRUE(intact) << "the list came back otherwise:\n" << dump(session_->screen());

    // Ten seconds after the list appeared, a fifth of its budget, it is
    // still there: the storm did not spend the wait.
    const auto later = shown + 10s;
    const bool gone = session_->pumpUntil(
        [&] { return !pupil_->shows(ScreenKind::List); },
        std::chrono::duration_cast<std::chrono::milliseconds>(later - Clock::now()));
    EXPECT_FALSE(gone) << "the list went early:\n" << dump(session_->screen());
    EXPECT_EQ(seen(), list);

    // The space ends it, and the cue's number is the right answer.
    pupil_->type(" ");
    pupil_->await(ScreenKind::Answer);
    const std::size_t offset = session_->output().size();
    pupil_->type(std::to_string(cue) + "\r");
    EXPECT_TRUE(pupil_->awaitVerdict(offset)) << "the cue's number " << cue << " judged wrong";
    end();
}

TEST_F(Resize, AListHiddenLongerThanItsTimeComesBackWithThePollsItHadLeft) {
    pupil_->startUpTo('1');
    // Level 30 in training: 2,798 polls, 1.4 s of list.
    pupil_->signInReturning("max", 30);
    pupil_->choose('2');
    pupil_->awaitList(20);
    const std::vector<std::string> list = seen();
    session_->resize(20, 60);
    pupil_->await(ScreenKind::Notice);
    // Twice the list's time behind the notice, and on it a space (which
    // would end the list) and a digit (which would answer it): both dropped.
    session_->pumpUntil([] { return false; }, 1500ms);
    pupil_->type(" 7");
    ASSERT_TRUE(session_->waitForInputTaken());
    session_->pumpUntil([] { return false; }, 1500ms);
    session_->resize(25, 80);
    ASSERT_TRUE(session_->pumpUntil([&] { return pupil_->kind() != ScreenKind::Notice; }, 60s));
    EXPECT_EQ(seen(), list) << "not the list again:\n" << dump(session_->screen());
    // It runs out by itself, and the answer field is empty.
    pupil_->await(ScreenKind::Answer);
    EXPECT_EQ(rowTrimmed(session_->screen(), 1), "TON NUMERO :") << dump(session_->screen());
    end();
}

TEST_F(Resize, AKeyTypedOnTheNoticeAnswersNothing) {
    pupil_->await(ScreenKind::Title);
    session_->resize(24, 80);
    pupil_->await(ScreenKind::Notice);
    pupil_->type("x");
    ASSERT_TRUE(session_->waitForInputTaken());
    session_->resize(25, 80);
    // Until a whole screen replaces the notice (a frame may be read in parts).
    ASSERT_TRUE(session_->pumpUntil(
        [&] {
            const ScreenKind kind = pupil_->kind();
            return kind != ScreenKind::Notice && kind != ScreenKind::Blank &&
                   kind != ScreenKind::Other;
        },
        60s));
    EXPECT_EQ(pupil_->kind(), ScreenKind::Title) << dump(session_->screen());
    end();
}

}  // namespace
}  // namespace orbeline::testing
