// The class notebook with the real program in a terminal: a robot pupil's
// evaluation and training set give exactly their rows; two programs share
// one notebook; a notebook that cannot be opened stops the program before
// the title; writes that fail lose nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "notebook/csv.hpp"
#include "tests/e2e/notebook_rows.hpp"
#include "tests/e2e/terminal_pupil.hpp"
#include "tests/terminal/refusal.hpp"

namespace orbeline::testing {
namespace {

namespace fs = std::filesystem;
using namespace notebook;

const std::string kProgram = ORBELINE_BINARY;

// The end screen drops keys typed before it shows: a key that lands as its
// frame goes out is one of those, so press again while the program runs, as
// a teacher would.
std::optional<Ending> dismissNotice(PtySession& session) {
    for (int press = 1; press <= 10; ++press) {
        session.type("x");
        if (std::optional<Ending> ending = session.waitForEnd(std::chrono::seconds(3)))
            return ending;
    }
    return std::nullopt;
}

class NotebookRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbeline-notebook-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/carnet.csv";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::unique_ptr<PtySession> start(std::vector<std::string> arguments,
                                      std::string program = kProgram) {
        PtyOptions options;
        options.program = std::move(program);
        options.arguments = std::move(arguments);
        return std::make_unique<PtySession>(options);
    }

    // n trials of a training set, answered right.
    static std::vector<LivedTrial> trainingSet(TerminalPupil& pupil, int level) {
        std::vector<LivedTrial> lived;
        for (int i = 1; i <= 10; ++i) {
            const TerminalPupil::Trial t = pupil.answerTrial(20, true);
            lived.push_back(LivedTrial{false, i, t.cueNumber, t.typed, level, level});
        }
        return lived;
    }

    std::string folder_;
    std::string path_;
};

TEST_F(NotebookRun, AnEvaluationAndATrainingSetGiveExactlyTheirRows) {
    const termios before = freshModes();
    auto session = start({"--carnet", path_});
    TerminalPupil pupil(*session);
    pupil.await(ScreenKind::Title);
    // Only the rows about files change on the title.
    EXPECT_EQ(rowTrimmed(session->screen(), 21),
              " garantie. Les résultats des élèves sont gardés dans le carnet de la classe :");
    EXPECT_EQ(rowTrimmed(session->screen(), 22), " " + fs::canonical(path_).string());
    pupil.startUpTo('2');
    pupil.signInNew("lea", "CE1");
    pupil.choose('1');
    std::vector<LivedTrial> lived;
    int level = 10;
    for (int i = 1; i <= 20; ++i) {
        // Right, except trials 4 and 9.
        const bool right = i != 4 && i != 9;
        const TerminalPupil::Trial t = pupil.answerTrial(40, right);
        const int after = level + (t.judgedRight ? 1 : -1);
        lived.push_back(LivedTrial{true, i, t.cueNumber, t.typed, level, after});
        level = after;
    }
    pupil.readResultsAndGoOn();
    pupil.await(ScreenKind::NextStep);
    pupil.type("1");
    pupil.choose('2');
    const std::vector<LivedTrial> set = trainingSet(pupil, level);
    pupil.answerContinue("NON");
    const Ending ending = pupil.finish();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(session->errorOutput(), "");
    EXPECT_EQ(restoreFaults(*session, before), "");

    const std::string text = fileText(path_);
    ASSERT_EQ(text.substr(0, fileStart().size()), fileStart());
    const ReadResult read = readNotebook(text);
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 31u);
    for (std::size_t i = 0; i < 20; ++i)
        expectTrialRow(read.rows[i], lived[i], "LEA", "CE1",
                       "evaluation trial " + std::to_string(i + 1));
    expectEndRow(read.rows[20], "LEA", "CE1", 0, 26);
    for (std::size_t i = 0; i < 10; ++i)
        expectTrialRow(read.rows[21 + i], set[i], "LEA", "CE1",
                       "training trial " + std::to_string(i + 1));
    std::set<std::string> sessions;
    for (const Row& row : read.rows) sessions.insert(row[kSession]);
    EXPECT_EQ(sessions.size(), 1u);
    // One line per row, nothing else; each starts with its local date and
    // time as spreadsheets recognise them, and ends with its offset.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 32);
    static const std::regex line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d;[^\n]*;[+-]\d\d:\d\d(;[^;\n]*)*)");
    std::istringstream lines(text.substr(text.find('\n') + 1));
    for (std::string one; std::getline(lines, one);)
        EXPECT_TRUE(std::regex_match(one, line)) << one;
}

