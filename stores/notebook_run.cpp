#include "stores/notebook_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "notebook/csv.hpp"
#include "notebook/merge.hpp"
#include "notebook/pack.hpp"
#include "notebook/report.hpp"
#include "notebook/row.hpp"
#include "platform/journal.hpp"
#include "platform/pacing.hpp"
#include "stores/notebook_file.hpp"
#include "stores/releve.hpp"

namespace orbeline {

namespace {

// The path as the teacher will find it: absolute, its folder resolved.
std::string absolutePlace(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

}  // namespace

std::string NotebookRun::open(const std::string& path) {
    auto file = std::make_unique<NotebookFile>(path);
    const std::string why = file->open();
    if (!why.empty()) return "le carnet « " + path + " » ne s'ouvre pas : " + why + ".";
    place_ = absolutePlace(path);
    file_ = std::move(file);
    recorder_ =
        std::make_unique<notebook::Recorder>(sessionName(), *file_, pacing::kPollsPerSecond);
    classList_ = readClassListBeside(place_);
    // Read once, whole: the levels a returning pupil is given back.
    levels_ = std::make_unique<NotebookLevels>();
    if (std::ifstream in{path, std::ios::binary}) {
        std::ostringstream text;
        text << in.rdbuf();
        levels_->last = notebook::LastLevels(notebook::readNotebook(text.str()).rows);
    } else {
        journal::record("carnet", "lecture des niveaux du carnet", errno);
    }
    recorder_->tell(&levels_->last);
    return {};
}

NotebookLink NotebookRun::link(bool spacedLettersDrawn) const {
    if (!on()) return {};
    recorder_->setSpacedLettersDrawn(spacedLettersDrawn);
    return NotebookLink{cp437::fromUtf8(place_), recorder_.get(), &classList_.list,
                        cp437::fromUtf8(classList_.note), levels_.get()};
}

std::string NotebookRun::finish(Console& console, bool showOnScreen) {
    if (!on()) return {};
    const std::vector<std::string> lines = file_->finish();
    if (lines.empty()) return {};
    std::string text;
    for (const std::string& line : lines) text += "orbeline : " + line + "\n";
    // Rows no file would take: here, whole, as the notebook's lines.
    text += file_->waitingLines();
    if (!showOnScreen) return text;
    try {
        TextScreen& screen = console.screen;
        screen.clearScreen();
        screen.setColors(15, 0);
        screen.moveCursor(3, 3);
        screen.printText(cp437::fromUtf8("LE CARNET DE LA CLASSE N'EST PAS COMPLET"));
        screen.setColors(7, 0);
        screen.moveCursor(6, 1);
        for (const std::string& line : lines) {
            screen.printText(cp437::fromUtf8(" " + line));
            screen.endLine();
        }
        screen.moveCursor(23, 3);
        screen.printText(cp437::fromUtf8("Appuyez sur une touche pour terminer."));
        console.platform().present(screen);
        console.keyboard.discardTypedAhead();
        console.keyboard.waitKey();
        screen.clearScreen();
    } catch (const SessionEnded&) {
        // Closed meanwhile: the lines go to the error output all the same.
    }
    return text;
}

std::string documentsFolder() {
    std::string folder;
    if (FILE* pipe = ::popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
        char buffer[PATH_MAX];
        if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) folder = buffer;
        ::pclose(pipe);
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
            folder.pop_back();
    }
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return folder;
}

void NotebookRun::keepSparesInHomeFolders() {
    if (!on()) return;
    std::vector<std::string> folders;
    if (std::string documents = documentsFolder(); !documents.empty())
        folders.push_back(std::move(documents));
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.emplace_back(home);
    file_->setSpareFolders(std::move(folders));
}

std::string classNotebookPath(std::string& why) {
    std::string folder = documentsFolder();
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            why = "ni dossier Documents ni dossier personnel (HOME n'est pas défini)";
            return {};
        }
        folder = home;
    }
    folder += "/ORBELINE";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        why = "le dossier « " + folder + " » ne peut pas être créé (" + std::strerror(errno) + ")";
        return {};
    }
    return folder + "/carnet.csv";
}

