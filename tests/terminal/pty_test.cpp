// The real program on a pseudo-terminal: it starts in raw mode on the
// alternate screen, takes typed keys, survives resizes and stops, and leaves
// the terminal's modes as it found them on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>
#include <string>

#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/refusal.hpp"
#include "version.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

// The window size requests (CSI 8 ; rows ; columns t) in `out`, in order.
std::vector<std::string> sizeRequests(const std::string& out) {
    static const std::regex request("\x1b\\[8;[0-9]+;[0-9]+t");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), request);
         it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// A light theme, whose background the terminal reports when asked.
const std::string kLightTheme = "rgb:ffff/ffff/dddd";
const std::string kDarkText = "rgb:0000/0000/0000";

// A reported colour as the end gives it back: six hex digits, which every
// emulator reads.
std::string givenBack(const std::string& reported) {
    const std::pair<std::string, std::string> kBack[] = {{kLightTheme, "#ffffdd"},
                                                         {kDarkText, "#000000"},
                                                         {"rgb:ffff/0000/0000", "#ff0000"}};
    for (const auto& [from, to] : kBack)
        if (reported == from) return to;
    return reported;
}

PtyOptions programOptions() {
    PtyOptions options;
    options.program = kProgram;
    options.background = kLightTheme;
    // Dark text, and a cursor in the text's colour that the terminal does
    // not report, as rxvt-unicode.
    options.foreground = kDarkText;
    return options;
}

// Started and showing its first screen, with the modes before it started.
class ProgramTest : public ::testing::Test {
protected:
    void start(PtyOptions options = programOptions()) {
        session_ = std::make_unique<PtySession>(options);
        before_ = session_->modesAtStart();
        // What the end must give back: the background the terminal reported;
        // one it did not report is never changed.
        ownBackground_ = options.silent ? "" : givenBack(options.background);
        // And the cursor's colour: as reported, else the text's, else
        // unchanged.
        ownCursorColour_ = options.silent                 ? ""
                           : !options.cursorColour.empty() ? givenBack(options.cursorColour)
                                                           : givenBack(options.foreground);
        for (const auto& [name, value] : options.environment)
            if (name == "TERM") xtermLike_ = !value.starts_with("linux");
        // The title's last row is drawn last.
        ASSERT_TRUE(session_->waitForText("Pressez une touche pour continuer"))
            << session_->screenText();
        ASSERT_TRUE(session_->screenContains("ORBELINE"));
        // The PC's blinking underline cursor, on black whatever the theme.
        if (!xtermLike_) return;
        EXPECT_EQ(session_->screen().cursorShape(), 2) << "not an underline";
        EXPECT_TRUE(session_->screen().cursorBlink());
        EXPECT_EQ(session_->screen().defaultBackground(), ownBackground_.empty() ? "" : "#000000");
        EXPECT_EQ(session_->screen().cursorColour(), ownCursorColour_.empty() ? "" : "#aaaaaa")
            << "a cursor black on black";
    }

    void expectRestored(const std::string& how) {
        EXPECT_TRUE(sameModes(session_->modes(), before_)) << how << ": modes not restored";
        const std::string& out = session_->output();
        const std::size_t left = out.rfind("\x1b[?1049l");
        ASSERT_NE(left, std::string::npos) << how << ": alternate screen not left";
        EXPECT_NE(out.rfind("\x1b[?25h"), std::string::npos) << how << ": cursor not shown";
        EXPECT_NE(out.find("\x1b[?7h", out.rfind("\x1b[?7l")), std::string::npos)
            << how << ": autowrap not back";
        EXPECT_FALSE(session_->screen().altScreen()) << how;
        EXPECT_TRUE(session_->screen().cursorVisible()) << how;
        for (int row = 1; row <= 25; ++row)
            EXPECT_FALSE(session_->screen().doubleWidth(row)) << how << ": row " << row;
        // The terminal's own cursor shape (libvterm's is a block) and
        // background.
        EXPECT_NE(out.find("\x1b[0 q", out.rfind("\x1b[3 q")), std::string::npos)
            << how << ": cursor shape not given back";
        EXPECT_EQ(session_->screen().cursorShape(), 1) << how;
        EXPECT_EQ(session_->screen().defaultBackground(), ownBackground_)
            << how << ": background not given back";
        EXPECT_EQ(session_->screen().cursorColour(), ownCursorColour_)
            << how << ": cursor colour not given back";
    }

