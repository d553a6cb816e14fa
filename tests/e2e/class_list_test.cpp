// The class list beside the notebook with the real program in a terminal:
// read at the start and named on the title, a listed pupil's lists a third
// longer than another pupil's in the same session (the notebook's list
// times say so), the spacing ignored (and the rows say so) and nothing on
// the screens telling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "notebook/csv.hpp"
#include "tests/e2e/notebook_rows.hpp"
#include "tests/e2e/terminal_pupil.hpp"

namespace orbeline::testing {
namespace {

namespace fs = std::filesystem;
using namespace notebook;

const std::string kProgram = ORBELINE_BINARY;
const std::string kHeader =
    "\xEF\xBB\xBF"
    "eleve;temps_majore;lettres_espacees\n";

class ClassListRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbeline-class-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        notebook_ = folder_ + "/carnet.csv";
    }
    void TearDown() override { fs::remove_all(folder_); }

    void writeList(const std::string& text) {
        std::ofstream out(folder_ + "/liste-de-la-classe.csv", std::ios::binary);
        out << text;
    }
    std::unique_ptr<PtySession> start() {
        PtyOptions options;
        options.program = kProgram;
        options.arguments = {"--carnet", notebook_};
        return std::make_unique<PtySession>(options);
    }

    std::string folder_;
    std::string notebook_;
};

TEST_F(ClassListRun, TheTitleSaysWhatTheListHoldsOrItsBadLines) {
    struct Case {
        std::string name;
        std::optional<std::string> list;
        std::string row23;
    };
    const Case cases[] = {
        {"no list", std::nullopt, ""},
        {"two pupils", kHeader + "Léa;oui;oui\nZoé;1/2;\n",
         " Liste de la classe : 2 élèves (liste-de-la-classe.csv)"},
        {"one pupil", kHeader + "Léa;;oui\n",
         " Liste de la classe : 1 élève (liste-de-la-classe.csv)"},
        {"a bad line", kHeader + "Léa;oui;oui\nTom;1/5;\n",
         " Liste de la classe, ligne 3 ignorée : temps_majore « 1/5 » : oui, non, 1/4,..."},
        {"three bad lines", kHeader + "Tom;1/5;\nZoé;;peut-être\nLéa;oui;\n;oui;\n",
         " Liste de la classe, 3 lignes ignorées (2, 3, 5) ; ligne 2 : temps_majore « ..."},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ + "/liste-de-la-classe.csv");
        if (c.list) writeList(*c.list);
        auto session = start();
        TerminalPupil pupil(*session);
        pupil.await(ScreenKind::Title);
        const std::string place = fs::canonical(notebook_).string();
        EXPECT_EQ(rowTrimmed(session->screen(), 22), std::string(1, ' ').append(place)) << c.name;
        EXPECT_EQ(rowTrimmed(session->screen(), 23), c.row23) << c.name;
        EXPECT_EQ(rowTrimmed(session->screen(), 24),
                  std::string(33, ' ') + "Pressez une touche pour continuer")
            << c.name;
    }
}

TEST_F(ClassListRun, AListedPupilsListsStayAThirdLongerThanAnotherPupilsInOneSession) {
    writeList(kHeader + "Léa;oui;oui\nZoé;1/2;\n");
    const termios before = freshModes();
    auto session = start();
    TerminalPupil pupil(*session);
    pupil.startUpTo('1');
    // One training set each, both new pupils of the CP (level 5).
    std::vector<std::vector<std::string>> continueScreens;
    for (const std::string name : {"lea", "tom"}) {
        pupil.signInNew(name, "CP");
        pupil.choose('2');
        for (int i = 1; i <= 10; ++i) pupil.answerTrial(20, true);
        pupil.await(ScreenKind::Continue);
        continueScreens.push_back(snapshot(session->screen()));
        pupil.answerContinue("NON");
        if (name == "lea") {
            pupil.await(ScreenKind::NextStep);
            pupil.type("2");
        }
    }
    const Ending ending = pupil.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(session->errorOutput(), "");
    EXPECT_EQ(restoreFaults(*session, before), "");
    // Nothing on the screen says that one of them has a measure.
    ASSERT_EQ(continueScreens.size(), 2u);
    EXPECT_EQ(continueScreens[0], continueScreens[1]);

    const ReadResult read = readNotebook(fileText(notebook_));
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        const Row& row = read.rows[i];
        const bool lea = i < 10;
        const std::string where = row[kPupil] + " trial " + row[kTrial];
        EXPECT_EQ(row[kPupil], lea ? "LEA" : "TOM") << where;
        EXPECT_EQ(row[kTrial], std::to_string(i % 10 + 1)) << where;
        // 38,972 polls at level 5, or 51,963 a third longer, at 2,000 a second.
        EXPECT_EQ(row[kListSeconds], lea ? "25,98" : "19,49") << where;
        // The terminal drew the letters as usual: only the extra time applied.
        EXPECT_EQ(row[kMeasures], lea ? "temps majoré 1/3" : "") << where;
        EXPECT_EQ(row[kRight], "oui") << where;
        EXPECT_EQ(row[kLevelBefore], "5") << where;
        EXPECT_EQ(row[kLevelAfter], "5") << where;
        double found = 0, list = 0;
        EXPECT_TRUE(parseDecimal(row[kFoundSeconds], found)) << where;
        parseDecimal(row[kListSeconds], list);
        EXPECT_LE(found, list) << where;
    }
}

}  // namespace
}  // namespace orbeline::testing