TEST_F(NotebookRun, TwoProgramsOnOneNotebookKeepTheirRowsWhole) {
    auto first = start({"--carnet", path_});
    auto second = start({"--carnet", path_});
    TerminalPupil a(*first), b(*second);
    a.startUpTo('1');
    b.startUpTo('1');
    a.signInNew("ana", "CP");
    b.signInNew("bob", "CP");
    a.choose('2');
    b.choose('2');
    std::vector<LivedTrial> livedA, livedB;
    // Trial by trial, one program then the other.
    for (int i = 1; i <= 10; ++i) {
        TerminalPupil::Trial t = a.answerTrial(20, true);
        livedA.push_back(LivedTrial{false, i, t.cueNumber, t.typed, 5, 5});
        t = b.answerTrial(20, true);
        livedB.push_back(LivedTrial{false, i, t.cueNumber, t.typed, 5, 5});
    }
    a.answerContinue("NON");
    b.answerContinue("NON");
    EXPECT_EQ(a.finish().status, 0);
    EXPECT_EQ(b.finish().status, 0);

    const std::string text = fileText(path_);
    const ReadResult read = readNotebook(text);
    EXPECT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 20u);
    // One header, at the start.
    EXPECT_EQ(text.find("date;seance"), 3u);
    EXPECT_EQ(text.find("date;seance", 4), std::string::npos);
    std::vector<Row> rowsA, rowsB;
    for (const Row& row : read.rows) (row[kPupil] == "ANA" ? rowsA : rowsB).push_back(row);
    ASSERT_EQ(rowsA.size(), 10u);
    ASSERT_EQ(rowsB.size(), 10u);
    EXPECT_NE(rowsA[0][kSession], rowsB[0][kSession]);
    for (std::size_t i = 0; i < 10; ++i) {
        expectTrialRow(rowsA[i], livedA[i], "ANA", "CP", "ana " + std::to_string(i + 1));
        expectTrialRow(rowsB[i], livedB[i], "BOB", "CP", "bob " + std::to_string(i + 1));
    }
}

TEST_F(NotebookRun, ANotebookThatCannotBeOpenedStopsBeforeTheTitle) {
    struct Case {
        std::string name;
        std::string path;
        std::string reason;
    };
    fs::create_directory(folder_ + "/dossier");
    {
        std::ofstream other(folder_ + "/lettre.txt");
        other << "Chers parents,\n";
    }
    {
        std::ofstream old(folder_ + "/ancien.csv");
        old << "date;seance;eleve;activite;essai;rang;reponse;juste;niveau_avant;niveau_apres\n";
    }
    const Case cases[] = {
        {"a header without columns we write", folder_ + "/ancien.csv",
         "son en-tête n'a pas les colonnes classe_max, disposition, mots, temps_liste_s et "
         "temps_trouve_s"},
        {"missing folder", folder_ + "/absent/carnet.csv", "le dossier n'existe pas"},
        {"a folder", folder_ + "/dossier", "c'est un dossier"},
        {"not a notebook", folder_ + "/lettre.txt", "ce fichier n'est pas un carnet d'ORBELINE"},
    };
    for (const Case& c : cases) {
        auto session = start({"--carnet", c.path});
        const std::optional<Ending> ending = session->waitForEnd(std::chrono::seconds(30));
        ASSERT_TRUE(ending) << c.name;
        EXPECT_TRUE(ending->exited) << c.name;
        EXPECT_EQ(ending->status, 2) << c.name;
        const std::string error = session->errorOutput();
        EXPECT_EQ(
            error.rfind("orbeline : le carnet « " + c.path + " » ne s'ouvre pas : " + c.reason, 0),
            0u)
            << c.name << ": " << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.name;
        // Not a byte to the terminal, its modes as they were.
        EXPECT_EQ(session->output(), "") << c.name;
        const termios modes = session->modes();
        const termios& before = session->modesAtStart();
        EXPECT_EQ(modes.c_lflag, before.c_lflag) << c.name;
        EXPECT_EQ(modes.c_iflag, before.c_iflag) << c.name;
        EXPECT_EQ(modes.c_oflag, before.c_oflag) << c.name;
    }
    EXPECT_EQ(fileText(folder_ + "/lettre.txt"), "Chers parents,\n");
}

