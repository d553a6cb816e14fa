// The class notebook in the window, started as the second menu entry starts
// it (--carnet-de-la-classe): the notebook made in the documents folder, and
// a robot pupil's evaluation and training set giving exactly their rows.
#include <X11/keysym.h>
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

// Space once the list is complete, then the cue's number (or 1 for a
// wrong answer): the cue, and what was typed in `typed`.
int answerTrial(WindowPupil& pupil, int listSize, bool right, int& typed) {
    const int cue = pupil.awaitList(listSize);
    pupil.type(" ");
    pupil.await(ScreenKind::Answer);
    typed = right ? cue : 1;
    pupil.type(std::to_string(typed) + "\r");
    return cue;
}

TEST(NotebookWindow, TheClassNotebookEntryKeepsAnEvaluationAndATrainingSet) {
    char pattern[] = "/tmp/orbeline-window-notebook-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/Mes documents");
    std::ofstream(home + "/.config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n";
    const std::string path = home + "/Mes documents/ORBELINE/carnet.csv";

    WindowOptions options;
    options.arguments = {"--carnet-de-la-classe"};
    options.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
    WindowSession session(kProgram, options);
    WindowPupil pupil(session);
    pupil.await(ScreenKind::Title);
    EXPECT_EQ(rowTrimmed(session.screen(), 22), " " + path);
    pupil.type(" ");
    pupil.await(ScreenKind::Splash);
    pupil.type(" ");
    pupil.await(ScreenKind::Teacher);
    pupil.type("3");
    pupil.await(ScreenKind::Intro);
    pupil.leave(ScreenKind::Intro, " ");
    pupil.await(ScreenKind::Name);
    pupil.type("noa\r");
    pupil.await(ScreenKind::UsedBefore);
    pupil.type("oui\r");
    pupil.await(ScreenKind::ControlTest);
    pupil.type("12\r");
    pupil.await(ScreenKind::ActivityMenu);
    pupil.type("1");
    std::vector<LivedTrial> lived;
    int level = 12;
    for (int i = 1; i <= 20; ++i) {
        const bool right = i % 5 != 0;
        int typed = 0;
        const int cue = answerTrial(pupil, 40, right, typed);
        const int after = level + (typed == cue ? 1 : -1);
        lived.push_back(LivedTrial{true, i, cue, typed, level, after});
        level = after;
        if (i < 20) pupil.await(ScreenKind::List);
    }
    pupil.await(ScreenKind::Results);
    pupil.leave(ScreenKind::Results, "\r");
    pupil.await(ScreenKind::NextStep);
    pupil.type("1");
    pupil.await(ScreenKind::ActivityMenu);
    pupil.type("2");
    for (int i = 1; i <= 10; ++i) {
        int typed = 0;
        const int cue = answerTrial(pupil, 20, true, typed);
        lived.push_back(LivedTrial{false, i, cue, typed, level, level});
        if (i < 10) pupil.await(ScreenKind::List);
    }
    pupil.await(ScreenKind::Continue);
    pupil.type("NON\r");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    const std::optional<Ending> ending = session.waitForEnd(30s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(session.errorOutput(), "");

    const ReadResult read = readNotebook(fileText(path));
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 31u);
    for (std::size_t i = 0; i < 20; ++i)
        expectTrialRow(read.rows[i], lived[i], "NOA", "CE2", "evaluation " + std::to_string(i + 1));
    // 12 + 16 - 4.
    expectEndRow(read.rows[20], "NOA", "CE2", 12, 24);
    for (std::size_t i = 0; i < 10; ++i)
        expectTrialRow(read.rows[21 + i], lived[20 + i], "NOA", "CE2",
                       "training " + std::to_string(i + 1));
    fs::remove_all(home);
}

