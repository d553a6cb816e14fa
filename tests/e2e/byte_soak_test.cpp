// Random bytes into the real program for a bounded time: every byte value,
// pieces of escape sequences and of UTF-8, in bursts. Then the program must
// still be running and still answer: a pupil takes it from wherever it stands
// to "3  FIN", and the terminal is as it was. A run that the bytes themselves
// end by "3  FIN" must end cleanly too; the soak then starts another.
//   ORBELINE_BYTE_SOAK_SECONDS   how long to type (20 unless set)
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <random>

#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = ORBELINE_BINARY;

std::chrono::seconds soakLength() {
    const char* text = std::getenv("ORBELINE_BYTE_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 20);
}

class ByteSource {
public:
    explicit ByteSource(unsigned seed) : random_(seed) {}

    std::string burst() {
        std::string out;
        const int pieces = between(1, 8);
        for (int i = 0; i < pieces; ++i) out += piece();
        return out;
    }

private:
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    std::string piece() {
        static const std::array<const char*, 22> kFragments = {"\x1b",
                                                               "\x1b[",
                                                               "\x1b[1;5",
                                                               "\x1bO",
                                                               "\x1b[A",
                                                               "\x1b[1;2D",
                                                               "\x1b[15~",
                                                               "\x1b[200~",
                                                               "\x1b[201~",
                                                               "\x1b[<0;10;10M",
                                                               "\x1b[M !!",
                                                               "\x1bOP",
                                                               "\x1b[99999999999999999999A",
                                                               "\x1b]0;x\x07",
                                                               "\xc3\xa9",
                                                               "\xc3",
                                                               "\xe2\x82\xac",
                                                               "\xf0\x9f\x98",
                                                               "\xf0\x9f\x98\x80",
                                                               "\xc0\xaf",
                                                               "\xed\xa0\x80",
                                                               "\xff\xfe"};
        switch (between(0, 5)) {
            case 0:
            case 1: {  // any bytes
                std::string out;
                for (int n = between(1, 16); n > 0; --n) out += static_cast<char>(between(0, 255));
                return out;
            }
            case 2:
                return kFragments[static_cast<std::size_t>(between(0, kFragments.size() - 1))];
            case 3: {  // a CSI with random parameters and final byte
                std::string out = "\x1b[";
                for (int n = between(0, 6); n > 0; --n)
                    out += static_cast<char>(between(0, 3) == 0 ? ';' : '0' + between(0, 9));
                out += static_cast<char>(between(0x40, 0x7e));
                return out;
            }
            case 4: {  // what moves a run on: spaces, digits, Enter, letters
                static const std::string kKeys = " \r\r0123456789OUINONouinonCPcp\x7f\b";
                std::string out;
                for (int n = between(1, 6); n > 0; --n)
                    out += kKeys[static_cast<std::size_t>(between(0, kKeys.size() - 1))];
                return out;
            }
            default:  // control characters
                return std::string(1, static_cast<char>(between(0, 31)));
        }
    }

    std::mt19937 random_;
};

// The key that moves each screen on towards "3  FIN".
std::string answerFor(ScreenKind kind) {
    switch (kind) {
        case ScreenKind::Teacher:
            return "5";
        case ScreenKind::Name:
            return "ROBOT\r";
        case ScreenKind::UsedBefore:
            return "NON\r";
        case ScreenKind::ControlTest:
            return "5\r";
        case ScreenKind::SchoolClass:
            return "CP\r";
        case ScreenKind::ActivityMenu:
            return "2";
        case ScreenKind::Answer:
            return "1\r";
        case ScreenKind::Continue:
            return "NON\r";
        case ScreenKind::NextStep:
            return "3";
        case ScreenKind::Right:
        case ScreenKind::Wrong:
        case ScreenKind::SplashLoading:
        case ScreenKind::Blank:
            return "";  // they go by themselves
        default:
            return " \r";  // the title, the splash, a list, a scrambled line
    }
}

class ByteSoak : public ::testing::Test {
protected:
    void start() {
        PtyOptions options;
        options.program = kProgram;
        session_ = std::make_unique<PtySession>(options);
    }

    // A run that ended by itself ended by "3  FIN", cleanly.
    void expectCleanEnd(const Ending& ending, const std::string& when) {
        EXPECT_TRUE(ending.exited) << when << ": ended by signal " << ending.status;
        EXPECT_EQ(ending.status, 0) << when << "; errors: " << session_->errorOutput();
        EXPECT_EQ(session_->errorOutput(), "") << when;
        EXPECT_EQ(restoreFaults(*session_, before_), "") << when;
    }

    termios before_ = freshModes();
    std::unique_ptr<PtySession> session_;
};

TEST_F(ByteSoak, RandomBytesThenAPupilTakesTheRunToFin) {
    ByteSource bytes(4242);
    start();
    ASSERT_TRUE(session_->waitForText("Pressez une touche", 60s)) << dump(session_->screen());
    const auto end = Clock::now() + soakLength();
    std::size_t sent = 0;
    int runs = 1;
    while (Clock::now() < end) {
        const std::string burst = bytes.burst();
        session_->type(burst);
        sent += burst.size();
        session_->pumpUntil([] { return false; }, 2ms);
        if (session_->ended()) {
            const std::optional<Ending> ending = session_->waitForEnd(60s);
            ASSERT_TRUE(ending);
            expectCleanEnd(*ending, "run " + std::to_string(runs) + " ended by the bytes");
            if (HasFailure()) return;
            start();
            ++runs;
            ASSERT_TRUE(session_->waitForText("Pressez une touche", 60s));
        }
    }
    RecordProperty("bytes", std::to_string(sent));
    RecordProperty("runs", std::to_string(runs));
    std::printf("%zu random bytes over %d runs\n", sent, runs);

    session_->pumpUntil([] { return false; }, 500ms);
    ASSERT_FALSE(session_->ended()) << "the bytes ended the run:\n" << session_->errorOutput();
    ASSERT_FALSE(session_->programStopped());

    // Still answering: screen by screen to "3  FIN".
    const auto limit = Clock::now() + 240s;
    int steps = 0;
    while (!session_->ended() && Clock::now() < limit) {
        const ScreenKind kind = kindOf(session_->screen());
        const std::vector<std::string> before = snapshot(session_->screen());
        const std::size_t offset = session_->output().size();
        session_->type(answerFor(kind));
        ++steps;
        // Until the screen moves on (a list goes by itself in the end).
        session_->pumpUntil(
            [&] {
                return session_->ended() || (session_->output().size() > offset &&
                                             snapshot(session_->screen()) != before);
            },
            5s);
        // Let the frame settle before judging the next screen.
        session_->pumpUntil([] { return false; }, 50ms);
    }
    const std::optional<Ending> ending = session_->waitForEnd(60s);
    ASSERT_TRUE(ending) << "no way to 3  FIN after " << steps << " steps:\n"
                        << dump(session_->screen());
    expectCleanEnd(*ending, "the last run, after " + std::to_string(steps) + " steps");
}

}  // namespace
}  // namespace orbeline::testing