TEST_F(NotebookRun, ASizeLimitMidSessionLosesNothing) {
    // Room for the header and a few rows: the rest is kept in memory, then
    // put in a second file beside the first at the end.
    auto session = start({"--fsize=1100", kProgram, "--carnet", path_}, "/usr/bin/prlimit");
    TerminalPupil pupil(*session);
    pupil.startUpTo('1');
    pupil.signInNew("zoe", "CP");
    pupil.choose('2');
    const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
    pupil.answerContinue("NON");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    pupil.awaitText("LE CARNET DE LA CLASSE N'EST PAS COMPLET");
    const std::string screen = session->screenText();
    EXPECT_NE(screen.find("lignes du carnet n'ont pas pu être écrites"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Elles sont gardées dans le fichier"), std::string::npos) << screen;
    const std::optional<Ending> ending = dismissNotice(*session);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 3);

    const ReadResult main = readNotebook(fileText(path_));
    EXPECT_TRUE(main.unreadable.empty()) << "a half row in the notebook";
    EXPECT_GT(main.rows.size(), 0u);
    EXPECT_LT(main.rows.size(), 10u);
    std::vector<fs::path> spares;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("carnet-non-ecrit-", 0) == 0)
            spares.push_back(entry.path());
    ASSERT_EQ(spares.size(), 1u);
    const ReadResult spare = readNotebook(fileText(spares[0]));
    EXPECT_TRUE(spare.unreadable.empty());
    EXPECT_EQ(main.rows.size() + spare.rows.size(), 10u);
    const std::string error = session->errorOutput();
    EXPECT_NE(error.find(std::to_string(spare.rows.size()) +
                         " lignes du carnet n'ont pas pu être écrites"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(spares[0].string()), std::string::npos) << error;
    // Together, in order, every trial.
    std::vector<Row> all = main.rows;
    all.insert(all.end(), spare.rows.begin(), spare.rows.end());
    for (std::size_t i = 0; i < 10; ++i)
        expectTrialRow(all[i], lived[i], "ZOE", "CP", "trial " + std::to_string(i + 1));
}

TEST_F(NotebookRun, RowsNoFileTakesGoToTheErrorOutput) {
    // Room for the header and one row: the spare file beside it is held to
    // the same limit, so the rows come out on the error output, whole.
    auto session = start({"--fsize=300", kProgram, "--carnet", path_}, "/usr/bin/prlimit");
    TerminalPupil pupil(*session);
    pupil.startUpTo('1');
    pupil.signInNew("ali", "CP");
    pupil.choose('2');
    const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
    pupil.answerContinue("NON");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    pupil.awaitText("LE CARNET DE LA CLASSE N'EST PAS COMPLET");
    EXPECT_NE(session->screenText().find("les écrit sur sa sortie d'erreur"), std::string::npos)
        << session->screenText();
    const std::optional<Ending> ending = dismissNotice(*session);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 3);
    const ReadResult main = readNotebook(fileText(path_));
    ASSERT_EQ(main.rows.size(), 1u);
    const std::string error = session->errorOutput();
    EXPECT_NE(error.find("orbeline : 9 lignes du carnet n'ont pas pu être écrites"),
              std::string::npos)
        << error;
    const ReadResult printed = readNotebook(fileStart() + error);
    ASSERT_EQ(printed.rows.size(), 9u) << error;
    expectTrialRow(main.rows[0], lived[0], "ALI", "CP", "trial 1");
    for (std::size_t i = 0; i < 9; ++i)
        expectTrialRow(printed.rows[i], lived[i + 1], "ALI", "CP",
                       "trial " + std::to_string(i + 2));
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "carnet.csv") << "a spare file half written";
}

