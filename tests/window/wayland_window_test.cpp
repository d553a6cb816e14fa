// The real program on a Wayland compositor with a seat, without X: weston,
// whose output is a window of a private X server and whose keyboard is that
// server's (keys typed through XTest reach the program as a Wayland seat's).
// The title, a key, a list, each pixel for pixel what the pixel screen
// draws; then the compositor closed under it: an end in order, not a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/e2e/terminal_pupil.hpp"
#include "tests/terminal/refusal.hpp"
#include "tests/window/window_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = ORBELINE_BINARY;

class WindowOnWayland : public ::testing::Test {
protected:
    void SetUp() override {
        if (Weston::program().empty())
            GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
        WindowOptions options;
        options.wayland = true;
        options.serverWidth = 1280;
        options.serverHeight = 800;
        // A school laptop's screen less the panels: the 14x28 font.
        options.outputWidth = 1200;
        options.outputHeight = 760;  // the picture at 40,30: weston's pointer in the margin
        // No libdecor plugin (where libdecor would print its English lines):
        // the window opens without a title bar, and says nothing.
        options.environment = {{"LIBDECOR_PLUGIN_DIR", "/nonexistent/orbeline-libdecor"}};
        // Which the journal records, for whoever looks after the computers.
        journal_ = ::testing::TempDir() + "orbeline-wayland-journal-" + std::to_string(::getpid());
        options.arguments = {"--journal", journal_};
        session_ = std::make_unique<WindowSession>(kProgram, options);
        pupil_ = std::make_unique<WindowPupil>(*session_);
    }
    void expectShownExactly(const char* what) {
        std::string why;
        EXPECT_TRUE(session_->showsLastFrame(why)) << what << ": " << why << "\n"
                                                   << dump(session_->screen());
    }

    void TearDown() override {
        if (!journal_.empty()) std::remove(journal_.c_str());
    }

    std::unique_ptr<WindowSession> session_;
    std::unique_ptr<WindowPupil> pupil_;
    std::string journal_;
};

TEST_F(WindowOnWayland, TitleAKeyAListPixelExactThenTheCompositorGoesAndTheRunEndsInOrder) {
    pupil_->await(ScreenKind::Title);
    EXPECT_EQ(session_->windowSize(), std::make_pair(1200, 760)) << "the whole output";
    // The compositor gives the window its output at its first configure:
    // the frames after it fill the output.
    EXPECT_TRUE(session_->pumpUntil([&] {
        return session_->frames().back().font == pixels::FontSize::Cell14x28;
    })) << "no frame at the output's size";
    expectShownExactly("title");
    // A key from the seat's keyboard; typed again if the compositor had not
    // given the window its focus yet (a busy machine), as a pupil would.
    pupil_->leave(ScreenKind::Title, " ");
    pupil_->await(ScreenKind::Splash);
    expectShownExactly("splash");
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
    pupil_->awaitList(40);
    expectShownExactly("evaluation list");

    // The session left under the program: one French line, never a crash.
    session_->stopCompositor();
    const std::optional<Ending> ending = session_->waitForEnd(20s);
    ASSERT_TRUE(ending) << "still running after the compositor ended";
    EXPECT_TRUE(ending->exited) << "killed by signal " << ending->status << "; "
                                << session_->errorOutput();
    EXPECT_EQ(session_->errorOutput(), "orbeline : séance interrompue (l'affichage a disparu).\n");
    std::ifstream in(journal_);
    const std::string journal((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(journal.find("aucun greffon libdecor"), std::string::npos) << journal;
}

// Weston without a seat (its headless backend, as a kiosk or a remote
// session may run it), alone and beside an X display that does not answer:
// refused with the reason, where SDL would crash.
TEST(WindowOnWaylandWithoutASeat, IsRefusedWithItsReasonInFrench) {
    if (Weston::program().empty())
        GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
    Weston weston;
    struct Case {
        const char* name;
        const char* display;
        std::string line;
    };
    const std::string kStart = "orbeline : la fenêtre ne s'ouvre pas (";
    const std::string kEnd = " ; lancez orbeline --terminal dans un terminal.\n";
    const std::string seatless =
        "bureau Wayland " + weston.socket() + " n'offre ni clavier ni souris)";
    for (const Case& c :
         {Case{"Wayland alone", "", kStart + "le " + seatless + kEnd},
          Case{"beside a dead X", ":987",
               kStart + "l'affichage :987 ne répond pas et le " + seatless + kEnd}}) {
        const Refusal refusal{c.name,
                              {"--fenetre"},
                              {{"DISPLAY", c.display},
                               {"WAYLAND_DISPLAY", weston.socket()},
                               {"XDG_RUNTIME_DIR", weston.runtimeDir()},
                               {"SDL_VIDEODRIVER", ""},
                               {"ASAN_OPTIONS", "detect_leaks=0"}},
                              "n'offre ni clavier ni souris"};
        EXPECT_EQ(expectRefused(kProgram, refusal).err, c.line) << c.name;
    }
}

}  // namespace
}  // namespace orbeline::testing