    std::unique_ptr<PtySession> session_;
    termios before_{};
    std::string ownBackground_;
    std::string ownCursorColour_;
    bool xtermLike_ = true;
};

TEST_F(ProgramTest, StartsInRawModeOnTheAlternateScreen) {
    start();
    const termios raw = session_->modes();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl+C would interrupt";
    EXPECT_FALSE(raw.c_iflag & IXON) << "Ctrl+S would stop the output";
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_TRUE(session_->screen().altScreen());
    EXPECT_EQ(sizeRequests(session_->output()), std::vector<std::string>{})
        << "a size request, where the window is 80x25 already";
    EXPECT_FALSE(session_->screen().cursorVisible());
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
}

struct SignalCase {
    const char* name;
    int signal;
    bool crash;
};
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class EndingSignal : public ProgramTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignal, RestoresTheTerminalThenEnds) {
    start();
    session_->signal(GetParam().signal);
    const std::optional<Ending> ending = session_->waitForEnd();
    ASSERT_TRUE(ending) << GetParam().name << ": the program did not end";
    if (!GetParam().crash) {
        // The signal takes its course once the terminal is back.
        EXPECT_FALSE(ending->exited) << GetParam().name << " exit " << ending->status;
        EXPECT_EQ(ending->status, GetParam().signal) << GetParam().name;
    } else {
        // A sanitizer may report a crash and exit instead; either way it ends.
        EXPECT_TRUE(!ending->exited || ending->status != 0) << GetParam().name;
    }
    expectRestored(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    FromOutside, EndingSignal,
    ::testing::Values(SignalCase{"SIGTERM", SIGTERM, false}, SignalCase{"SIGHUP", SIGHUP, false},
                      SignalCase{"SIGINT", SIGINT, false}, SignalCase{"SIGQUIT", SIGQUIT, false},
                      SignalCase{"SIGSEGV", SIGSEGV, true}, SignalCase{"SIGABRT", SIGABRT, true},
                      SignalCase{"SIGBUS", SIGBUS, true}, SignalCase{"SIGUSR1", SIGUSR1, false},
                      SignalCase{"SIGUSR2", SIGUSR2, false}, SignalCase{"SIGALRM", SIGALRM, false},
                      SignalCase{"SIGVTALRM", SIGVTALRM, false},
                      SignalCase{"SIGPROF", SIGPROF, false}, SignalCase{"SIGIO", SIGIO, false},
                      SignalCase{"SIGPWR", SIGPWR, false},
                      SignalCase{"SIGSTKFLT", SIGSTKFLT, false},
                      SignalCase{"SIGXCPU", SIGXCPU, false}, SignalCase{"SIGXFSZ", SIGXFSZ, false},
                      SignalCase{"SIGRTMIN", SIGRTMIN, false},
                      SignalCase{"SIGRTMIN_5", SIGRTMIN + 5, false},
                      SignalCase{"SIGRTMAX", SIGRTMAX, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, BrokenPipeIsIgnored) {
    start();
    // Nothing reads from a pipe here: a stray SIGPIPE must not end the run.
    session_->signal(SIGPIPE);
    session_->type(" ");
    ASSERT_TRUE(session_->waitForText("LIRE PLUS VITE")) << session_->screenText();
    session_->signal(SIGTERM);
    const std::optional<Ending> ending = session_->waitForEnd();
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, SIGTERM);
    expectRestored("SIGTERM after SIGPIPE");
}

// The system call a process is blocked in (its number), or -1 when it runs.
long blockedIn(pid_t pid) {
    FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
    if (file == nullptr) return -1;
    long number = -1;
    if (std::fscanf(file, "%ld", &number) != 1) number = -1;
    std::fclose(file);
    return number;
}

// Redraws asked for by resizes until the program's writes wait for a reader
// that never comes, as with a frozen emulator or a stalled remote session.
bool fillTheTerminal(PtySession& session) {
    for (int i = 0; i < 2000; ++i) {
        session.resize(25 + i % 2, 80);
        ::usleep(2000);
        if (blockedIn(session.pid()) == SYS_write) return true;
    }
    return false;
}

TEST_F(ProgramTest, EndingSignalsWhileTheTerminalDoesNotReadStillEndIt) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        start();
        ASSERT_TRUE(fillTheTerminal(*session_)) << "the program's output never filled up";
        session_->signal(signal);
        // Nothing is read meanwhile: the end sequence is given up, not waited for.
        const std::optional<Ending> ending = session_->waitForEndUnread(20s);
        ASSERT_TRUE(ending) << strsignal(signal) << ": stuck writing to a terminal that does not read";
        EXPECT_FALSE(ending->exited);
        EXPECT_EQ(ending->status, signal);
        EXPECT_TRUE(sameModes(session_->modes(), before_)) << strsignal(signal);
    }
}

