// app/session.cpp: the outside world ending the run (the user closing the
// program's window) is an orderly end, with status 0 and nothing to report;
// any other end from outside is a failure.
#include <gtest/gtest.h>

#include "app/session.hpp"
#include "console/console.hpp"
#include "tests/support/quiet_platform.hpp"

namespace orbeline {
namespace {

// A platform whose outside world ends the run at the first frame.
class EndingPlatform final : public QuietPlatform {
public:
    explicit EndingPlatform(bool byUser) : byUser_(byUser) {}
    void present(const TextScreen&) override { throw SessionEnded{"fenêtre fermée", byUser_}; }

private:
    bool byUser_;
};

TEST(SessionEnd, ClosedByTheUserIsStatusZeroWithNothingToSay) {
    EndingPlatform platform(true);
    Console console(platform);
    const SessionOutcome outcome = runSession(console);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.runError);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(closingMessages(outcome), "");
}

TEST(SessionEnd, EndedFromOutsideOtherwiseIsAFailure) {
    EndingPlatform platform(false);
    Console console(platform);
    const SessionOutcome outcome = runSession(console);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(closingMessages(outcome), "orbeline : séance interrompue (fenêtre fermée).\n");
}

}  // namespace
}  // namespace orbeline
