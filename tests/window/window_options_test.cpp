// Starting the program: where it goes with no terminal, and the one line
// and status 2 when the window cannot be had.
#include <gtest/gtest.h>

#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/refusal.hpp"

namespace orbeline::testing {
namespace {

const std::string kProgram = ORBELINE_BINARY;

class WindowRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(WindowRefused, WithOneFrenchLineAndStatusTwo) {
    const Captured run = expectRefused(kProgram, GetParam());
    EXPECT_EQ(run.err.rfind("orbeline : ", 0), 0u) << run.err;
}

// Empty values remove the variables: no display at all.
const std::vector<std::pair<std::string, std::string>> kNoDisplay = {{"DISPLAY", ""},
                                                                     {"WAYLAND_DISPLAY", ""}};

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRefused,
    ::testing::Values(
        Refusal{"neither_terminal_nor_display", {}, kNoDisplay, "ni terminal ni affichage"},
        Refusal{"window_without_display", {"--fenetre"}, kNoDisplay, "--terminal"},
        Refusal{"full_screen_without_display", {"--plein-ecran"}, kNoDisplay, "DISPLAY"},
        Refusal{"display_that_is_not_there",
                {"--fenetre"},
                // SDL's D-Bus connection is kept to the end: not ours to free.
                {{"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                "la fenêtre ne s'ouvre pas (l'affichage :987 ne répond pas)"},
        Refusal{"terminal_without_terminal", {"--terminal"}, {{"DISPLAY", ":987"}}, "terminal"},
        // A Wayland session whose compositor is not there, and a video
        // driver that fails: a French line, not SDL's words nor a crash.
        Refusal{"wayland_that_is_not_there",
                {"--fenetre"},
                {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "orbeline-nowhere"}},
                "la fenêtre ne s'ouvre pas (l'affichage Wayland orbeline-nowhere ne répond pas)"},
        Refusal{"video_driver_that_fails",
                {"--fenetre"},
                {{"DISPLAY", ":987"},
                 {"SDL_VIDEODRIVER", "orbeline_none"},
                 {"ASAN_OPTIONS", "detect_leaks=0"}},
                "(le pilote vidéo « orbeline_none » demandé par SDL_VIDEODRIVER ne fonctionne pas "
                "ici)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowOptions, HelpNamesTheFrontEndOptionsInFrench) {
    const Captured run = runCaptured(kProgram, {"--help"});
    EXPECT_EQ(run.ending.status, 0);
    for (const char* option : {"--fenetre", "--plein-ecran", "--terminal", "Alt+Entrée"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace orbeline::testing