TEST_F(ProgramTest, KeyCombinationsDoNotInterrupt) {
    start();
    // Ctrl+C, Ctrl+Z, Ctrl+\ and Ctrl+S are keys: the first one answers the
    // title, and nothing kills or stops the program.
    session_->type("\x03");
    session_->type("\x1a\x1c\x13");
    // The third key answered the splash's prompt: the teacher's screen.
    ASSERT_TRUE(session_->waitForText("VOUS VOULEZ")) << session_->screenText();
    EXPECT_NE(session_->output().find("LIRE PLUS VITE"), std::string::npos) << "no splash";
    EXPECT_TRUE(session_->screen().doubleWidth(6)) << "40 columns as double-width lines";
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    expectRestored("SIGTERM on the teacher's screen");
}

TEST_F(ProgramTest, TooSmallAWindowShowsTheNoticeUntilItFits) {
    start();
    session_->resize(20, 60);
    ASSERT_TRUE(session_->waitForText("Agrandissez")) << session_->screenText();
    session_->resize(25, 80);
    ASSERT_TRUE(session_->waitForText("ORBELINE")) << session_->screenText();
    EXPECT_FALSE(session_->screenContains("Agrandissez"));
    // Larger: the screen at the top left, nothing else.
    session_->resize(40, 120);
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->screen().columns() == 120; }));
    ASSERT_TRUE(session_->waitForText("ORBELINE"));
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    expectRestored("after resizes");
}

// A row of the emulated terminal, single-width cells from `column` on.
std::string cellsFrom(const EmulatedTerminal& term, int row, int column, int count) {
    std::string out;
    for (int c = column; c < column + count; ++c) {
        const char32_t g = term.cell(row, c).glyph;
        out += g < 128 ? static_cast<char>(g) : '?';
    }
    return out;
}

// A terminal that reports its cursor's colour gets exactly that back.
TEST_F(ProgramTest, TheCursorColourReportedIsGivenBack) {
    PtyOptions options = programOptions();
    options.cursorColour = "rgb:ffff/0000/0000";
    start(options);
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    expectRestored("cursor colour reported");
    EXPECT_EQ(session_->screen().cursorColour(), "#ff0000");
}

// A terminal that answers no colour question and ignores the colour
// resets (rxvt-unicode): its colours are never changed, so it is not left
// black on black; its cursor, black on the black cells, is drawn by the
// program. One that reports only its background gets only that
// changed and given back.
TEST_F(ProgramTest, ColoursTheTerminalDidNotReportAreNeverChanged) {
    struct Case {
        const char* name;
        std::string background, foreground;
    };
    for (const Case& c : {Case{"no colour answered", "", ""},
                          Case{"only the background answered", kLightTheme, ""}}) {
        PtyOptions options = programOptions();
        options.background = c.background;
        options.foreground = c.foreground;
        options.ignoreColourResets = true;
        options.environment = {{"TERM", "rxvt-unicode-256color"}};
        start(options);
        EXPECT_EQ(session_->output().find("\x1b]12;#"), std::string::npos) << c.name;
        session_->type(" ");
        ASSERT_TRUE(session_->waitForText("LIRE PLUS VITE")) << c.name;
        // Its cursor would be black on black: the program draws the PC's
        // underline itself, after the letters typed.
        session_->type(" ");
        ASSERT_TRUE(session_->waitForText("VOUS VOULEZ")) << c.name;
        session_->type("5");
        ASSERT_TRUE(session_->waitForText("Ce logiciel va te permettre")) << c.name;
        for (int press = 0; press < 10 && !session_->screenContains("TON NOM"); ++press) {
            session_->type(" ");
            session_->pumpUntil([&] { return session_->screenContains("TON NOM"); },
                                std::chrono::seconds(2));
        }
        session_->type("al");
        EXPECT_TRUE(session_->waitForText("TON NOM: AL_")) << c.name << "\n"
                                                            << session_->screenText();
        EXPECT_FALSE(session_->screen().cursorVisible()) << c.name;
        session_->signal(SIGTERM);
        ASSERT_TRUE(session_->waitForEnd()) << c.name;
        expectRestored(c.name);
        EXPECT_EQ(session_->screen().defaultBackground(), givenBack(c.background)) << c.name;
        EXPECT_EQ(session_->screen().cursorColour(), "") << c.name;
        if (c.background.empty()) {
            EXPECT_EQ(session_->output().find("\x1b]11;#"), std::string::npos) << c.name;
        }
    }
}

