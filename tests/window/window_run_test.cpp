// The real program in its own window on a private X server: screens compared
// pixel for pixel with what the pixel screen draws, a robot pupil through a
// whole evaluation and "3  FIN", and the window closed in the middle of a
// list.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/terminal_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

// A pupil at the window: reads the screens the terminal tests' way, from the
// frames replayed in an emulated terminal.
class WindowPupil {
public:
    explicit WindowPupil(WindowSession& session) : session_(session) {}

    void await(ScreenKind kind) {
        if (!session_.pumpUntil([&] { return kindOf(session_.screen()) == kind; }))
            throw StepFailed(std::string("waited in vain for the ") + nameOf(kind) +
                             " screen; the window shows:\n" + dump(session_.screen()));
    }
    void type(std::string_view keys) { session_.type(keys); }
    // A key on a screen that drops what was typed before it (the intro, the
    // results): a key that lands as its frame goes out counts as typed ahead
    // (a robot is that quick on a loaded machine), so press again while the
    // screen stays, as a pupil would.
    void leave(ScreenKind kind, std::string_view keys) {
        for (int press = 1;; ++press) {
            type(keys);
            if (session_.pumpUntil([&] { return kindOf(session_.screen()) != kind; },
                                   std::chrono::seconds(2)))
                return;
            if (press == 10)
                throw StepFailed(std::string("the ") + nameOf(kind) +
                                 " screen stays after ten keys; the window shows:\n" +
                                 dump(session_.screen()));
        }
    }

    // Title, splash, the CP limit and the intro, up to the name field.
    void startUpToName() {
        await(ScreenKind::Title);
        type(" ");
        await(ScreenKind::Splash);
        type(" ");
        await(ScreenKind::Teacher);
        type("1");
        await(ScreenKind::Intro);
        leave(ScreenKind::Intro, " ");
        await(ScreenKind::Name);
    }

    int awaitList(int listSize) {
        ListReading reading;
        if (!session_.pumpUntil([&] {
                reading = readList(session_.screen(), listSize);
                return reading.answer.has_value();
            }))
            throw StepFailed("no complete list; the window shows:\n" + dump(session_.screen()));
        return *reading.answer;
    }

    // The verdict of the frames since `from`: true JUSTE, false FAUX.
    bool awaitVerdict(std::size_t from) {
        std::optional<bool> verdict;
        const auto says = [](const TraceFrame& frame, std::string_view word) {
            for (int row = 1; row <= 25; ++row) {
                std::string text;
                for (int column = 1; column <= frame.image.width; ++column)
                    text += static_cast<char>(frame.image.at(row, column).code);
                if (text.find(word) != std::string::npos) return true;
            }
            return false;
        };
        session_.pumpUntil([&] {
            for (std::size_t i = from; i < session_.frames().size() && !verdict; ++i) {
                if (says(session_.frames()[i], "JUSTE")) verdict = true;
                if (says(session_.frames()[i], "FAUX")) verdict = false;
            }
            return verdict.has_value();
        });
        if (!verdict) throw StepFailed("no verdict; the window shows:\n" + dump(session_.screen()));
        return *verdict;
    }

    // One trial: space once the list is complete, then the cue's number.
    bool answerTrial(int listSize) {
        const int cue = awaitList(listSize);
        type(" ");
        await(ScreenKind::Answer);
        const std::size_t from = session_.frames().size();
        type(std::to_string(cue) + "\r");
        return awaitVerdict(from);
    }

private:
    WindowSession& session_;
};

class WindowRun : public ::testing::Test {
protected:
    void start(std::vector<std::string> arguments = {}, std::string layout = {}) {
        WindowOptions options;
        options.arguments = std::move(arguments);
        if (!layout.empty()) {
            options.keyboardLayout = std::move(layout);
            // A desktop's language: the X input method composes dead keys in it.
            options.environment = {{"LANG", "C.UTF-8"}};
        }
        session_ = std::make_unique<WindowSession>(kProgram, options);
        pupil_ = std::make_unique<WindowPupil>(*session_);
    }
    void expectShownExactly(const char* what) {
        std::string why;
        EXPECT_TRUE(session_->showsLastFrame(why)) << what << ": " << why << "\n"
                                                   << dump(session_->screen());
    }

    std::unique_ptr<WindowSession> session_;
    std::unique_ptr<WindowPupil> pupil_;
};

