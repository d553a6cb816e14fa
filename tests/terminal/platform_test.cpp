// The terminal platform in this process, on a pseudo-terminal: frames out,
// keys in, the queue kept through pauses and resizes, the terminal gone.
#include "terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console.hpp"
#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/vterm_screen.hpp"

namespace orbeline::terminal {
namespace {

class PlatformOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ::tcgetattr(slave_, &before_);
        TerminalOptions options;
        options.input = slave_;
        options.output = slave_;
        platform_ = std::make_unique<TerminalPlatform>(options);
        console_ = std::make_unique<Console>(*platform_);
    }
    void TearDown() override {
        console_.reset();
        platform_.reset();
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }

    // What the platform wrote since the last call, also fed to the emulator.
    std::string output() {
        std::string out;
        char buffer[8192];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        term_.feed(out);
        return out;
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Polls until `count` keys came (a bound against hanging, not a speed
    // check: 20 s of polls).
    std::vector<KeyText> pollKeys(std::size_t count) {
        std::vector<KeyText> keys;
        for (int i = 0; i < 40000 && keys.size() < count; ++i) {
            KeyText key = console_->keyboard.pollKey();
            if (!key.empty()) keys.push_back(key);
        }
        return keys;
    }

    // Polls until row `row` starts with `text` (a bound against hanging:
    // 20 s of polls, where a few milliseconds are the rule).
    bool pollUntilRowShows(int row, std::string_view text) {
        for (int i = 0; i < 40000; ++i) {
            (void)console_->keyboard.pollKey();
            output();
            if (term_.rowText(row, static_cast<int>(text.size())) == text) return true;
        }
        return false;
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    std::unique_ptr<TerminalPlatform> platform_;
    std::unique_ptr<Console> console_;
    testing::EmulatedTerminal term_{25, 80};
};

TEST_F(PlatformOnPty, StartsWithTheAlternateScreenAndAnEightyByTwentyFiveRequest) {
    const std::string out = output();
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(out.find("\x1b[8;25;80t"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?7l"), std::string::npos) << "autowrap must be off";
    EXPECT_TRUE(term_.altScreen());
}

TEST_F(PlatformOnPty, TheScreenIsVisibleBeforeTheFirstPollAndQuietPollsWriteNothing) {
    output();
    console_->screen.clearScreen();
    console_->screen.printText("liste");
    (void)console_->keyboard.pollKey();
    output();
    EXPECT_EQ(term_.cell(1, 1).glyph, U'l');
    for (int i = 0; i < 200; ++i) (void)console_->keyboard.pollKey();
    EXPECT_EQ(output(), "") << "a poll with nothing new wrote";
    console_->screen.printText("X");
    (void)console_->keyboard.pollKey();
    EXPECT_NE(output(), "");
    EXPECT_EQ(term_.cell(1, 6).glyph, U'X');
}

TEST_F(PlatformOnPty, KeysArriveInTheOrderTyped) {
    type("ab\x1b[D\xC3\xA9\r");
    const std::vector<KeyText> keys = pollKeys(5);
    EXPECT_EQ(keys, (std::vector<KeyText>{"a", "b", std::string("\0K", 2), std::string(1, '\x82'),
                                          "\r"}));
}

TEST_F(PlatformOnPty, WaitKeyGetsALoneEscAfterItsTimeout) {
    type("\x1b");
    EXPECT_EQ(console_->keyboard.waitKey(), "\x1b");
}

TEST_F(PlatformOnPty, WaitKeyGivesCodeZeroAloneForAnArrow) {
    type("\x1b[D");
    EXPECT_EQ(console_->keyboard.waitKey(), std::string(1, '\0'));
    EXPECT_EQ(console_->keyboard.pending(), 0u);
}

TEST_F(PlatformOnPty, TypedAheadKeysStayQueuedThroughAPause) {
    type("xyz");
    console_->pause(0.2);
    EXPECT_EQ(pollKeys(3), (std::vector<KeyText>{"x", "y", "z"}));
}

TEST_F(PlatformOnPty, ResizesRedrawWithoutLosingKeys) {
    console_->screen.printText("toujours");
    (void)console_->keyboard.pollKey();
    output();
    type("k");
    winsize small{};
    small.ws_row = 20;
    small.ws_col = 60;
    ::ioctl(master_, TIOCSWINSZ, &small);
    ::raise(SIGWINCH);
    std::vector<KeyText> keys = pollKeys(1);
    // A resize is taken in while a poll sleeps, at the latest a few polls
    // on; the notice comes with the frame after it.
    EXPECT_TRUE(pollUntilRowShows(1, "Agrandis"));
    winsize fits{};
    fits.ws_row = 25;
    fits.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &fits);
    ::raise(SIGWINCH);
    type("m");
    const std::vector<KeyText> more = pollKeys(1);
    keys.insert(keys.end(), more.begin(), more.end());
    EXPECT_EQ(keys, (std::vector<KeyText>{"k", "m"}));
    EXPECT_TRUE(pollUntilRowShows(1, "toujours")) << "the screen again once it fits";
}

TEST_F(PlatformOnPty, BeepRingsTheBell) {
    console_->screen.printText("\a");
    output();
    EXPECT_EQ(term_.bells(), 1);
}

TEST_F(PlatformOnPty, WaitTickChangeReturnsOnceTheCountHasChanged) {
    const std::uint32_t seen = platform_->tickCount();
    platform_->waitTickChange(seen);
    EXPECT_NE(platform_->tickCount(), seen);
}

TEST_F(PlatformOnPty, TheTerminalGoingAwayEndsTheSession) {
    ::close(master_);
    master_ = -1;
    EXPECT_THROW(
        {
            for (;;) (void)console_->keyboard.waitKey();
        },
        SessionEnded);
}

TEST_F(PlatformOnPty, RestoreGivesTheModesBack) {
    termios raw{};
    ::tcgetattr(slave_, &raw);
    EXPECT_FALSE(testing::sameModes(raw, before_));
    platform_->restore();
    termios after{};
    ::tcgetattr(slave_, &after);
    EXPECT_TRUE(testing::sameModes(after, before_));
    output();
    EXPECT_FALSE(term_.altScreen());
    EXPECT_TRUE(term_.cursorVisible());
}

}  // namespace
}  // namespace orbeline::terminal
