// The window on a desktop (Xvfb with openbox, Debian's light window
// manager): a drag below the minimum size keeps the picture, F11 toggles
// full screen as no key, the pointer hides while typing in full screen, a
// second copy is not placed on top of the first, the bell says nothing
// without a sound device; and the window's world ending from outside (the
// X server killed, the connection cut as xkill does, the window destroyed)
// mid-list ends the run with one French line.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/window/window_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

class WindowDesktop : public ::testing::Test {
protected:
    void start(std::vector<std::string> arguments = {},
               std::vector<std::pair<std::string, std::string>> environment = {}) {
        WindowOptions options;
        options.arguments = std::move(arguments);
        options.environment = std::move(environment);
        options.windowManager = true;
        session_ = std::make_unique<WindowSession>(kProgram, options);
        pupil_ = std::make_unique<WindowPupil>(*session_);
    }
    void expectShownExactly(const char* what) {
        std::string why;
        EXPECT_TRUE(session_->showsLastFrame(why)) << what << ": " << why << "\n"
                                                   << dump(session_->screen());
    }
    std::string nameRow() { return rowTrimmed(session_->screen(), 2); }

    std::unique_ptr<WindowSession> session_;
    std::unique_ptr<WindowPupil> pupil_;
};

TEST_F(WindowDesktop, DraggedBelowItsMinimumTheWindowKeepsItsSmallestPicture) {
    start({"--fenetre"});
    pupil_->startUpToName();
    pupil_->type("zoe");
    ASSERT_TRUE(session_->pumpUntil([&] { return nameRow() == "TON NOM: ZOE"; }));
    // The smallest picture: 640x400, the small font's.
    EXPECT_EQ(session_->minimumSize(), std::make_optional(std::make_pair(640, 400)));
    // Towards 379x237, where the picture would be lost.
    const auto [width, height] = session_->windowSize();
    session_->dragFrameCorner(379 - width, 237 - height);
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->frames().back().font == pixels::FontSize::Small; }, 10s))
        << "no frame in the small font after the drag";
    EXPECT_EQ(session_->windowSize(), std::make_pair(640, 400));
    EXPECT_EQ(session_->frames().back().x, 0);
    EXPECT_EQ(session_->frames().back().width, 640);
    expectShownExactly("the name field after the drag");
    EXPECT_EQ(nameRow(), "TON NOM: ZOE");
}

TEST_F(WindowDesktop, F11TwiceIsFullScreenAndBackAsNoKeyThePointerHiddenWhileTyping) {
    start({"--fenetre"});
    pupil_->startUpToName();
    pupil_->type("zo");
    ASSERT_TRUE(session_->pumpUntil([&] { return nameRow() == "TON NOM: ZO"; }));
    session_->press(XK_F11);
    // The window manager makes it cover the screen.
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->windowSize() == std::make_pair(1600, 1000); }, 10s))
        << "not full screen after F11";
    // The picture fitWindow gives the whole screen, centred.
    const pixels::Fit full = pixels::fitWindow(1600, 1000);
    ASSERT_TRUE(session_->pumpUntil(
        [&] {
            return session_->frames().back().x == full.x &&
                   session_->frames().back().width == full.width;
        },
        10s));
    expectShownExactly("full screen");
    // The mouse over the picture shows; a key hides it; the mouse moved
    // brings it back.
    session_->movePointer(800, 500);
    ASSERT_TRUE(session_->pumpUntil([&] { return !session_->pointerHidden(); }, 5s))
        << "no pointer over the full-screen window";
    pupil_->type("e");
    ASSERT_TRUE(session_->pumpUntil([&] { return nameRow() == "TON NOM: ZOE"; }));
    EXPECT_TRUE(session_->pumpUntil([&] { return session_->pointerHidden(); }, 5s))
        << "the pointer stays over the picture while typing";
    session_->movePointer(700, 400);
    EXPECT_TRUE(session_->pumpUntil([&] { return !session_->pointerHidden(); }, 5s))
        << "the pointer stays hidden when the mouse moves";
    pupil_->type("s");
    EXPECT_TRUE(session_->pumpUntil([&] { return session_->pointerHidden(); }, 5s));
    session_->press(XK_F11);
    ASSERT_TRUE(session_->pumpUntil(
        [&] { return session_->windowSize() == std::make_pair(1280, 800); }, 10s))
        << "still full screen after a second F11";
    // Back in its frame, the pointer shows again, and typing leaves it.
    EXPECT_TRUE(session_->pumpUntil([&] { return !session_->pointerHidden(); }, 5s))
        << "the pointer hidden after full screen";
    session_->press(XK_BackSpace);
    ASSERT_TRUE(session_->pumpUntil([&] { return nameRow() == "TON NOM: ZOE"; }));
    EXPECT_FALSE(session_->pointerHidden()) << "typing in a framed window hides the pointer";
    expectShownExactly("back in its frame");
    // F11 reached the name field as nothing: "ZOE", no empty cell in it.
    pupil_->type("\r");
    pupil_->await(ScreenKind::UsedBefore);
    EXPECT_EQ(session_->errorOutput(), "");
}