TEST_F(NotebookRun, ANotebookRemovedMidSessionIsMadeAgain) {
    auto session = start({"--carnet", path_});
    TerminalPupil pupil(*session);
    pupil.startUpTo('1');
    pupil.signInNew("eva", "CP");
    pupil.choose('2');
    std::vector<LivedTrial> lived;
    for (int i = 1; i <= 10; ++i) {
        const TerminalPupil::Trial t = pupil.answerTrial(20, true);
        lived.push_back(LivedTrial{false, i, t.cueNumber, t.typed, 5, 5});
        if (i == 3) {
            // The verdict's pause: the third row is in the file by now.
            pupil.await(ScreenKind::List);
            ASSERT_EQ(readNotebook(fileText(path_)).rows.size(), 3u);
            fs::remove(path_);
        }
    }
    pupil.answerContinue("NON");
    EXPECT_EQ(pupil.finish().status, 0);
    const std::string text = fileText(path_);
    ASSERT_EQ(text.substr(0, fileStart().size()), fileStart());
    const ReadResult read = readNotebook(text);
    ASSERT_EQ(read.rows.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        expectTrialRow(read.rows[i], lived[i + 3], "EVA", "CP", "trial " + std::to_string(i + 4));
}

// A notebook whose last row a power cut left unfinished, or that a
// spreadsheet saved again with commas: the new rows go after it, whole, in
// the file's own separator.
TEST_F(NotebookRun, RowsGoAfterATornRowAndInASpreadsheetsSeparator) {
    struct Case {
        const char* name;
        std::string start;
        std::size_t unreadable;
    };
    const std::string torn =
        fileStart() + "2026-12-01T09:00:00+01:00;S0;ANA;CP;entrainement;1;colonne;20;4;4;oui;19,";
    const std::string commas =
        "date,seance,eleve,classe_max,activite,essai,disposition,mots,rang,reponse,juste,"
        "temps_liste_s,temps_trouve_s,niveau_avant,niveau_apres\r\n"
        "2026-12-01T09:00:00+01:00,S0,ANA,CP,bilan,,,,,,,,,0,6\r\n";
    // Two columns swapped and one added by a teacher in a spreadsheet: the
    // rows follow the file's own order.
    const std::string reordered =
        "date;seance;classe_max;eleve;activite;essai;disposition;mots;rang;reponse;juste;"
        "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc;remarque\n"
        "2026-12-01 09:00:00;S0;CP;ANA;bilan;;;;;;;;;0;6;+01:00;absente lundi\n";
    const Case cases[] = {{"torn", torn, 1}, {"commas", commas, 0}, {"reordered", reordered, 0}};
    for (const Case& c : cases) {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << c.start;
        }
        auto session = start({"--carnet", path_});
        TerminalPupil pupil(*session);
        pupil.startUpTo('1');
        pupil.signInNew("ugo", "CP");
        pupil.choose('2');
        const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
        pupil.answerContinue("NON");
        EXPECT_EQ(pupil.finish().status, 0) << c.name;
        const std::string text = fileText(path_);
        EXPECT_EQ(text.substr(0, c.start.size()), c.start) << c.name;
        const ReadResult read = readNotebook(text);
        EXPECT_EQ(read.unreadable.size(), c.unreadable) << c.name;
        const std::size_t before = c.unreadable == 0 ? 1 : 0;
        ASSERT_EQ(read.rows.size(), before + 10) << c.name;
        for (std::size_t i = 0; i < 10; ++i)
            expectTrialRow(read.rows[before + i], lived[i], "UGO", "CP",
                           c.name + std::string(" ") + std::to_string(i + 1));
    }
}

