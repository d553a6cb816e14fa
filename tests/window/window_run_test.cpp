// The real program in its own window on a private X server: screens compared
// pixel for pixel with what the pixel screen draws, a robot pupil through a
// whole evaluation and "3  FIN", and the window closed in the middle of a
// list.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/e2e/terminal_pupil.hpp"
#include "tests/window/window_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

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
    // A school laptop's screen: the 14x28 font, 1120x700.
    session_->resizeWindow(1366, 768);
    ASSERT_TRUE(session_->pumpUntil([&] {
        return session_->frames().back().font == pixels::FontSize::Cell14x28;
    })) << "no frame in the 14x28 font after the resize";
    EXPECT_EQ(session_->frames().back().x, 123);
    EXPECT_EQ(session_->frames().back().width, 1120);
    expectShownExactly("splash in a laptop's window");
    session_->resizeWindow(1280, 800);
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().back().x == 0; }));

    pupil_->type(" ");
    pupil_->await(ScreenKind::Teacher);
    pupil_->type("1");
    pupil_->await(ScreenKind::Intro);
    pupil_->leave(ScreenKind::Intro, " ");
    pupil_->await(ScreenKind::Name);
    pupil_->signInNewFromName("lea", "CP");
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
    pupil_->signInNewFromName("tom", "CP");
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
    // The 10x20 font doubled fills this screen.
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().back().width == 1600; }, 10s));
    EXPECT_EQ(session_->frames().back().x, 0);
    expectShownExactly("full screen");
    session_->press(XK_Return, true);
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->windowSize() == std::make_pair(1280, 800); }, 10s));
    session_->press(XK_c, false, true);
    pupil_->type("e");
    ASSERT_TRUE(session_->pumpUntil([&] {
        return rowTrimmed(session_->screen(), 2) == "TON NOM: ZOE";
    })) << dump(session_->screen());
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

// A French keyboard's number row without Shift (& é " ' ( - è _ ç à) at
// every screen that waits for a number; AltGr's characters typed, Alt and
// Ctrl+Alt chords giving nothing.
TEST_F(WindowRun, AFrenchNumberRowAnswersEveryNumberScreen) {
    start({}, "fr");
    const unsigned long numberRow[] = {XK_agrave,     XK_ampersand, XK_eacute, XK_quotedbl,
                                       XK_apostrophe, XK_parenleft, XK_minus,  XK_egrave,
                                       XK_underscore, XK_ccedilla};
    const auto typeNumber = [&](int number) {
        for (const char digit : std::to_string(number)) session_->press(numberRow[digit - '0']);
    };
    pupil_->await(ScreenKind::Title);
    pupil_->type(" ");
    pupil_->await(ScreenKind::Splash);
    pupil_->type(" ");
    pupil_->await(ScreenKind::Teacher);
    typeNumber(6);  // no choice: the screen waits
    typeNumber(5);
    pupil_->await(ScreenKind::Intro);
    pupil_->leave(ScreenKind::Intro, " ");
    pupil_->await(ScreenKind::Name);
    // Léa, Alt+Shift+& (Alt+1), Ctrl+Alt+A, AltGr+à (@) and AltGr+e (€,
    // not in the character set): the é is a letter here, Alt and Ctrl+Alt
    // chords give nothing, AltGr types its @.
    session_->press(XK_l);
    session_->press(XK_eacute);
    session_->press(XK_a);
    session_->press(XK_1, true);
    session_->press(XK_a, true, true);
    session_->pressAltGr(XK_at);
    session_->pressAltGr(XK_EuroSign);
    ASSERT_TRUE(session_->pumpUntil([&] {
        return rowTrimmed(session_->screen(), 2) == "TON NOM: LEA@";
    })) << dump(session_->screen());
    session_->press(XK_BackSpace);
    pupil_->type("\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("oui\r");
    pupil_->await(ScreenKind::ControlTest);
    typeNumber(21);
    ASSERT_TRUE(session_->pumpUntil([&] {
        return rowTrimmed(session_->screen(), 11) == "AU TEST DE CONTROLE: 21";
    })) << dump(session_->screen());
    pupil_->type("\r");
    pupil_->await(ScreenKind::ActivityMenu);
    typeNumber(3);  // no activity: the menu is drawn again
    typeNumber(2);
    int right = 0;
    for (int trial = 0; trial < 10; ++trial) {
        const int cue = pupil_->awaitList(20);
        pupil_->type(" ");
        pupil_->await(ScreenKind::Answer);
        const std::size_t from = session_->frames().size();
        typeNumber(cue);
        session_->press(XK_Return);
        if (pupil_->awaitVerdict(from)) ++right;
    }
    EXPECT_EQ(right, 10) << "every number typed with the number row was judged right";
    pupil_->await(ScreenKind::Continue);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::NextStep);
    EXPECT_EQ(rowTrimmed(session_->screen(), 5), "1  LEA, C 'EST ENCORE A TOI");
    typeNumber(4);  // no choice: drawn again
    typeNumber(2);
    pupil_->await(ScreenKind::Intro);
}

// The window uploads exactly the part of the image the pixel screen
// changed: every frame's box applied to the image kept from the frames
// before gives the whole frame, also when only the cursor moved along its
// row (a blank typed over a blank in a typed line), where the cells stay the
// same, and when it only blinked, where the box is the cursor's lines alone.
TEST_F(WindowRun, ThePartUploadedForEachFrameMakesTheWholeFrame) {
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
    // Two blinks at the field, off then on.
    const std::size_t still = session_->frames().size();
    ASSERT_TRUE(session_->pumpUntil([&] { return session_->frames().size() >= still + 2; }));
    pixels::Image kept;
    std::optional<pixels::FontSize> font;
    int blinks = 0;
    const TraceFrame* before = nullptr;
    for (const TraceFrame& frame : session_->frames()) {
        ASSERT_GE(frame.boxHeight, 0) << "frame " << frame.number << " tells no box";
        const pixels::Image whole =
            pixels::render(RebuiltScreen(frame).screen(), frame.font, frame.cursorOn);
        if (font != frame.font) {
            kept = pixels::Image{whole.width, whole.height,
                                 std::vector<pixels::Pixel>(whole.pixels.size(), 0)};
            font = frame.font;
        }
        for (int y = frame.boxY; y < frame.boxY + frame.boxHeight; ++y)
            for (int x = frame.boxX; x < frame.boxX + frame.boxWidth; ++x) {
                const auto at =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(whole.width) +
                    static_cast<std::size_t>(x);
                kept.pixels[at] = whole.pixels[at];
            }
        ASSERT_TRUE(kept.pixels == whole.pixels)
            << "frame " << frame.number << " (box " << frame.boxX << "," << frame.boxY << " "
            << frame.boxWidth << "x" << frame.boxHeight << ") leaves stale pixels";
        if (before != nullptr && before->image == frame.image &&
            before->cursorOn != frame.cursorOn && frame.font == before->font) {
            // A blink: the cursor's lines of its cell, nothing more.
            const int lines = pixels::cursorLines(frame.font);
            EXPECT_EQ(frame.boxHeight, lines) << "frame " << frame.number;
            EXPECT_EQ(frame.boxWidth, pixels::cellWidth(frame.font, frame.image.width))
                << "frame " << frame.number;
            ++blinks;
        }
        before = &frame;
    }
    EXPECT_GE(blinks, 2);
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
