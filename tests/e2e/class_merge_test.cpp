// One notebook for the class with the real program: --bilan of several
// notebooks counts each row once, --fusionner appends only what the class's
// notebook lacks without rewriting a byte and waits for another program's
// lock, --releve writes its page of codes where a teacher finds it, and a
// run's session identifier carries a part drawn at random.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "notebook/csv.hpp"
#include "notebook/merge.hpp"
#include "notebook/session_id.hpp"
#include "tests/e2e/notebook_rows.hpp"
#include "tests/e2e/terminal_pupil.hpp"
#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/refusal.hpp"

namespace orbeline::testing {
namespace {

namespace fs = std::filesystem;
using namespace notebook;

const std::string kProgram = ORBELINE_BINARY;
const std::string kClass =
    std::string(ORBELINE_SOURCE_DIR) + "/tests/unit/notebook/data/carnet.csv";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string notebookOf(const std::vector<Row>& rows) {
    std::string text = fileStart();
    for (const Row& row : rows) text += csvLine(row);
    return text;
}

struct Before {
    bool operator()(const Row& a, const Row& b) const { return rowBefore(a, b); }
};
using RowSet = std::set<Row, Before>;
RowSet rowSet(const std::vector<Row>& rows) {
    return {rows.begin(), rows.end()};
}

class ClassMerge : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbeline-merge-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        all_ = readNotebook(fileText(kClass)).rows;
        ASSERT_GT(all_.size(), 150u);
        // Two computers' notebooks that share rows, as after a first merge.
        a_ = folder_ + "/A.csv";
        b_ = folder_ + "/B.csv";
        writeFile(a_, notebookOf({all_.begin(), all_.begin() + 100}));
        writeFile(b_, notebookOf({all_.begin() + 60, all_.end()}));
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string folder_, a_, b_;
    std::vector<Row> all_;
};

TEST_F(ClassMerge, TheReportOfSeveralNotebooksCountsEachRowOnce) {
    const Captured one = runCaptured(kProgram, {"--bilan", kClass});
    const Captured both = runCaptured(kProgram, {"--bilan", a_, b_, b_});
    EXPECT_EQ(both.ending.status, 0) << both.err;
    const std::string read = std::to_string(all_.size()) + " lignes lues";
    EXPECT_NE(one.out.find(read), std::string::npos);
    EXPECT_NE(both.out.find(read), std::string::npos) << both.out.substr(0, 3000);
    // The same class table as the one notebook that holds them all.
    const auto table = [](const std::string& page) {
        const std::size_t at = page.find("<table");
        return page.substr(at, page.find("</table>", at) - at);
    };
    EXPECT_EQ(table(both.out), table(one.out));
    // With a period, a page per pupil and a file, like one notebook.
    const std::string page = folder_ + "/bilan.html";
    const Captured period = runCaptured(kProgram, {"--bilan", a_, b_, "--du", "2026-10-01", "--au",
                                                   "2026-10-31", "--par-eleve", "--sortie", page});
    EXPECT_EQ(period.ending.status, 0) << period.err;
    EXPECT_NE(fileText(page).find(read + ", dont 41 de la période"), std::string::npos);
    const Captured help = runCaptured(kProgram, {"--help"});
    for (const char* option : {"--bilan FICHIER...", "--fusionner FICHIER...", "--releve FICHIER",
                               "--depuis AAAA-MM-JJ", "--releve-du-poste"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

class SeveralRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(SeveralRefusals, WithOneLineNamingTheFile) {
    expectRefused(kProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralRefusals,
    ::testing::Values(
        Refusal{"report_of_a_folder", {"--bilan", kClass, "/tmp"}, {}, "« /tmp » ne s'ouvre pas"},
        Refusal{"report_of_a_non_notebook",
                {"--bilan", kClass, ORBELINE_SOURCE_DIR "/README.md"},
                {},
                "README.md » ne s'ouvre pas : ce fichier n'est pas un carnet"},
        Refusal{"report_twice",
                {"--bilan", kClass, "--par-eleve", "--bilan", kClass},
                {},
                "--bilan ne se donne qu'une fois"},
        Refusal{
            "merge_without_notebook", {"--fusionner", kClass}, {}, "--fusionner va avec --carnet"},
        Refusal{"merge_of_a_folder",
                {"--carnet", "/tmp/orbeline-never-made.csv", "--fusionner", kClass, "/tmp"},
                {},
                "« /tmp » ne s'ouvre pas : c'est un dossier"},
        Refusal{"merge_into_itself",
                {"--carnet", kClass, "--fusionner", kClass},
                {},
                "est le carnet lui-même"},
        Refusal{"releve_since_no_day",
                {"--releve", kClass, "--depuis", "01/12/2026"},
                {},
                "après --depuis n'est pas un jour écrit AAAA-MM-JJ"},
        Refusal{"since_without_releve",
                {"--bilan", kClass, "--depuis", "2026-12-01"},
                {},
                "--depuis va avec --releve"},
        Refusal{"releve_over_the_readme",
                {"--releve", kClass, "--sortie", ORBELINE_SOURCE_DIR "/README.md"},
                {},
                "n'est pas un relevé d'ORBELINE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClassMerge, MergingAppendsEachMissingRowOnceAndRewritesNoByte) {
    const std::string classe = folder_ + "/classe.csv";
    writeFile(classe, fileText(a_));
    const std::string before = fileText(classe);
    const Captured run = runCaptured(kProgram, {"--carnet", classe, "--fusionner", a_, b_});
    EXPECT_EQ(run.ending.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string after = fileText(classe);
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(after.substr(0, before.size()), before);
    const ReadResult read = readNotebook(after);
    EXPECT_TRUE(read.unreadable.empty());
    EXPECT_EQ(read.rows.size(), all_.size());
    EXPECT_EQ(rowSet(read.rows), rowSet(all_));
    EXPECT_NE(run.out.find("« " + a_ + " » : 100 lignes, 0 ajoutée"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("« " + b_ + " » : " + std::to_string(all_.size() - 60) + " lignes, " +
                           std::to_string(all_.size() - 100) + " ajoutées, 40 déjà dans le carnet"),
              std::string::npos)
        << run.out;
    // Again: nothing to add, not a byte changed.
    const Captured again = runCaptured(kProgram, {"--carnet", classe, "--fusionner", b_, a_});
    EXPECT_EQ(again.ending.status, 0) << again.err;
    EXPECT_EQ(fileText(classe), after);
    EXPECT_NE(again.out.find("avait déjà toutes ces lignes"), std::string::npos) << again.out;
    // Into a notebook that does not exist yet: it is made.
    const std::string fresh = folder_ + "/nouveau.csv";
    EXPECT_EQ(runCaptured(kProgram, {"--carnet", fresh, "--fusionner", b_, a_}).ending.status, 0);
    EXPECT_EQ(rowSet(readNotebook(fileText(fresh)).rows), rowSet(all_));
}

TEST_F(ClassMerge, MergingKeepsTheNotebooksOwnOrderOfColumns) {
    // The class's notebook as a spreadsheet saved it again: commas, and its
    // last column moved first.
    const std::string classe = folder_ + "/classe.csv";
    std::string text = fileText(a_);
    Layout layout;
    char separator = ';';
    ASSERT_TRUE(readHeader(text, layout, separator));
    // Rebuilt with ',' and its last column first.
    std::string rebuilt;
    std::size_t width = 0;
    for (const CsvRecord& record : csvRecords(text)) {
        std::vector<std::string> cells = record.cells;
        if (cells.empty()) continue;
        // A spreadsheet writes every row as wide as the header, the newer
        // columns we leave out while empty included.
        if (width == 0) width = cells.size();
        if (cells.size() < width) cells.resize(width);
        cells.insert(cells.begin(), cells.back());
        cells.pop_back();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::string cell = cells[i];
            if (i == 0 && cell.rfind("\xEF\xBB\xBF", 0) == 0) cell.erase(0, 3);
            const bool quote = cell.find_first_of(",\"\n") != std::string::npos;
            if (i > 0) rebuilt += ',';
            if (quote) rebuilt += '"';
            rebuilt += cell;
            if (quote) rebuilt += '"';
        }
        rebuilt += "\n";
    }
    writeFile(classe, rebuilt);
    ASSERT_EQ(rowSet(readNotebook(rebuilt).rows), rowSet({all_.begin(), all_.begin() + 100}));
    const Captured run = runCaptured(kProgram, {"--carnet", classe, "--fusionner", b_});
    EXPECT_EQ(run.ending.status, 0) << run.err;
    const std::string after = fileText(classe);
    EXPECT_EQ(after.substr(0, rebuilt.size()), rebuilt);
    // One header, and rows read back whole: written in the file's own order.
    const ReadResult read = readNotebook(after);
    EXPECT_TRUE(read.unreadable.empty());
    EXPECT_EQ(rowSet(read.rows), rowSet(all_));
    EXPECT_EQ(after.find(';'), std::string::npos);
}

// Another program holding the notebook's lock, as a program writing a row
// does, until told to let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool taken = fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0;
            char byte = taken ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(go[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'y');
        ::close(ready[0]);
        go_ = go[1];
    }
    void letGo() {
        if (go_ < 0) return;
        ::close(go_);
        go_ = -1;
        int status = 0;
        ::waitpid(child_, &status, 0);
    }
    ~LockHolder() { letGo(); }

private:
    pid_t child_ = -1;
    int go_ = -1;
};

// A merge waits for the lock as long as a pupil's row waits for it; a
// program that keeps it longer hangs: the merge then adds nothing and says
// so, and the teacher tries again once it is closed.
TEST_F(ClassMerge, MergingWaitsForTheLockAndRefusesAProgramThatKeepsIt) {
    const std::string classe = folder_ + "/classe.csv";
    writeFile(classe, fileText(a_));
    const std::string before = fileText(classe);
    {
        LockHolder holder(classe);
        const Captured run = expectRefused(
            kProgram, Refusal{"held", {"--carnet", classe, "--fusionner", b_}, {}, "verrouillé"});
        EXPECT_NE(run.err.find("rien n'a été ajouté au carnet"), std::string::npos) << run.err;
        EXPECT_EQ(fileText(classe), before);
    }
    // Let go while the merge waits: it goes on.
    PtyOptions options;
    options.program = kProgram;
    options.arguments = {"--carnet", classe, "--fusionner", b_};
    auto holder = std::make_unique<LockHolder>(classe);
    PtySession merge(options);
    holder->letGo();
    const std::optional<Ending> ending = merge.waitForEnd(std::chrono::seconds(60));
    ASSERT_TRUE(ending.has_value());
    EXPECT_EQ(ending->status, 0) << merge.output();
    const std::string after = fileText(classe);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(rowSet(readNotebook(after).rows), rowSet(all_));
}

TEST_F(ClassMerge, TheReleveIsAPageOfCodesBesideTheNotebook) {
    const std::string notebook = folder_ + "/carnet.csv";
    writeFile(notebook, fileText(kClass));
    const Captured run = runCaptured(kProgram, {"--releve", notebook});
    EXPECT_EQ(run.ending.status, 0) << run.err;
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    const std::string page = folder_ + "/releve-" + day + ".html";
    const std::string html = fileText(page);
    EXPECT_NE(html.find("<title>Relevé du carnet d'ORBELINE</title>"), std::string::npos);
    EXPECT_NE(html.find("<h2>1 sur "), std::string::npos);
    EXPECT_EQ(html.find("src=\"http"), std::string::npos);
    EXPECT_NE(run.out.find(std::to_string(all_.size()) + " lignes, 3 élèves, en "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("« " + fs::canonical(page).string() + " »"), std::string::npos)
        << run.out;
    // Written again over its own earlier page, with --depuis and --sortie.
    const Captured since =
        runCaptured(kProgram, {"--releve", notebook, "--depuis", "2026-11-16", "--sortie", page});
    EXPECT_EQ(since.ending.status, 0) << since.err;
    EXPECT_NE(fileText(page).find("depuis le 16/11/2026"), std::string::npos);
    // Never over the notebook, nor over another document.
    const std::string letter = folder_ + "/lettre.html";
    writeFile(letter, "<!DOCTYPE html><p>Chers parents</p>");
    expectRefused(kProgram, Refusal{"over_a_letter",
                                    {"--releve", notebook, "--sortie", letter},
                                    {},
                                    "n'est pas un relevé d'ORBELINE"});
    EXPECT_EQ(fileText(letter), "<!DOCTYPE html><p>Chers parents</p>");
    expectRefused(kProgram, Refusal{"over_the_notebook",
                                    {"--releve", notebook, "--sortie", notebook},
                                    {},
                                    "c'est le carnet lui-même"});
}

// The class list beside the notebook goes with its rows; a bad line of it
// is left out and named as at the start.
TEST_F(ClassMerge, TheReleveCarriesTheClassListBesideTheNotebook) {
    const std::string notebook = folder_ + "/carnet.csv";
    writeFile(notebook, fileText(kClass));
    writeFile(folder_ + "/liste-de-la-classe.csv",
              "\xEF\xBB\xBF"
              "eleve;temps_majore;lettres_espacees\nLéa;1/4;oui\nTom;oui;\nZoé;2/3;\n");
    const std::string page = folder_ + "/releve.html";
    const Captured run = runCaptured(kProgram, {"--releve", notebook, "--sortie", page});
    EXPECT_EQ(run.ending.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::to_string(all_.size()) +
                           " lignes, 3 élèves, et la liste de la classe (2 élèves), en "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nListe de la classe, ligne 4 ignorée : temps_majore « 2/3 » : oui, "
                           "non, 1/4, 1/3 ou 1/2 attendu\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(fileText(page).find(", et la liste de la classe (2 élèves), "), std::string::npos);
    // Since a day with no row: the list alone.
    const Captured since =
        runCaptured(kProgram, {"--releve", notebook, "--depuis", "2030-01-01", "--sortie", page});
    EXPECT_EQ(since.ending.status, 0) << since.err;
    EXPECT_NE(since.out.find(": aucune ligne, et la liste de la classe (2 élèves), en 1 code"),
              std::string::npos)
        << since.out;
}

// From the menu: the class notebook's relevé, opened in the browser; with
// no notebook yet, a page that says so.
TEST_F(ClassMerge, TheMenusReleveOpensThePageInTheBrowser) {
    const std::string bin = folder_ + "/bin";
    fs::create_directories(bin);
    fs::create_directories(folder_ + "/Docs");
    writeFile(bin + "/xdg-user-dir", "#!/bin/sh\necho " + folder_ + "/Docs\n");
    writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> " + folder_ + "/opened\n");
    fs::permissions(bin + "/xdg-user-dir", fs::perms::owner_all);
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"PATH", bin + ":/usr/bin:/bin"}, {"HOME", folder_}, {"XDG_RUNTIME_DIR", folder_}};
    const Captured none = runCaptured(kProgram, {"--releve-du-poste"}, environment);
    EXPECT_EQ(none.ending.status, 2);
    EXPECT_NE(none.err.find("n'existe pas encore"), std::string::npos) << none.err;
    std::string opened = fileText(folder_ + "/opened");
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(fileText(opened.substr(0, opened.size() - 1)).find("n'existe pas encore"),
              std::string::npos);
    fs::remove(folder_ + "/opened");

    writeFile(folder_ + "/Docs/ORBELINE/carnet.csv", fileText(kClass));
    const Captured run = runCaptured(kProgram, {"--releve-du-poste"}, environment);
    EXPECT_EQ(run.ending.status, 0) << run.err;
    opened = fileText(folder_ + "/opened");
    ASSERT_FALSE(opened.empty());
    opened.pop_back();
    EXPECT_EQ(fs::path(opened).parent_path(), fs::path(folder_ + "/Docs/ORBELINE"));
    EXPECT_NE(fileText(opened).find("<h2>1 sur "), std::string::npos);
}

// One pupil's training set in a run on a notebook of its own: the session
// identifier of its rows.
std::string sessionOfARun(const std::string& path,
                          std::vector<std::pair<std::string, std::string>> environment,
                          std::vector<std::string> more = {}) {
    PtyOptions options;
    options.program = kProgram;
    options.arguments = {"--carnet", path};
    options.arguments.insert(options.arguments.end(), more.begin(), more.end());
    options.environment = std::move(environment);
    PtySession session(options);
    TerminalPupil pupil(session);
    pupil.startUpTo('1');
    pupil.signInNew("ana", "CP");
    pupil.choose('2');
    for (int i = 1; i <= 10; ++i) pupil.answerTrial(20, true);
    pupil.answerContinue("NON");
    EXPECT_EQ(pupil.finish().status, 0);
    const ReadResult read = readNotebook(fileText(path));
    if (read.rows.empty()) return {};
    std::set<std::string> sessions;
    for (const Row& row : read.rows) sessions.insert(row[kSession]);
    EXPECT_EQ(sessions.size(), 1u);
    return read.rows[0][kSession];
}

void expectRandomPart(const std::string& id) {
    const std::optional<SessionIdParts> parts = parseSessionId(id);
    ASSERT_TRUE(parts.has_value()) << id;
    EXPECT_EQ(parts->device.size(), 8u) << id;
    EXPECT_EQ(parts->device.find_first_not_of(kRandomAlphabet), std::string::npos) << id;
}

// Two runs on two computers started the same second no longer share a
// session: the identifier ends in a part drawn at random.
TEST_F(ClassMerge, ARunsSessionCarriesARandomPart) {
    const std::string first = sessionOfARun(folder_ + "/s1.csv", {});
    const std::string second = sessionOfARun(folder_ + "/s2.csv", {});
    expectRandomPart(first);
    expectRandomPart(second);
    EXPECT_NE(first, second);
}

// Without getentropy the part comes from the process and the clock, still
// apart from another run's, and the journal says so.
TEST_F(ClassMerge, WithoutGetentropyTheSessionIsStillApartAndJournalled) {
    const std::vector<std::pair<std::string, std::string>> failing = {
        {"LD_PRELOAD", ORBELINE_ENTROPY_FAILS}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    const std::string journal = folder_ + "/journal.txt";
    const std::string first = sessionOfARun(folder_ + "/s1.csv", failing, {"--journal", journal});
    const std::string second = sessionOfARun(folder_ + "/s2.csv", failing);
    expectRandomPart(first);
    expectRandomPart(second);
    EXPECT_NE(first, second);
    EXPECT_NE(fileText(journal).find("getentropy"), std::string::npos) << fileText(journal);
}

}  // namespace
}  // namespace orbeline::testing