namespace {

// What a page of ours starts with: written over only when it is one of the
// same kind.
constexpr std::string_view kReportStart = "<!DOCTYPE html>";
struct PageKind {
    const char* what;     // "le bilan"
    const char* another;  // "un bilan d'ORBELINE"
    const char* example;  // "bilan.html"
    std::vector<std::string_view> marks;
};
const PageKind kReport{"le bilan",
                       "un bilan d'ORBELINE",
                       "bilan.html",
                       {"<meta name=\"generator\" content=\"ORBELINE\">",
                        "<title>ORBELINE — bilan du carnet de la classe</title>"}};
const PageKind kReleve{"le relevé",
                       "un relevé d'ORBELINE",
                       "releve.html",
                       {"<title>Relevé du carnet d'ORBELINE</title>"}};

int refuse(const std::string& line) {
    std::fprintf(stderr, "orbeline : %s\n", line.c_str());
    return 2;
}

// The first bytes of a file, or of nothing.
std::string headOf(const std::string& path, std::size_t size) {
    std::ifstream in(path, std::ios::binary);
    std::string head(size, '\0');
    in.read(head.data(), static_cast<std::streamsize>(size));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

bool isOurs(const std::string& head, const PageKind& kind) {
    if (head.rfind(kReportStart, 0) != 0) return false;
    for (std::string_view mark : kind.marks)
        if (head.find(mark) != std::string::npos) return true;
    return false;
}

// Why the page may not go to `outputPath` (empty when it may): never over
// the notebook read, nor over a document that is not an earlier report.
std::string whyNotOver(const std::string& outputPath, const struct stat& notebook,
                       const PageKind& kind = kReport) {
    struct stat info {};
    if (::stat(outputPath.c_str(), &info) != 0) return {};
    const std::string named =
        std::string(kind.what) + " ne peut pas être écrit dans « " + outputPath + " » : ";
    if (S_ISDIR(info.st_mode)) return named + "c'est un dossier.";
    if (info.st_dev == notebook.st_dev && info.st_ino == notebook.st_ino)
        return named + "c'est le carnet lui-même (choisissez un autre nom, par exemple " +
               kind.example + ").";
    if (info.st_size > 0 && !isOurs(headOf(outputPath, 4096), kind))
        return named + "ce fichier existe et n'est pas " + kind.another +
               " (choisissez un autre nom).";
    return {};
}

// The page beside its place, then renamed over it: a page is never half
// written, and a failure leaves what was there.
bool writeWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == text.size();
    if (ok && ::fsync(fd) != 0) {
        journal::record("bilan", "fsync du bilan", errno);
        ok = false;
    }
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

namespace {

// A notebook read whole: its rows, or the French line that says why it
// cannot be (a folder, a file that is not a notebook), naming it.
std::string readNotebookAt(const std::string& path, notebook::ReadResult& read, struct stat& info) {
    const std::string named = "le carnet « " + path + " » ne s'ouvre pas : ";
    if (::stat(path.c_str(), &info) != 0) return named + std::strerror(errno) + ".";
    if (S_ISDIR(info.st_mode)) return named + "c'est un dossier.";
    std::ifstream in(path, std::ios::binary);
    if (!in) return named + std::strerror(errno) + ".";
    std::ostringstream text;
    text << in.rdbuf();
    notebook::Layout layout;
    char separator = ';';
    if (!notebook::readHeader(text.str(), layout, separator))
        return named +
               "ce fichier n'est pas un carnet d'ORBELINE (sa première ligne n'en est pas "
               "l'en-tête).";
    read = notebook::readNotebook(text.str());
    return {};
}

std::string joined(const std::vector<std::string>& paths) {
    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i)
        text += (i == 0 ? "" : i + 1 == paths.size() ? " et " : ", ") + paths[i];
    return text;
}

}  // namespace

int writeReport(const std::vector<std::string>& notebookPaths, const std::string& outputPath,
                bool pagePerPupil, const notebook::Period& period) {
    std::vector<std::vector<notebook::Row>> inputs;
    std::vector<struct stat> seen(notebookPaths.size());
    notebook::ReadResult all;
    for (std::size_t i = 0; i < notebookPaths.size(); ++i) {
        notebook::ReadResult one;
        if (const std::string why = readNotebookAt(notebookPaths[i], one, seen[i]); !why.empty())
            return refuse(why);
        // Lines left unread are named with their notebook when there are several.
        for (notebook::Unreadable& line : one.unreadable) {
            if (notebookPaths.size() > 1)
                line.reason = "« " + notebookPaths[i] + " », " + line.reason;
            all.unreadable.push_back(std::move(line));
        }
        inputs.push_back(std::move(one.rows));
    }
    if (!outputPath.empty())
        for (const struct stat& notebook : seen)
            if (const std::string why = whyNotOver(outputPath, notebook); !why.empty())
                return refuse(why);
    // One notebook keeps its own order; several are one set of rows.
    all.rows = inputs.size() == 1 ? std::move(inputs[0]) : notebook::unionOf(inputs);
    notebook::ReportOptions options;
    options.pagePerPupil = pagePerPupil;
    options.source = joined(notebookPaths);
    // The day printed on each pupil's page with --par-eleve.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) options.printedOn = notebook::dateText(local);
    options.period = period;
    const std::string page = notebook::reportHtml(all, options);
    if (outputPath.empty()) {
        std::fwrite(page.data(), 1, page.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!writeWhole(outputPath, page))
        return refuse("le bilan ne peut pas être écrit dans « " + outputPath + " » (" +
                      std::strerror(errno) + ").");
    return 0;
}

int mergeInto(const std::string& notebookPath, const std::vector<std::string>& inputPaths) {
    std::vector<std::vector<notebook::Row>> inputs;
    struct stat target {};
    const bool targetExists = ::stat(notebookPath.c_str(), &target) == 0;
    for (const std::string& path : inputPaths) {
        notebook::ReadResult one;
        struct stat info {};
        if (const std::string why = readNotebookAt(path, one, info); !why.empty())
            return refuse(why);
        if (targetExists && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
            return refuse("« " + path + " » est le carnet lui-même : il n'a rien à y ajouter.");
        inputs.push_back(std::move(one.rows));
    }
    NotebookFile file(notebookPath);
    if (const std::string why = file.open(); !why.empty())
        return refuse("le carnet « " + notebookPath + " » ne s'ouvre pas : " + why + ".");
    std::vector<notebook::InputCount> counts;
    const std::string why = file.appendUnderLock([&](const std::vector<notebook::Row>& existing) {
        notebook::Merge merge = notebook::rowsToAppend(existing, inputs);
        counts = std::move(merge.counts);
        return std::move(merge.added);
    });
    if (!why.empty())
        return refuse("rien n'a été ajouté au carnet « " + notebookPath + " » : " + why + ".");
    std::string text;
    std::size_t added = 0;
    for (std::size_t i = 0; i < inputPaths.size(); ++i) {
        text += notebook::countLine(inputPaths[i], counts[i]) + "\n";
        added += counts[i].added();
    }
    text += added == 0 ? "Le carnet « " + notebookPath + " » avait déjà toutes ces lignes.\n"
                       : "Le carnet « " + notebookPath + " » a " + std::to_string(added) +
                             (added == 1 ? " ligne de plus.\n" : " lignes de plus.\n");
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

namespace {

// The computer's name as a relevé carries it: capitals and digits, at most
// sixteen ("salle-2.ecole" is SALLE2ECOLE).
std::string deviceName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) journal::record("releve", "gethostname", errno);
    std::string name;
    for (const char* c = host; *c != '\0' && name.size() < 16; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isalnum(u) && u < 0x80) name += static_cast<char>(std::toupper(u));
    }
    return name.empty() ? "POSTE" : name;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

}  // namespace

std::string defaultRelevePath(const std::string& notebookPath) {
    const std::size_t slash = notebookPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : notebookPath.substr(0, slash + 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return folder + "releve-" + day + ".html";
}

std::string writeReleve(const std::string& notebookPath, const std::string& since,
                        std::string& outputPath, std::string& said) {
    if (!since.empty() && !notebook::isDay(since))
        return "« " + since +
               " » après --depuis n'est pas un jour écrit AAAA-MM-JJ (par exemple 2026-12-01).";
    notebook::ReadResult read;
    struct stat info {};
    if (std::string why = readNotebookAt(notebookPath, read, info); !why.empty()) return why;
    if (outputPath.empty()) outputPath = defaultRelevePath(notebookPath);
    if (std::string why = whyNotOver(outputPath, info, kReleve); !why.empty()) return why;
    const std::string device = deviceName();
    // The class list beside the notebook goes with its rows; its bad lines
    // are left out and named as at the start.
    const ClassListFile list = readClassListBeside(notebookPath);
    const std::string page = releve::relevePage(read.rows, device, since, list.list.pupils);
    if (page.empty())
        return "le relevé n'a pas pu être dessiné (le journal du système en dit plus).";
    if (!writeWhole(outputPath, page))
        return "le relevé ne peut pas être écrit dans « " + outputPath + " » (" +
               std::strerror(errno) + ").";
    const std::vector<notebook::Row> rows = notebook::rowsSince(read.rows, since);
    std::set<std::string> pupils;
    for (const notebook::Row& row : rows) pupils.insert(row[notebook::kPupil]);
    const std::size_t codes = notebook::packDevice(rows, list.list.pupils, device).size();
    const std::string withList = list.list.pupils.empty()
                                     ? std::string()
                                     : ", et la liste de la classe (" +
                                           plural(list.list.pupils.size(), "élève", "élèves") + ")";
    said = codes == 0 ? "Aucune ligne à relever"
           : rows.empty()
               ? "Le relevé du poste " + device + " : aucune ligne" + withList + ", en " +
                     plural(codes, "code", "codes")
               : "Le relevé du poste " + device + " : " + plural(rows.size(), "ligne", "lignes") +
                     ", " + plural(pupils.size(), "élève", "élèves") + withList + ", en " +
                     plural(codes, "code", "codes");
    said += (since.empty() ? std::string() : " depuis le " + since) + ", dans « " +
            absolutePlace(outputPath) + " ».";
    if (codes != 0)
        said +=
            " Ouvrez cette page dans un navigateur et montrez ses codes à l'ordinateur de la "
            "classe.";
    // As the title says them at the start, each in full: the line has room.
    if (!list.found && !list.note.empty()) said += "\n" + list.note;
    for (const notebook::Unreadable& bad : list.list.unreadable)
        said += "\nListe de la classe, " + notebook::unreadableLine(bad);
    return {};
}

}  // namespace orbeline
