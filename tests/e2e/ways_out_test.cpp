// Every way out of the program leaves the terminal as it was, wherever the
// run stands: in a list wait (40 columns, the cue in inverse video, keys
// polled) and in a typed line (the cursor shown). The key combinations that
// a terminal would turn into signals are only keys.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

enum class Where { ListWait, TypedLine };

struct ExitCase {
    const char* name;
    Where where;
    int signal;
};
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaysOut : public ::testing::Test {
protected:
    void start(bool ignoreHangup = false) {
        PtyOptions options;
        options.program = kProgram;
        options.ignoreHangup = ignoreHangup;
        session_ = std::make_unique<PtySession>(options);
        pupil_ = std::make_unique<TerminalPupil>(*session_);
    }

    void reach(Where where) {
        pupil_->startUpTo('1');
        if (where == Where::ListWait) {
            pupil_->signInNew("ana", "CP");
            pupil_->choose('1');
            // A CP pupil's first list stays 59,049 polls: half a minute.
            pupil_->awaitList(40);
        } else {
            pupil_->signInUpToClass("CE");
        }
    }

    // Still running, not stopped, and taking keys.
    void expectAlive(const std::string& how) {
        // Whatever the keys did, it has been drawn by now.
        session_->pumpUntil([] { return false; }, 300ms);
        EXPECT_FALSE(session_->ended()) << how << ": the program ended";
        EXPECT_FALSE(session_->programStopped()) << how << ": the program was stopped";
    }

    termios before_ = freshModes();
    std::unique_ptr<PtySession> session_;
    std::unique_ptr<TerminalPupil> pupil_;
};

class SignalFromOutside : public WaysOut, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(SignalFromOutside, RestoresTheTerminalThenTakesItsCourse) {
    start();
    reach(GetParam().where);
    session_->signal(GetParam().signal);
    const std::optional<Ending> ending = session_->waitForEnd(60s);
    ASSERT_TRUE(ending) << GetParam().name << ": still running";
    EXPECT_FALSE(ending->exited) << GetParam().name << ": exit status " << ending->status;
    EXPECT_EQ(ending->status, GetParam().signal) << GetParam().name;
    EXPECT_EQ(restoreFaults(*session_, before_), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    MidRun, SignalFromOutside,
    ::testing::Values(ExitCase{"SIGTERM_in_a_list", Where::ListWait, SIGTERM},
                      ExitCase{"SIGHUP_in_a_list", Where::ListWait, SIGHUP},
                      ExitCase{"SIGINT_in_a_list", Where::ListWait, SIGINT},
                      ExitCase{"SIGTERM_in_a_typed_line", Where::TypedLine, SIGTERM},
                      ExitCase{"SIGHUP_in_a_typed_line", Where::TypedLine, SIGHUP},
                      ExitCase{"SIGINT_in_a_typed_line", Where::TypedLine, SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaysOut, TerminalClosingDuringAListEndsTheRun) {
    start();
    reach(Where::ListWait);
    session_->hangUp();
    const std::optional<Ending> ending = session_->waitForEnd(60s);
    ASSERT_TRUE(ending) << "still running after its terminal closed";
    EXPECT_FALSE(ending->exited && ending->status == 0);
}

TEST_F(WaysOut, TerminalClosingDuringAListEndsInOrderWhenHangupIsIgnored) {
    start(true);
    reach(Where::ListWait);
    session_->hangUp();
    const std::optional<Ending> ending = session_->waitForEnd(60s);
    ASSERT_TRUE(ending) << "still running after its terminal closed";
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 1);
    const std::string errors = session_->errorOutput();
    EXPECT_NE(errors.find("interrompue"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

TEST_F(WaysOut, InterruptStopAndQuitKeysInAListAreDroppedLikeAnyKey) {
    start();
    reach(Where::ListWait);
    const std::vector<std::string> list = snapshot(session_->screen());
    const int cue = *readList(session_->screen(), 40).answer;
    session_->type("\x03\x1a\x1c");
    expectAlive("Ctrl+C, Ctrl+Z, Ctrl+\\ in a list");
    // The keys went by without ending the wait or changing the list...
    EXPECT_EQ(snapshot(session_->screen()), list) << dump(session_->screen());
    // ... and none of them reaches the answer.
    pupil_->type(" ");
    pupil_->await(ScreenKind::Answer);
    EXPECT_EQ(rowTrimmed(session_->screen(), 1), "TON NUMERO :");
    const std::size_t offset = session_->output().size();
    pupil_->type(std::to_string(cue) + "\r");
    EXPECT_TRUE(pupil_->awaitVerdict(offset));
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd(60s));
    EXPECT_EQ(restoreFaults(*session_, before_), "");
}

TEST_F(WaysOut, InterruptStopAndQuitKeysWhileTypingAreOnlyKeys) {
    start();
    pupil_->startUpTo('1');
    pupil_->type(" ");
    pupil_->await(ScreenKind::Name);
    // The field editor ignores them.
    pupil_->type(
        "\x03\x1a\x1c"
        "ana\r");
    pupil_->await(ScreenKind::UsedBefore);
    EXPECT_EQ(rowTrimmed(session_->screen(), 2), "TON NOM: ANA");
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    // The typed line keeps them, as characters of the answer, which is then
    // refused: the question comes again, and a class is still accepted.
    pupil_->type("\x03\x1a\x1c\r");
    expectAlive("Ctrl+C, Ctrl+Z, Ctrl+\\ in a typed line");
    pupil_->await(ScreenKind::SchoolClass);
    pupil_->type("CP\r");
    pupil_->await(ScreenKind::ActivityMenu);
    expectAlive("after the class");
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd(60s));
    EXPECT_EQ(restoreFaults(*session_, before_), "");
}

}  // namespace
}  // namespace orbeline::testing