TEST_F(WindowRun, ScreensArePixelExactThenAWholeEvaluationThenFin) {
    start();
    // Opened at the largest picture that fits nine tenths of the 1600x1000
    // screen: the large font's.
    EXPECT_EQ(session_->windowSize(), std::make_pair(1280, 800));
    pupil_->await(ScreenKind::Title);
    expectShownExactly("title");
    pupil_->type(" ");
    pupil_->await(ScreenKind::Splash);
    ASSERT_EQ(session_->frames().back().image.width, 40);
    // The 40 columns take the whole width of the window.
    EXPECT_EQ(session_->frames().back().width, 1280);
    expectShownExactly("splash");
    // A window of another shape: the same screen, centred on black.
    session_->resizeWindow(1500, 900);
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().back().x != 0; }))
        << "no frame placed again after the resize";
    expectShownExactly("splash in a wider window");
    // A school laptop's screen: the medium font, 960x600.
    session_->resizeWindow(1366, 768);
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->frames().back().font == pixels::FontSize::Medium; }))
        << "no frame in the medium font after the resize";
    EXPECT_EQ(session_->frames().back().x, 203);
    EXPECT_EQ(session_->frames().back().width, 960);
    expectShownExactly("splash in a laptop's window");
    session_->resizeWindow(1280, 800);
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().back().x == 0; }));

    pupil_->type(" ");
    pupil_->await(ScreenKind::Teacher);
    pupil_->type("1");
    pupil_->await(ScreenKind::Intro);
    pupil_->leave(ScreenKind::Intro, " ");
    pupil_->await(ScreenKind::Name);
    pupil_->type("lea\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    pupil_->type("CP\r");
    pupil_->await(ScreenKind::ActivityMenu);
    pupil_->type("1");

    int right = 0;
    for (int trial = 1; trial <= 20; ++trial) {
        if (trial == 1) {
            pupil_->awaitList(40);
            expectShownExactly("evaluation list");
        }
        right += pupil_->answerTrial(40) ? 1 : 0;
    }
    EXPECT_EQ(right, 20);
    pupil_->await(ScreenKind::Results);
    expectShownExactly("results");
    EXPECT_EQ(rowTrimmed(session_->screen(), 1), "NOM:LEA");
    EXPECT_EQ(rowTrimmed(session_->screen(), 5), "NOUVEAU NIVEAU =  25");
    pupil_->leave(ScreenKind::Results, "\r");
    pupil_->await(ScreenKind::NextStep);
    expectShownExactly("next step");
    pupil_->type("3");
    const std::optional<Ending> ending = session_->waitForEnd(30s);
    ASSERT_TRUE(ending) << dump(session_->screen());
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session_->errorOutput(), "");
}

TEST_F(WindowRun, ClosingTheWindowMidListEndsAtOnceWithStatusZero) {
    start();
    pupil_->startUpToName();
    pupil_->type("tom\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    pupil_->type("CP\r");
    pupil_->await(ScreenKind::ActivityMenu);
    pupil_->type("1");
    pupil_->awaitList(40);
    session_->closeWindow();
    // A list lasts half a minute: the end comes long before it.
    const std::optional<Ending> ending = session_->waitForEnd(10s);
    ASSERT_TRUE(ending) << "still running after the window closed";
    EXPECT_TRUE(ending->exited);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session_->errorOutput(), "");
}

TEST_F(WindowRun, AltEnterTogglesFullScreenAsNoKeyAndCtrlCIsAKey) {
    start({"--fenetre"});
    pupil_->startUpToName();
    pupil_->type("zo");
    // Alt+Enter would end the name if it reached the core as Enter; Ctrl+C
    // is the key 3, which the name field ignores.
    session_->press(XK_Return, true);
    // Full screen: here, with no window manager, the window covers the
    // screen itself; the next Alt+Enter gives it its size back.
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->windowSize() == std::make_pair(1600, 1000); }, 10s));
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().back().x == 160; }, 10s));
    expectShownExactly("full screen");
    session_->press(XK_Return, true);
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->windowSize() == std::make_pair(1280, 800); }, 10s));
    session_->press(XK_c, false, true);
    pupil_->type("e");
    ASSERT_TRUE(session_->pumpUntil([&] { return rowTrimmed(session_->screen(), 2) == "TON NOM: ZOE"; }))
        << dump(session_->screen());
    EXPECT_EQ(kindOf(session_->screen()), ScreenKind::Name);
    EXPECT_FALSE(session_->waitForEnd(0ms));
    pupil_->type("\r");
    pupil_->await(ScreenKind::UsedBefore);
}