TEST_F(NotebookRun, WithoutTheOptionNoFileIsWritten) {
    const std::string home = folder_;
    PtyOptions options;
    options.program = kProgram;
    options.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home}};
    PtySession session(options);
    TerminalPupil pupil(session);
    pupil.await(ScreenKind::Title);
    EXPECT_EQ(rowTrimmed(session.screen(), 21),
              " garantie. Le programme ne lit ni n'écrit aucun fichier : tout ce qui est tapé");
    pupil.startUpTo('1');
    pupil.signInNew("max", "CP");
    pupil.choose('2');
    trainingSet(pupil, 5);
    pupil.answerContinue("NON");
    EXPECT_EQ(pupil.finish().status, 0);
    EXPECT_TRUE(fs::is_empty(folder_));
}

// The spare file beside the notebook, when there is one.
std::vector<fs::path> sparesIn(const std::string& folder) {
    std::vector<fs::path> spares;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("carnet-non-ecrit-", 0) == 0)
            spares.push_back(entry.path());
    return spares;
}

// Closing the terminal or a SIGTERM while rows wait after failed writes:
// they are in the spare file beside the notebook when the signal ends the
// program, as after FIN.
TEST_F(NotebookRun, ASignalWhileRowsWaitLeavesThemInTheSpareFile) {
    struct Case {
        const char* name;
        int signal;  // 0: the terminal closes
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"the terminal closed", 0}}) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        auto session = start({"--fsize=1100", kProgram, "--carnet", path_}, "/usr/bin/prlimit");
        TerminalPupil pupil(*session);
        pupil.startUpTo('1');
        pupil.signInNew("zoe", "CP");
        pupil.choose('2');
        const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
        pupil.answerContinue("NON");
        pupil.await(ScreenKind::NextStep);
        if (c.signal != 0)
            session->signal(c.signal);
        else
            session->hangUp();
        ASSERT_TRUE(session->waitForEnd(std::chrono::seconds(30))) << c.name;
        const ReadResult main = readNotebook(fileText(path_));
        EXPECT_TRUE(main.unreadable.empty()) << c.name;
        EXPECT_LT(main.rows.size(), 10u) << c.name;
        const std::vector<fs::path> spares = sparesIn(folder_);
        ASSERT_EQ(spares.size(), 1u) << c.name;
        const ReadResult spare = readNotebook(fileText(spares[0]));
        EXPECT_TRUE(spare.unreadable.empty()) << c.name;
        std::vector<Row> all = main.rows;
        all.insert(all.end(), spare.rows.begin(), spare.rows.end());
        ASSERT_EQ(all.size(), 10u) << c.name;
        for (std::size_t i = 0; i < 10; ++i)
            expectTrialRow(all[i], lived[i], "ZOE", "CP",
                           std::string(c.name) + " trial " + std::to_string(i + 1));
    }
}

// A program that hangs with the notebook locked: the pupils go on, their
// rows are kept beside it, and the end says which file is held.
TEST_F(NotebookRun, ANotebookLockedByAHungProgramKeepsTheRowsAside) {
    {
        std::ofstream out(path_, std::ios::binary);
        out << fileStart();
    }
    const int held = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
    auto session = start({"--carnet", path_});
    TerminalPupil pupil(*session);
    pupil.startUpTo('1');
    pupil.signInNew("ina", "CP");
    pupil.choose('2');
    const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
    pupil.answerContinue("NON");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    pupil.awaitText("LE CARNET DE LA CLASSE N'EST PAS COMPLET");
    const std::string screen = session->screenText();
    EXPECT_NE(screen.find("10 lignes du carnet n'ont pas pu être écrites"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Un autre programme garde ce fichier verrouillé"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Elles sont gardées dans le fichier"), std::string::npos) << screen;
    const std::optional<Ending> ending = dismissNotice(*session);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 3);
    ::close(held);
    EXPECT_EQ(fileText(path_), fileStart()) << "written under another program's lock";
    const std::vector<fs::path> spares = sparesIn(folder_);
    ASSERT_EQ(spares.size(), 1u);
    const std::string error = session->errorOutput();
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    EXPECT_NE(error.find(spares[0].string()), std::string::npos) << error;
    const ReadResult spare = readNotebook(fileText(spares[0]));
    ASSERT_EQ(spare.rows.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        expectTrialRow(spare.rows[i], lived[i], "INA", "CP", "trial " + std::to_string(i + 1));
}

