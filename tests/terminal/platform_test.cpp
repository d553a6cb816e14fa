// The terminal platform in this process, on a pseudo-terminal: frames out,
// keys in, the queue kept through pauses and resizes, the terminal gone.
#include "terminal/terminal_platform.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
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

    // The window's new size, and its signal, as a terminal sends them.
    void setSize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
        ::kill(::getpid(), SIGWINCH);
    }
    // Typed bytes the platform has not read yet.
    int unreadInput() const {
        int n = 0;
        ::ioctl(slave_, FIONREAD, &n);
        return n;
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    std::unique_ptr<TerminalPlatform> platform_;
    std::unique_ptr<Console> console_;
    testing::EmulatedTerminal term_{25, 80};
};

TEST_F(PlatformOnPty, StartsWithTheAlternateScreenAndNoSizeRequestWhenItFits) {
    const std::string out = output();
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[8;"), std::string::npos) << "80x25 already: nothing to ask";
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

// The window shrinks below 80x25 during a wait of polls: the notice hides
// the screen, no poll returns until the window fits again (a list's time
// stands still), keys typed on the notice are dropped, and the screen comes
// back as it was. Another thread plays the person at the terminal, since the
// poll does not return meanwhile.
TEST_F(PlatformOnPty, ThePollsStandStillBehindTheNoticeAndItsKeysAreDropped) {
    console_->screen.printText("toujours");
    type("k");
    EXPECT_EQ(pollKeys(1), (std::vector<KeyText>{"k"})) << "a key typed before the shrink";
    output();

    std::atomic<bool> hiddenNow = false;
    std::atomic<int> returnedWhileHidden = 0;
    std::thread person([&] {
        setSize(20, 60);
        // Until the notice is on the screen.
        std::string seen;
        for (int i = 0; i < 4000 && seen.find("Agrandissez") == std::string::npos; ++i) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
            ::usleep(5000);
        }
        hiddenNow = true;
        // Longer than a few hundred polls, a space and a letter on the
        // notice, taken in by the platform before the window fits again.
        ::usleep(300'000);
        type(" x");
        for (int i = 0; i < 4000 && unreadInput() > 0; ++i) ::usleep(1000);
        ::usleep(50'000);
        hiddenNow = false;
        setSize(25, 80);
        type("m");
    });
    std::vector<KeyText> keys;
    for (int i = 0; i < 40000 && keys.empty(); ++i) {
        KeyText key = console_->keyboard.pollKey();
        if (hiddenNow) ++returnedWhileHidden;
        if (!key.empty()) keys.push_back(key);
    }
    person.join();
    EXPECT_EQ(keys, (std::vector<KeyText>{"m"})) << "the keys on the notice are dropped";
    EXPECT_EQ(returnedWhileHidden, 0) << "a poll returned while the notice showed";
    EXPECT_TRUE(pollUntilRowShows(1, "toujours")) << "the screen again once it fits";
}

// A pause behind the notice stands still too: one of half a second, hidden
// for longer than that, has not ended when the window fits again.
TEST_F(PlatformOnPty, APauseStandsStillBehindTheNotice) {
    console_->screen.printText("JUSTE");
    std::atomic<bool> fitsAgain = false;
    std::thread person([&] {
        ::usleep(50'000);
        setSize(20, 60);
        std::string seen;
        for (int i = 0; i < 4000 && seen.find("Agrandissez") == std::string::npos; ++i) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
            ::usleep(5000);
        }
        ::usleep(700'000);
        fitsAgain = true;
        setSize(25, 80);
    });
    console_->pause(0.5);
    const bool endedAfterTheNotice = fitsAgain;
    person.join();
    EXPECT_TRUE(endedAfterTheNotice) << "the pause ran out behind the notice";
}

// The same for a wait without polls: a key on the notice does not end it.
TEST_F(PlatformOnPty, AWaitForAKeyIgnoresKeysTypedOnTheNotice) {
    console_->screen.printText("titre");
    (void)console_->keyboard.pending();
    std::thread person([&] {
        setSize(24, 80);
        std::string seen;
        for (int i = 0; i < 4000 && seen.find("Agrandissez") == std::string::npos; ++i) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
            ::usleep(5000);
        }
        type("a");
        for (int i = 0; i < 4000 && unreadInput() > 0; ++i) ::usleep(1000);
        ::usleep(50'000);
        setSize(25, 80);
        type("b");
    });
    const KeyText key = console_->keyboard.waitKey();
    person.join();
    EXPECT_EQ(key, "b");
}
// However fast input floods in, one poll reads a bounded amount of it: the
// rest waits in the tty for the polls after it, so a flood never holds a
// poll (and the list's clock) until the tty is empty.
TEST_F(PlatformOnPty, OnePollReadsABoundedAmountOfAFlood) {
    output();
    // As much as the pty holds (4095 bytes on Linux).
    const std::string flood(3 * TerminalPlatform::kReadLimit + 100, 'a');
    type(flood);
    // The pty hands it over in the background: wait until it all arrived.
    for (int i = 0; i < 1000 && unreadInput() < static_cast<int>(flood.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(unreadInput(), static_cast<int>(flood.size()));
    (void)console_->keyboard.pollKey();
    // A poll looks twice at most: before its frame and as its slice starts.
    EXPECT_GE(unreadInput(), static_cast<int>(flood.size() - 2 * TerminalPlatform::kReadLimit));
    // The keys all come, poll by poll.
    EXPECT_EQ(pollKeys(flood.size() - 1).size(), flood.size() - 1);
    EXPECT_EQ(unreadInput(), 0);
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

struct EnvironmentCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    bool trueColor;
    bool doubleWidthIgnored;
    bool eraseInDefaultColours = false;
};

TEST(RenderOptionsFromTheEnvironment, TableOfTerminals) {
    const EnvironmentCase cases[] = {
        {"xterm", {{"TERM", "xterm-256color"}}, false, false},
        {"truecolor", {{"COLORTERM", "truecolor"}}, true, false},
        {"24bit", {{"COLORTERM", "24bit"}}, true, false},
        {"other COLORTERM", {{"COLORTERM", "yes"}}, false, false},
        {"VTE", {{"VTE_VERSION", "7200"}, {"COLORTERM", "truecolor"}}, true, true},
        {"tmux", {{"TMUX", "/tmp/tmux-0/default,1234,0"}}, false, true},
        {"kitty", {{"KITTY_WINDOW_ID", "1"}}, false, true},
        {"Alacritty", {{"ALACRITTY_WINDOW_ID", "94"}}, false, true},
        {"GNU screen", {{"STY", "4242.pts-0.salle"}}, false, true, true},
        {"set but empty", {{"TMUX", ""}}, false, false},
        {"Linux console", {{"TERM", "linux"}}, false, true},
    };
    for (const EnvironmentCase& c : cases) {
        const RenderOptions options = renderOptionsFrom([&](const char* name) -> const char* {
            for (const auto& [variable, value] : c.variables)
                if (std::string_view(variable) == name) return value;
            return nullptr;
        });
        EXPECT_EQ(options.trueColor, c.trueColor) << c.name;
        EXPECT_EQ(options.doubleWidthIgnored, c.doubleWidthIgnored) << c.name;
        EXPECT_EQ(options.eraseInDefaultColours, c.eraseInDefaultColours) << c.name;
    }
}

// The terminals whose cursor takes the theme's text colour and tell no
// colour get the cursor drawn in the cells (when they answer none); the
// others keep their own.
TEST(RenderOptionsFromTheEnvironment, TheCursorIsDrawnForTerminalsThatHideItOnBlack) {
    const std::pair<const char*, bool> cases[] = {
        {"rxvt-unicode-256color", true}, {"rxvt-unicode", true}, {"tmux-256color", true},
        {"screen", true},                {"screen.xterm-256color", true},
        {"xterm-256color", false},       {"linux", false},       {nullptr, false},
    };
    for (const auto& c : cases) {
        const char* term = c.first;
        const RenderOptions options = renderOptionsFrom([term](const char* name) -> const char* {
            return std::string_view(name) == "TERM" ? term : nullptr;
        });
        EXPECT_EQ(options.drawnCursor, c.second) << (term ? term : "TERM unset");
    }
}

// The Linux console is asked nothing and given no xterm settings (it would
// print them); every other terminal is asked.
TEST(GuardOptionsFromTheEnvironment, OnlyTheLinuxConsoleIsNotAsked) {
    const std::pair<const char*, bool> cases[] = {
        {"xterm-256color", true}, {"rxvt-unicode-256color", true}, {"screen", true},
        {"linux", false},         {"linux-16color", false},        {nullptr, true},
    };
    for (const auto& c : cases) {
        const char* term = c.first;
        const bool asked = c.second;
        const GuardOptions options = guardOptionsFrom([term](const char* name) -> const char* {
            return std::string_view(name) == "TERM" ? term : nullptr;
        });
        const std::string what = term ? term : "TERM unset";
        EXPECT_EQ(options.ask, asked) << what;
        EXPECT_EQ(options.xtermLike, asked) << what;
    }
}

}  // namespace
}  // namespace orbeline::terminal