// A pupil the notebook knows, coming back: its last level typed in the
// control test's field, changed here (Backspace, then digits), and the rows
// say it was typed.
TEST(NotebookWindow, AReturningPupilFindsItsLastLevelAndMayChangeIt) {
    char pattern[] = "/tmp/orbeline-window-level-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/Mes documents/ORBELINE");
    std::ofstream(home + "/.config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n";
    const std::string path = home + "/Mes documents/ORBELINE/carnet.csv";
    Row earlier;
    earlier[kDate] = "2026-12-01T09:00:00";
    earlier[kUtcOffset] = "+01:00";
    earlier[kSession] = "20261201-090000-1";
    earlier[kPupil] = "NOA";
    earlier[kClassMax] = "CE2";
    earlier[kActivity] = "bilan";
    earlier[kLevelBefore] = "12";
    earlier[kLevelAfter] = "17";
    std::ofstream(path, std::ios::binary) << fileStart() << csvLine(earlier);

    WindowOptions options;
    options.arguments = {"--carnet-de-la-classe"};
    options.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
    WindowSession session(kProgram, options);
    WindowPupil pupil(session);
    pupil.await(ScreenKind::Title);
    pupil.type(" ");
    pupil.await(ScreenKind::Splash);
    pupil.type(" ");
    pupil.await(ScreenKind::Teacher);
    pupil.type("3");
    pupil.await(ScreenKind::Intro);
    pupil.leave(ScreenKind::Intro, " ");
    pupil.await(ScreenKind::Name);
    pupil.type("noa\r");
    pupil.await(ScreenKind::UsedBefore);
    pupil.type("oui\r");
    pupil.await(ScreenKind::ControlTest);
    EXPECT_EQ(rowTrimmed(session.screen(), 11), "AU TEST DE CONTROLE: 17");
    session.press(XK_BackSpace);
    pupil.type("9\r");
    pupil.await(ScreenKind::ActivityMenu);
    pupil.type("2");
    for (int i = 1; i <= 10; ++i) {
        int typed = 0;
        answerTrial(pupil, 20, true, typed);
        if (i < 10) pupil.await(ScreenKind::List);
    }
    pupil.await(ScreenKind::Continue);
    pupil.type("NON\r");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    const std::optional<Ending> ending = session.waitForEnd(30s);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 0);

    const ReadResult read = readNotebook(fileText(path));
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 11u);
    for (std::size_t i = 1; i < 11; ++i) {
        EXPECT_EQ(read.rows[i][kLevelBefore], "19") << i;
        EXPECT_EQ(read.rows[i][kLevelGiven], "tape") << i;
    }
    fs::remove_all(home);
}

// Started from the menu, no one reads the error output: rows the notebook's
// folder cannot take (a USB key pulled) go to the documents folder, and the
// end screen says where.
TEST(NotebookWindow, RowsTheNotebookLosesGoToTheDocumentsFolderAndTheEndScreenSaysSo) {
    char pattern[] = "/tmp/orbeline-window-spare-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string home = root + "/home";
    const std::string key = root + "/cle";
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/Mes documents");
    fs::create_directories(key);
    std::ofstream(home + "/.config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n";

    WindowOptions options;
    options.arguments = {"--carnet", key + "/carnet.csv"};
    options.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
    WindowSession session(kProgram, options);
    WindowPupil pupil(session);
    pupil.startUpToName();
    pupil.type("rose\r");
    pupil.await(ScreenKind::UsedBefore);
    pupil.type("non\r");
    pupil.await(ScreenKind::SchoolClass);
    pupil.type("cp\r");
    pupil.await(ScreenKind::ActivityMenu);
    pupil.type("2");
    std::vector<LivedTrial> lived;
    for (int i = 1; i <= 10; ++i) {
        int typed = 0;
        const int cue = answerTrial(pupil, 20, true, typed);
        lived.push_back(LivedTrial{false, i, cue, typed, 5, 5});
        if (i < 10) pupil.await(ScreenKind::List);
        // The key pulled out after the third row.
        if (i == 3) fs::remove_all(key);
    }
    pupil.await(ScreenKind::Continue);
    pupil.type("NON\r");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    ASSERT_TRUE(session.pumpUntil([&] {
        return dump(session.screen()).find("LE CARNET DE LA CLASSE N'EST PAS COMPLET") !=
               std::string::npos;
    })) << dump(session.screen());
    const std::string screen = dump(session.screen());
    EXPECT_NE(screen.find("7 lignes du carnet n'ont pas pu être écrites"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Elles sont gardées dans le fichier"), std::string::npos) << screen;
    EXPECT_NE(screen.find(home + "/Mes documents/carnet-non-ecrit-"), std::string::npos) << screen;
    std::optional<Ending> ending;
    for (int press = 1; press <= 10 && !ending; ++press) {
        pupil.type("x");
        ending = session.waitForEnd(3s);
    }
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 3);
    std::vector<fs::path> spares;
    for (const auto& entry : fs::directory_iterator(home + "/Mes documents"))
        if (entry.path().filename().string().rfind("carnet-non-ecrit-", 0) == 0)
            spares.push_back(entry.path());
    ASSERT_EQ(spares.size(), 1u);
    const ReadResult spare = readNotebook(fileText(spares[0].string()));
    EXPECT_TRUE(spare.unreadable.empty());
    ASSERT_EQ(spare.rows.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        expectTrialRow(spare.rows[i], lived[i + 3], "ROSE", "CP", "trial " + std::to_string(i + 4));
    fs::remove_all(root);
}

}  // namespace
}  // namespace orbeline::testing
