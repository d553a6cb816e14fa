// Input and output as a hostile or failing terminal gives them: a paste of
// megabytes into a field, and a terminal handed over non-blocking whose
// reader falls behind. Neither costs memory nor ends the session.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

TEST(Floods, ATenMegabytePasteIntoTheNameFieldKeepsTheMemoryBounded) {
    PtyOptions options;
    options.program = kProgram;
    // Under AddressSanitizer freed memory waits in a quarantine of up to
    // 256 MB; kept small, the peak is the program's own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment = {
        {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                             "quarantine_size_mb=1"}};
    PtySession session(options);
    TerminalPupil pupil(session);
    pupil.startUpTo('5');
    pupil.await(ScreenKind::Intro);
    pupil.leave(ScreenKind::Intro, " ");
    pupil.await(ScreenKind::Name);
    const long before = vmHighWaterKb(session.pid());
    ASSERT_GT(before, 0);

    const std::string chunk(64 * 1024, 'a');
    for (int i = 0; i < 160; ++i) session.type(chunk);
    // The field keeps ten letters; Enter, once the queue has room again (a
    // full queue forgets the newest keys), moves on.
    ASSERT_TRUE(session.waitForInputTaken());
    std::size_t shown = 0;
    auto quietSince = std::chrono::steady_clock::now();
    session.pumpUntil(
        [&] {
            if (session.output().size() != shown) {
                shown = session.output().size();
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > 500ms;
        },
        60s);
    session.type("\r");
    pupil.await(ScreenKind::UsedBefore);
    const long after = vmHighWaterKb(session.pid());
    // A queue of 4,096 keys is a few hundred kilobytes; 10 million would be
    // hundreds of megabytes.
    EXPECT_LT(after - before, 32 * 1024) << "peak memory " << before << " kB, then " << after
                                         << " kB";
    EXPECT_NE(rowTrimmed(session.screen(), 1).find("AAAAAAAAAA"), std::string::npos)
        << dump(session.screen());
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForEnd(60s));
}

TEST(Stalls, ANonBlockingTerminalWithASlowReaderCompletesATrial) {
    const termios fresh = freshModes();
    PtyOptions options;
    options.program = kProgram;
    options.nonBlocking = true;
    PtySession session(options);
    TerminalPupil pupil(session);
    pupil.await(ScreenKind::Title);
    // Full redraws asked for while nothing reads: the program's writes find
    // no room (EAGAIN) long before the last one.
    for (int i = 0; i < 300; ++i) {
        session.resize(25 + i % 2, 80);
        ::usleep(1000);
    }
    session.resize(25, 80);
    ASSERT_FALSE(session.waitForEndUnread(200ms)) << "the session ended on a full terminal:\n"
                                                  << session.errorOutput();
    // The reader catches up; a trial goes through as usual.
    pupil.startUpTo('5');
    // Level 30: 4,239 polls, two seconds of list.
    pupil.signInReturning("lent", 30);
    pupil.choose('1');
    EXPECT_TRUE(pupil.answerTrial(40, true).judgedRight);
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForEnd(60s));
    EXPECT_EQ(restoreFaults(session, fresh), "");
}

}  // namespace
}  // namespace orbeline::testing