// How the terminal answers the question "is this line really double
// width?", and the mode that follows.
struct ProbeCase {
    const char* name;
    bool silent = false;
    bool ignoreLineSize = false;
    std::vector<std::pair<std::string, std::string>> environment;
    bool doubleWidth = false;
    bool asked = true;
};
void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProbeAnswer : public ProgramTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeAnswer, ChoosesDoubleWidthOrTheCentredScreen) {
    const ProbeCase& c = GetParam();
    PtyOptions options = programOptions();
    options.silent = c.silent;
    options.ignoreLineSize = c.ignoreLineSize;
    options.environment = c.environment;
    start(options);
    session_->type(" ");
    ASSERT_TRUE(session_->waitForText("LIRE PLUS VITE")) << session_->screenText();
    const EmulatedTerminal& term = session_->screen();
    const std::string& out = session_->output();
    EXPECT_EQ(out.find("\x1b[6n") != std::string::npos, c.asked) << c.name;
    if (c.doubleWidth) {
        // The splash's box from column 11 of 40 double-width cells.
        EXPECT_TRUE(term.doubleWidth(10)) << c.name;
        EXPECT_EQ(cellsFrom(term, 10, 11, 20), "?  LIRE PLUS VITE  ?") << session_->screenText();
    } else {
        // Column 11 of 40 centred in the 80: column 31, on black.
        for (int row = 1; row <= 25; ++row) EXPECT_FALSE(term.doubleWidth(row)) << row;
        // The question's own line aside.
        const std::size_t asked = c.asked ? out.find("\x1b[6n") : 0;
        EXPECT_EQ(out.find("\x1b#6", asked), std::string::npos) << c.name << ": a double-width line";
        EXPECT_EQ(cellsFrom(term, 10, 31, 20), "?  LIRE PLUS VITE  ?") << session_->screenText();
        EXPECT_EQ(cellsFrom(term, 10, 1, 20), std::string(20, ' '));
        EXPECT_FALSE(term.cell(10, 5).defaultColour) << "the margin is the theme's";
    }
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    if (c.asked) {
        expectRestored(c.name);
    } else {
        // The Linux console: no xterm settings at all, so nothing it would
        // print as text.
        EXPECT_EQ(out.find("\x1b]"), std::string::npos) << c.name;
        EXPECT_EQ(out.find("\x1b[3 q"), std::string::npos) << c.name;
        EXPECT_EQ(out.find("\x1b[0 q"), std::string::npos) << c.name;
        EXPECT_TRUE(sameModes(session_->modes(), before_));
        EXPECT_FALSE(session_->screen().altScreen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeAnswer,
    ::testing::Values(
        ProbeCase{"double_width_answered", false, false, {}, true},
        // rxvt-unicode, VTE, tmux: the cursor goes to the last column.
        ProbeCase{"single_width_answered", false, true, {}, false},
        ProbeCase{"no_answer", true, false, {}, false},
        // The answer wins over the environment, which may be inherited.
        ProbeCase{"TMUX_set_but_double_width_answered", false, false,
                  {{"TMUX", "/tmp/tmux-1000/default,4242,0"}}, true},
        ProbeCase{"VTE_VERSION_set_and_single_width_answered", false, true,
                  {{"VTE_VERSION", "7006"}}, false},
        // The Linux console ignores line sizes: centred, nothing asked.
        ProbeCase{"linux_console", false, false, {{"TERM", "linux"}}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A key typed while the program waits for the terminal's answer (here a
// terminal that never answers) is a key like any other: it passes the title.
TEST_F(ProgramTest, AKeyTypedWhileTheTerminalIsAskedIsKept) {
    PtyOptions options = programOptions();
    options.silent = true;
    PtySession session(options);
    session.type(" ");
    ASSERT_TRUE(session.waitForText("LIRE PLUS VITE")) << session.screenText();
    session.signal(SIGTERM);
    ASSERT_TRUE(session.waitForEnd());
}

// The window asked to grow only when it is too small, never to shrink, and
// asked back at the end.
struct SizeCase {
    int rows;
    int columns;
    const char* request;  // nullptr: none
    const char* back;
};

TEST_F(ProgramTest, TheSizeRequestOnlyWhenTheWindowIsTooSmall) {
    const SizeCase cases[] = {
        {25, 80, nullptr, nullptr},
        {30, 100, nullptr, nullptr},
        {40, 120, nullptr, nullptr},
        {20, 70, "\x1b[8;25;80t", "\x1b[8;20;70t"},
        {20, 100, "\x1b[8;25;100t", "\x1b[8;20;100t"},
        {30, 60, "\x1b[8;30;80t", "\x1b[8;30;60t"},
    };
    for (const SizeCase& c : cases) {
        const std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        PtyOptions options = programOptions();
        options.rows = c.rows;
        options.columns = c.columns;
        PtySession session(options);
        const bool small = c.request != nullptr;
        ASSERT_TRUE(session.waitForText(small ? "Agrandissez" : "Pressez une touche"))
            << name << "\n" << session.screenText();
        session.signal(SIGTERM);
        ASSERT_TRUE(session.waitForEnd()) << name;
        const std::string& out = session.output();
        const std::vector<std::string> requests = sizeRequests(out);
        if (!small) {
            EXPECT_EQ(requests, std::vector<std::string>{}) << name << ": asked to change size";
            continue;
        }
        // Grow at the start, the size as it was at the end.
        EXPECT_EQ(requests, (std::vector<std::string>{c.request, c.back})) << name;
        EXPECT_NE(out.find(c.back, out.rfind("\x1b[?1049l")), std::string::npos)
            << name << ": the size not asked back at the end";
    }
}

TEST_F(ProgramTest, ALargerWindowThatDoesNotShrinkHasTheScreenInItsMiddle) {
    PtyOptions options = programOptions();
    options.rows = 30;
    options.columns = 100;
    start(options);
    // The title's prompt, row 24, on row 26; its 80 columns from column 11.
    const EmulatedTerminal& term = session_->screen();
    EXPECT_EQ(cellsFrom(term, 26, 11 + 33, 33), "Pressez une touche pour continuer")
        << session_->screenText();
    for (int row : {1, 2, 28, 29, 30})
        EXPECT_EQ(cellsFrom(term, row, 1, 100), std::string(100, ' ')) << "row " << row;
    EXPECT_FALSE(term.cell(1, 1).defaultColour);
    session_->type(" ");
    ASSERT_TRUE(session_->waitForText("LIRE PLUS VITE")) << session_->screenText();
    // The splash in double-width cells: column 11 of 40 after a margin of 5.
    EXPECT_TRUE(term.doubleWidth(12));
    EXPECT_EQ(cellsFrom(term, 12, 5 + 11, 20), "?  LIRE PLUS VITE  ?");
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    expectRestored("in a larger window");
}

TEST_F(ProgramTest, StopFromOutsideRestoresAndContinueTakesTheTerminalBack) {
    start();
    session_->signal(SIGTSTP);
    ASSERT_TRUE(session_->waitForStop()) << "not stopped";
    expectRestored("stopped");

    session_->signal(SIGCONT);
    ASSERT_TRUE(session_->pumpUntil([&] {
        return session_->screen().altScreen() && session_->screenContains("ORBELINE");
    })) << session_->screenText();
    EXPECT_FALSE(session_->modes().c_lflag & ICANON) << "raw mode again";
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
    expectRestored("after continuing");
}

TEST_F(ProgramTest, TerminalClosingEndsTheProgram) {
    start();
    session_->hangUp();
    const std::optional<Ending> ending = session_->waitForEnd();
    ASSERT_TRUE(ending) << "still running after its terminal closed";
    EXPECT_FALSE(ending->exited && ending->status == 0);
}

TEST_F(ProgramTest, TerminalClosingEndsTheProgramInOrderWhenHangupIsIgnored) {
    PtyOptions options = programOptions();
    options.ignoreHangup = true;  // as under nohup: only the input tells
    start(options);
    session_->hangUp();
    const std::optional<Ending> ending = session_->waitForEnd();
    ASSERT_TRUE(ending) << "still running after its terminal closed";
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 1);
    EXPECT_NE(session_->errorOutput().find("interrompue"), std::string::npos)
        << session_->errorOutput();
}

TEST_F(ProgramTest, TrueColourWhenTheTerminalSaysSo) {
    PtyOptions options = programOptions();
    options.environment = {{"COLORTERM", "truecolor"}};
    start(options);
    EXPECT_NE(session_->output().find("38;2;170;170;170"), std::string::npos)
        << "light grey from the VGA palette";
    session_->signal(SIGTERM);
    ASSERT_TRUE(session_->waitForEnd());
}

// A whole session typed as a pupil would, to "3  FIN": a returning pupil at
// level 99, whose lists go by themselves at once, in a training of ten.
TEST_F(ProgramTest, SessionEndsWithFinOnTheLastMenu) {
    start();
    struct Step {
        std::vector<const char*> shows;  // all of these on the screen
        const char* keys;
        // The intro drops a key typed before it: one that lands as its frame
        // goes out (a robot is that quick on a loaded machine) is pressed again.
        bool again = false;
    };
    const Step steps[] = {
        {{"Pressez une touche"}, " "},
        {{"LIRE PLUS VITE", "Appuie sur une touche"}, " "},
        {{"VOUS VOULEZ", "5...CM2"}, "5"},
        {{"Ce logiciel va te permettre", "Appuie sur une touche"}, " ", true},
        {{"TON NOM"}, "zoe\r"},
        {{"ZOE", "OUI/NON"}, "oui\r"},
        {{"AU TEST DE CONTROLE"}, "99\r"},
        {{"TU VEUX", "2  T'ENTRAINER"}, "2"},
    };
    const auto showsAll = [&](const Step& step) {
        for (const char* text : step.shows)
            if (!session_->screenContains(text)) return false;
        return true;
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(session_->pumpUntil([&] { return showsAll(step); }))
            << "waiting for " << step.shows[0] << ":\n"
            << session_->screenText();
        session_->type(step.keys);
        for (int press = 1; step.again && press < 10; ++press) {
            if (session_->pumpUntil([&] { return !showsAll(step); }, std::chrono::seconds(2)))
                break;
            session_->type(step.keys);
        }
    }
    // Ten trials: each answer screen gets a number; then "NON" to the
    // question whether to go on, and "3" on the last menu.
    int answers = 0;
    for (;;) {
        ASSERT_TRUE(session_->pumpUntil([&] {
            return session_->screenContains("TON NUMERO") ||
                   session_->screenContains("ON CONTINUE");
        })) << "after "
            << answers << " answers:\n"
            << session_->screenText();
        if (session_->screenContains("ON CONTINUE")) break;
        session_->type("1\r");
        ++answers;
        ASSERT_TRUE(session_->pumpUntil([&] { return !session_->screenContains("TON NUMERO"); }))
            << session_->screenText();
    }
    EXPECT_EQ(answers, 10);
    ASSERT_TRUE(session_->waitForText("   NON"));
    session_->type("NON\r");
    ASSERT_TRUE(session_->waitForText("3  FIN")) << session_->screenText();
    session_->type("3");
    const std::optional<Ending> ending = session_->waitForEnd();
    ASSERT_TRUE(ending) << session_->screenText();
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session_->errorOutput(), "");
    expectRestored("3  FIN");
}

// Options and refusals, without a terminal.
TEST(ProgramOptions, HelpIsFrenchAndSaysHowASessionEnds) {
    const Captured run = runCaptured(kProgram, {"--help"});
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_NE(run.out.find("3  FIN"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos);
    EXPECT_NE(run.out.find("lecture rapide"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(ProgramOptions, VersionPrintsTheVersion) {
    const Captured run = runCaptured(kProgram, {"--version"});
    EXPECT_TRUE(run.ending.exited);
    EXPECT_EQ(run.ending.status, 0);
    EXPECT_EQ(run.out, std::string("orbeline ") + orbeline::kVersion + "\n");
}

class ProgramRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ProgramRefuses, WithOneLineAndStatusTwo) {
    expectRefused(kProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRefuses,
    ::testing::Values(Refusal{"unknown_option", {"--bogus"}, {}, "--bogus"},
                      Refusal{"short_option", {"-x"}, {}, "-x"},
                      Refusal{"argument", {"fichier"}, {}, "fichier"},
                      Refusal{"unknown_after_help", {"--help", "--bogus"}, {}, "--bogus"},
                      // Without a display either: a developer's own desktop must not get a window.
                      Refusal{"no_terminal", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "terminal"}),
    [](const auto& info) { return std::string(info.param.name); });

// Typed at a terminal with the output sent to a file, and no display: the
// line says the output is not a terminal.
TEST(ProgramRedirected, OutputToAFileWithoutADisplaySaysTheOutputIsNoTerminal) {
    PtyOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "exec \"$0\" > /dev/null", kProgram};
    options.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    PtySession session(options);
    const std::optional<Ending> ending = session.waitForEnd();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 2);
    const std::string err = session.errorOutput();
    EXPECT_NE(err.find("la sortie standard n'est pas un terminal"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(session.output(), "") << "nothing drawn";
}

struct TermCase {
    const char* name;
    const char* term;
};
void PrintTo(const TermCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramRefusesTerm : public ::testing::TestWithParam<TermCase> {};

TEST_P(ProgramRefusesTerm, OnARealTerminalToo) {
    PtyOptions options = programOptions();
    options.environment = {{"TERM", GetParam().term}};
    PtySession session(options);
    const termios before = session.modesAtStart();
    const std::optional<Ending> ending = session.waitForEnd();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 2);
    EXPECT_NE(session.errorOutput().find("TERM"), std::string::npos) << session.errorOutput();
    EXPECT_TRUE(sameModes(session.modes(), before));
    EXPECT_EQ(session.output(), "") << "nothing drawn";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramRefusesTerm,
                         ::testing::Values(TermCase{"dumb", "dumb"}, TermCase{"unset", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that expects another character set than UTF-8 is refused in
// one line written in its own codeset, and left untouched; C, POSIX and the
// UTF-8 locales run.
struct CodesetCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    bool refused;
};
void PrintTo(const CodesetCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramCodeset : public ::testing::TestWithParam<CodesetCase> {};

TEST_P(ProgramCodeset, RefusedOrRunAsTheLocaleSays) {
    const CodesetCase& c = GetParam();
    PtyOptions options = programOptions();
    options.environment = c.environment;
    PtySession session(options);
    const termios before = session.modesAtStart();
    if (c.refused) {
        const std::optional<Ending> ending = session.waitForEnd();
        ASSERT_TRUE(ending);
        EXPECT_TRUE(ending->exited);
        EXPECT_EQ(ending->status, 2);
        const std::string err = session.errorOutput();
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("UTF-8"), std::string::npos) << err;
        // Latin-1: "écrit" with é as the one byte 0xE9, no UTF-8 sequence.
        EXPECT_NE(err.find("\xE9" "crit"), std::string::npos) << err;
        EXPECT_EQ(err.find('\xC3'), std::string::npos) << err;
        EXPECT_TRUE(sameModes(session.modes(), before));
        EXPECT_EQ(session.output(), "") << "nothing drawn";
    } else {
        ASSERT_TRUE(session.waitForText("Pressez une touche pour continuer"))
            << session.screenText();
        session.signal(SIGTERM);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_TRUE(sameModes(session.modes(), before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCodeset,
    ::testing::Values(
        CodesetCase{"latin1_lang", {{"LANG", "fr_FR.ISO-8859-1"}}, true},
        CodesetCase{"latin9_lc_all", {{"LC_ALL", "fr_FR.ISO-8859-15@euro"}}, true},
        CodesetCase{"latin1_lc_ctype_over_utf8_lang",
                    {{"LANG", "fr_FR.UTF-8"}, {"LC_CTYPE", "fr_FR.ISO8859-1"}},
                    true},
        CodesetCase{"c_lc_all_over_latin1", {{"LANG", "fr_FR.ISO-8859-1"}, {"LC_ALL", "C"}},
                    false},
        CodesetCase{"posix", {{"LANG", "POSIX"}}, false},
        CodesetCase{"utf8", {{"LANG", "fr_FR.UTF-8"}}, false},
        CodesetCase{"utf8_lower", {{"LC_ALL", "fr_FR.utf8"}}, false},
        CodesetCase{"unset", {{"LANG", ""}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbeline::testing