// --bilan and --sortie: a report is never written over the notebook nor
// over a document that is not an earlier report, and reads one notebook;
// each refusal is one French line, status 2, every file as it was.
TEST_F(NotebookRun, AReportRefusesWhatItMustNotReadOrReplace) {
    const std::string notebook =
        fileStart() + "2026-12-01 09:00:00;S0;ANA;CP;bilan;;;;;;;;;0;6;+01:00\n";
    const std::string letter = "Chers parents,\n";
    std::ofstream(path_, std::ios::binary) << notebook;
    std::ofstream(folder_ + "/lettre.txt", std::ios::binary) << letter;
    std::ofstream(folder_ + "/autre.csv", std::ios::binary) << notebook;
    fs::create_directory(folder_ + "/dossier");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* mentions;
    };
    const std::string letterPath = folder_ + "/lettre.txt";
    const Case cases[] = {
        {"the page over the notebook",
         {"--bilan", path_, "--sortie", path_},
         "c'est le carnet lui-même"},
        {"the page over a letter",
         {"--bilan", path_, "--sortie", letterPath},
         "n'est pas un bilan d'ORBELINE"},
        {"the page over a folder",
         {"--bilan", path_, "--sortie", folder_ + "/dossier"},
         "c'est un dossier"},
        {"two notebooks",
         {"--bilan", path_, "--bilan", folder_ + "/autre.csv"},
         "--bilan ne se donne qu'une fois"},
        {"two pages",
         {"--bilan", path_, "--sortie", folder_ + "/a.html", "--sortie", folder_ + "/b.html"},
         "--sortie ne se donne qu'une fois"},
        {"a folder for a notebook", {"--bilan", folder_ + "/dossier"}, "c'est un dossier"},
        {"a letter for a notebook", {"--bilan", letterPath}, "n'est pas un carnet d'ORBELINE"},
    };
    for (const Case& c : cases) {
        const Refusal refusal{c.name, c.arguments, {}, c.mentions};
        expectRefused(kProgram, refusal);
        EXPECT_EQ(fileText(path_), notebook) << c.name;
        EXPECT_EQ(fileText(letterPath), letter) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 4)
            << c.name << ": a file left behind";
    }
    // An earlier report is replaced, whole.
    const std::string page = folder_ + "/bilan.html";
    EXPECT_EQ(
        runCaptured(kProgram, {"--bilan", folder_ + "/autre.csv", "--sortie", page}).ending.status,
        0);
    std::ofstream(path_, std::ios::app | std::ios::binary)
        << "2026-12-02 09:00:00;S1;BOB;CP;bilan;;;;;;;;;0;7;+01:00\n";
    const Captured again = runCaptured(kProgram, {"--bilan", path_, "--sortie", page});
    EXPECT_EQ(again.ending.status, 0) << again.err;
    EXPECT_NE(fileText(page).find("BOB"), std::string::npos);
}

