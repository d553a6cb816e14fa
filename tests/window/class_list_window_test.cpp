// The class list in the window: a pupil whose plan asks for wide letter
// spacing sees the cue and the list drawn apart, pixel for pixel as the
// pixel screen draws the frame's cells (their spacing carried by the
// trace), and a pupil not on the list sees them as usual in the same
// session; the notebook's rows name the measures that applied.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "notebook/csv.hpp"
#include "tests/e2e/notebook_rows.hpp"
#include "tests/e2e/terminal_pupil.hpp"
#include "tests/window/window_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace notebook;

const std::string kProgram = ORBELINE_BINARY;

int spacedCells(const TraceFrame& frame) {
    int n = 0;
    for (int row = 1; row <= TextScreen::kRows; ++row)
        for (int column = 1; column <= frame.image.width; ++column)
            n += frame.image.at(row, column).spaced ? 1 : 0;
    return n;
}

TEST(ClassListWindow, AListedPupilsListIsDrawnWithWideSpacingAndAnotherPupilsAsUsual) {
    char pattern[] = "/tmp/orbeline-window-class-list-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string notebookPath = folder + "/carnet.csv";
    std::ofstream(folder + "/liste-de-la-classe.csv", std::ios::binary)
        << "\xEF\xBB\xBF"
           "eleve;temps_majore;lettres_espacees\nLéa;oui;oui\n";

    WindowOptions options;
    options.arguments = {"--carnet", notebookPath};
    WindowSession session(kProgram, options);
    WindowPupil pupil(session);
    pupil.startUpToName('1');
    std::vector<int> spaced;
    for (const std::string name : {"lea", "tom"}) {
        if (name == "tom") {
            pupil.await(ScreenKind::Intro);
            pupil.leave(ScreenKind::Intro, " ");
            pupil.await(ScreenKind::Name);
        }
        pupil.signInNewFromName(name, "CP");
        pupil.await(ScreenKind::ActivityMenu);
        pupil.type("2");
        // The first list, whole: the window shows exactly what the pixel
        // screen draws of its cells, spaced or not.
        const int cue = pupil.awaitList(20);
        std::string why;
        EXPECT_TRUE(session.showsLastFrame(why)) << name << ": " << why;
        spaced.push_back(spacedCells(session.frames().back()));
        pupil.type(" ");
        pupil.await(ScreenKind::Answer);
        const std::size_t from = session.frames().size();
        pupil.type(std::to_string(cue) + "\r");
        pupil.awaitVerdict(from);
        for (int i = 2; i <= 10; ++i) pupil.answerTrial(20);
        pupil.await(ScreenKind::Continue);
        pupil.type("NON\r");
        pupil.await(ScreenKind::NextStep);
        pupil.type(name == "lea" ? "2" : "3");
    }
    const std::optional<Ending> ending = session.waitForEnd(30s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session.errorOutput(), "");
    // The cue and the twenty words drawn apart for LEA; nothing for TOM.
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_GT(spaced[0], 20 * 3);
    EXPECT_EQ(spaced[1], 0);

    const ReadResult read = readNotebook(fileText(notebookPath));
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(read.rows[i][kMeasures], i < 10 ? "temps majoré 1/3 + lettres espacées" : "")
            << read.rows[i][kPupil] << " " << read.rows[i][kTrial];
    fs::remove_all(folder);
}

}  // namespace
}  // namespace orbeline::testing