TEST_F(WindowDesktop, ASecondCopyIsNotPlacedOnTopOfTheFirst) {
    start();
    pupil_->await(ScreenKind::Title);
    WindowOptions options;
    WindowSession second(kProgram, options, *session_);
    WindowPupil secondPupil(second);
    secondPupil.await(ScreenKind::Title);
    const auto first = session_->windowPosition();
    const auto other = second.windowPosition();
    EXPECT_NE(first, other) << "both at " << first.first << "," << first.second;
    // Each on the screen whole enough to be seen: the window manager placed
    // it, within the 1600x1000 screen.
    for (const auto& [x, y] : {first, other}) {
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_LE(x + 1280, 1600 + 8);
        EXPECT_LE(y + 800, 1000 + 8);
    }
}

// The bell with no sound device: the tone goes nowhere, and nothing is said.
struct QuietBell {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
};

class WindowBellQuiet : public WindowDesktop, public ::testing::WithParamInterface<QuietBell> {};

TEST_P(WindowBellQuiet, WithoutASoundDeviceTheBellPrintsNothing) {
    start({"--fenetre"}, GetParam().environment);
    pupil_->startUpToName();
    pupil_->type("lea\r");
    pupil_->await(ScreenKind::UsedBefore);
    pupil_->type("non\r");
    pupil_->await(ScreenKind::SchoolClass);
    // Ctrl+G is the bell's code, which the class field prints: twice, then
    // a letter, shown once the bells have rung.
    session_->press(XK_g, false, true);
    session_->press(XK_g, false, true);
    pupil_->type("C");
    ASSERT_TRUE(session_->pumpUntil([&] {
        return rowTrimmed(session_->screen(), 15) == "(CP CE1 CE2 CM1 CM2) : ? C";
    })) << dump(session_->screen());
    session_->closeWindow();
    const std::optional<Ending> ending = session_->waitForEnd(10s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session_->errorOutput(), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowBellQuiet,
                         ::testing::Values(
                             // ALSA asked for a card that is not there: its eight lines of
                             // configuration errors are kept quiet.
                             QuietBell{"alsa_without_its_card",
                                       {{"SDL_AUDIODRIVER", "alsa"},
                                        {"ALSA_CARD", "orbeline_no_such_card"}}},
                             // SDL's own choice, with no sound server to be found: on a machine
                             // without a sound card, no device is opened at all.
                             QuietBell{"machine_default_without_sound_server",
                                       {{"SDL_AUDIODRIVER", ""},
                                        {"PULSE_SERVER", ""},
                                        {"XDG_RUNTIME_DIR", "/nonexistent"},
                                        {"ALSA_CARD", "orbeline_no_such_card"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's world ending from outside, in the middle of a list.
struct LostFromOutside {
    const char* name;
    void (WindowSession::*act)();
    const char* line;
};

class WindowLost : public WindowDesktop, public ::testing::WithParamInterface<LostFromOutside> {};

TEST_P(WindowLost, MidListEndsAtOnceWithOneFrenchLine) {
    start();
    pupil_->startUpToName();
    pupil_->signInNewFromName("tom", "CP");
    pupil_->type("1");
    pupil_->awaitList(40);
    ((*session_).*GetParam().act)();
    // A list lasts half a minute: the end comes long before it.
    const std::optional<Ending> ending = session_->waitForEnd(10s);
    ASSERT_TRUE(ending) << GetParam().name << ": still running";
    EXPECT_TRUE(ending->exited) << GetParam().name << ": signal " << ending->status;
    EXPECT_EQ(ending->status, 1) << GetParam().name;
    EXPECT_EQ(session_->errorOutput(), GetParam().line) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLost,
    ::testing::Values(LostFromOutside{"x_server_killed", &WindowSession::stopServer,
                                      "orbeline : séance interrompue (l'affichage a disparu).\n"},
                      LostFromOutside{"connection_cut_as_xkill_does", &WindowSession::killClient,
                                      "orbeline : séance interrompue (l'affichage a disparu).\n"},
                      LostFromOutside{
                          "window_destroyed", &WindowSession::destroyWindow,
                          "orbeline : séance interrompue (la fenêtre a été détruite).\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbeline::testing
