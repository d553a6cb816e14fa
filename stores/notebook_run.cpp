#include "stores/notebook_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "notebook/csv.hpp"
#include "notebook/report.hpp"
#include "notebook/row.hpp"
#include "platform/journal.hpp"
#include "platform/pacing.hpp"
#include "stores/notebook_file.hpp"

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

NotebookLink NotebookRun::link() const {
    if (!on()) return {};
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

// What a report of ours starts with: written over only when it is one.
constexpr std::string_view kReportStart = "<!DOCTYPE html>";
constexpr std::string_view kReportMarks[] = {
    "<meta name=\"generator\" content=\"ORBELINE\">",
    "<title>ORBELINE — bilan du carnet de la classe</title>"};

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

bool isOurReport(const std::string& head) {
    if (head.rfind(kReportStart, 0) != 0) return false;
    for (std::string_view mark : kReportMarks)
        if (head.find(mark) != std::string::npos) return true;
    return false;
}

// Why the page may not go to `outputPath` (empty when it may): never over
// the notebook read, nor over a document that is not an earlier report.
std::string whyNotOver(const std::string& outputPath, const struct stat& notebook) {
    struct stat info {};
    if (::stat(outputPath.c_str(), &info) != 0) return {};
    const std::string named = "le bilan ne peut pas être écrit dans « " + outputPath + " » : ";
    if (S_ISDIR(info.st_mode)) return named + "c'est un dossier.";
    if (info.st_dev == notebook.st_dev && info.st_ino == notebook.st_ino)
        return named +
               "c'est le carnet lui-même (choisissez un autre nom, par exemple bilan.html).";
    if (info.st_size > 0 && !isOurReport(headOf(outputPath, 4096)))
        return named +
               "ce fichier existe et n'est pas un bilan d'ORBELINE (choisissez un autre nom).";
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

int writeReport(const std::string& notebookPath, const std::string& outputPath, bool pagePerPupil,
                const notebook::Period& period) {
    const std::string named = "le carnet « " + notebookPath + " » ne s'ouvre pas : ";
    struct stat notebook {};
    if (::stat(notebookPath.c_str(), &notebook) != 0)
        return refuse(named + std::strerror(errno) + ".");
    if (S_ISDIR(notebook.st_mode)) return refuse(named + "c'est un dossier.");
    std::ifstream in(notebookPath, std::ios::binary);
    if (!in) return refuse(named + std::strerror(errno) + ".");
    std::ostringstream text;
    text << in.rdbuf();
    notebook::Layout layout;
    char separator = ';';
    if (!notebook::readHeader(text.str(), layout, separator))
        return refuse(named +
                      "ce fichier n'est pas un carnet d'ORBELINE (sa première ligne n'en est pas "
                      "l'en-tête).");
    if (!outputPath.empty()) {
        const std::string why = whyNotOver(outputPath, notebook);
        if (!why.empty()) return refuse(why);
    }
    const notebook::ReadResult read = notebook::readNotebook(text.str());
    notebook::ReportOptions options;
    options.pagePerPupil = pagePerPupil;
    options.source = notebookPath;
    // The day printed on each pupil's page with --par-eleve.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) options.printedOn = notebook::dateText(local);
    options.period = period;
    const std::string page = notebook::reportHtml(read, options);
    if (outputPath.empty()) {
        std::fwrite(page.data(), 1, page.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!writeWhole(outputPath, page))
        return refuse("le bilan ne peut pas être écrit dans « " + outputPath + " » (" +
                      std::strerror(errno) + ").");
    return 0;
}

}  // namespace orbeline