TEST_F(WindowRun, AFrenchKeyboardTypesAccentsAndDeadKeys) {
    start({}, "fr");
    pupil_->startUpToName();  // the 1 is Shift+& on this keyboard
    pupil_->type("lea\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    // The keys of the top row, then a circumflex and a diaeresis on dead keys.
    for (const unsigned long key : {XK_eacute, XK_egrave, XK_agrave, XK_ccedilla})
        session_->press(key);
    session_->press(XK_dead_circumflex);
    session_->press(XK_e);
    session_->press(XK_dead_diaeresis);
    session_->press(XK_i);
    ASSERT_TRUE(session_->pumpUntil([&] {
        return rowTrimmed(session_->screen(), 15) == "(CP CE1 CE2 CM1 CM2) : ? éèàçêï";
    })) << dump(session_->screen());
    expectShownExactly("accents typed on a French keyboard");
}

// The window uploads exactly the image rows the pixel screen changed: every
// frame's band applied to the image kept from the frames before gives the
// whole frame, also when only the cursor moved along its row (a blank typed
// over a blank in a typed line), where the cells stay the same.
TEST_F(WindowRun, TheRowsUploadedForEachFrameMakeTheWholeFrame) {
    start();
    pupil_->startUpToName();
    pupil_->type("ana\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    const std::size_t typed = session_->frames().size();
    pupil_->type("  ");
    ASSERT_TRUE(session_->pumpUntil([&] {
        return session_->frames().size() > typed &&
               session_->frames().back().image.cursorColumn ==
                   session_->frames()[typed - 1].image.cursorColumn + 2;
    })) << dump(session_->screen());
    pixels::Image kept;
    std::optional<pixels::FontSize> font;
    for (const TraceFrame& frame : session_->frames()) {
        ASSERT_GE(frame.bandHeight, 0) << "frame " << frame.number << " tells no band";
        const pixels::Image whole =
            pixels::render(RebuiltScreen(frame).screen(), frame.font, frame.cursorOn);
        if (font != frame.font) {
            kept = pixels::Image{whole.width, whole.height,
                                 std::vector<pixels::Pixel>(whole.pixels.size(), 0)};
            font = frame.font;
        }
        const auto from = static_cast<std::size_t>(frame.bandY) * static_cast<std::size_t>(whole.width);
        const auto count = static_cast<std::size_t>(frame.bandHeight) * static_cast<std::size_t>(whole.width);
        std::copy_n(whole.pixels.begin() + static_cast<std::ptrdiff_t>(from), count,
                    kept.pixels.begin() + static_cast<std::ptrdiff_t>(from));
        ASSERT_TRUE(kept.pixels == whole.pixels)
            << "frame " << frame.number << " (band " << frame.bandY << " +" << frame.bandHeight
            << ") leaves stale rows";
    }
}

// A window the desktop lets become smaller than the picture shows the
// terminal's notice, and the list's time stands still behind it: the list
// comes back whole when the window is large again, and only then runs out.
TEST_F(WindowRun, AListStandsStillWhileTheWindowIsTooSmall) {
    start();
    pupil_->startUpToName();
    pupil_->type("banc\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("oui\r");
    pupil_->await(ScreenKind::ControlTest);
    pupil_->type("30\r");  // a list of 4239 polls, 2.1 s
    pupil_->await(ScreenKind::ActivityMenu);
    pupil_->type("1");
    pupil_->awaitList(40);
    const auto [width, height] = session_->windowSize();
    session_->resizeWindow(500, 350);
    // Twice the list's time while the notice stands for it.
    session_->pumpUntil([] { return false; }, 4300ms);
    EXPECT_EQ(kindOf(session_->screen()), ScreenKind::List) << dump(session_->screen());
    const std::size_t before = session_->frames().size();
    session_->resizeWindow(width, height);
    // Drawn whole again, the list still there; then its end by itself.
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().size() > before; }))
        << dump(session_->screen());
    EXPECT_EQ(kindOf(session_->screen()), ScreenKind::List) << dump(session_->screen());
    pupil_->await(ScreenKind::Answer);
}

}  // namespace
}  // namespace orbeline::testing