// A disk that takes the writes but fails to keep them (fsync gives EIO): a
// row counts as written only once on the disk, so those rows wait and end
// in the spare file; each failure is in the journal.
TEST_F(NotebookRun, RowsThatDoNotReachTheDiskAreNotCountedWritten) {
    PtyOptions options;
    options.program = kProgram;
    const std::string journal = folder_ + "/journal.txt";
    options.arguments = {"--carnet", path_, "--journal", journal};
    // The header's flush and the first three rows' reach the disk.
    options.environment = {{"LD_PRELOAD", ORBELINE_FSYNC_FAILS},
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                           {"ORBELINE_TEST_FSYNC_FAILS", path_},
                           {"ORBELINE_TEST_FSYNC_FAILS_AFTER", "4"}};
    PtySession session(options);
    TerminalPupil pupil(session);
    pupil.startUpTo('1');
    pupil.signInNew("leo", "CP");
    pupil.choose('2');
    const std::vector<LivedTrial> lived = trainingSet(pupil, 5);
    pupil.answerContinue("NON");
    pupil.await(ScreenKind::NextStep);
    pupil.type("3");
    pupil.awaitText("LE CARNET DE LA CLASSE N'EST PAS COMPLET");
    const std::string screen = session.screenText();
    EXPECT_NE(screen.find("7 lignes du carnet n'ont pas pu être écrites"), std::string::npos)
        << screen;
    const std::optional<Ending> ending = dismissNotice(session);
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->status, 3);
    const ReadResult main = readNotebook(fileText(path_));
    EXPECT_TRUE(main.unreadable.empty());
    ASSERT_EQ(main.rows.size(), 3u);
    const std::vector<fs::path> spares = sparesIn(folder_);
    ASSERT_EQ(spares.size(), 1u);
    const ReadResult spare = readNotebook(fileText(spares[0]));
    ASSERT_EQ(spare.rows.size(), 7u);
    for (std::size_t i = 0; i < 3; ++i)
        expectTrialRow(main.rows[i], lived[i], "LEO", "CP", "trial " + std::to_string(i + 1));
    for (std::size_t i = 0; i < 7; ++i)
        expectTrialRow(spare.rows[i], lived[i + 3], "LEO", "CP", "trial " + std::to_string(i + 4));
    const std::string recorded = fileText(journal);
    EXPECT_NE(recorded.find("fsync d'une ligne du carnet"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(std::strerror(EIO)), std::string::npos) << recorded;
}

// The evaluation's result is final once the results screen shows it: a run
// that ends there, however it ends, keeps its end row.
TEST_F(NotebookRun, AnEvaluationEndedOnItsResultsScreenKeepsItsEndRow) {
    struct Case {
        const char* name;
        int signal;  // 0: the terminal closes
    };
    for (const Case& c :
         {Case{"SIGTERM", SIGTERM}, Case{"the terminal closed", 0}, Case{"SIGKILL", SIGKILL}}) {
        fs::remove(path_);
        auto session = start({"--carnet", path_});
        TerminalPupil pupil(*session);
        pupil.startUpTo('1');
        pupil.signInNew("eve", "CP");
        pupil.choose('1');
        int level = 5;
        for (int i = 1; i <= 20; ++i) level += pupil.answerTrial(40, true).judgedRight ? 1 : -1;
        pupil.await(ScreenKind::Results);
        if (c.signal != 0)
            session->signal(c.signal);
        else
            session->hangUp();
        ASSERT_TRUE(session->waitForEnd(std::chrono::seconds(30))) << c.name;
        const ReadResult read = readNotebook(fileText(path_));
        EXPECT_TRUE(read.unreadable.empty()) << c.name;
        ASSERT_EQ(read.rows.size(), 21u) << c.name;
        expectEndRow(read.rows[20], "EVE", "CP", 0, level);
    }
}

TEST(NotebookOptions, HelpNamesTheNotebookAndTheReport) {
    const Captured run = runCaptured(kProgram, {"--help"});
    EXPECT_EQ(run.ending.status, 0);
    for (const char* option : {"--carnet FICHIER", "--carnet-de-la-classe", "--bilan FICHIER",
                               "--sortie", "--par-eleve", "rien n'est\nenvoyé ailleurs",
                               "[--sortie BILAN.html] [--par-eleve]\n", "--du AAAA-MM-JJ"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

class NotebookRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(NotebookRefusals, WithOneLineAndStatusTwo) {
    expectRefused(kProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotebookRefusals,
    ::testing::Values(Refusal{"notebook_without_file",
                              {"--carnet"},
                              {},
                              "il manque le nom du fichier après --carnet"},
                      Refusal{"report_without_file", {"--bilan"}, {}, "--bilan"},
                      Refusal{
                          "output_without_report", {"--sortie", "b.html"}, {}, "vont avec --bilan"},
                      Refusal{"notebook_missing_folder",
                              {"--carnet", "/nonexistent/orbeline/carnet.csv"},
                              {},
                              "le carnet « /nonexistent/orbeline/carnet.csv » ne s'ouvre pas : le "
                              "dossier n'existe pas."},
                      Refusal{"report_of_nothing",
                              {"--bilan", "/nonexistent/carnet.csv"},
                              {},
                              "le carnet « /nonexistent/carnet.csv » ne s'ouvre pas"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbeline::testing
