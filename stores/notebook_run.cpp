#include "stores/notebook_run.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "notebook/csv.hpp"
#include "notebook/report.hpp"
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
    return {};
}

NotebookLink NotebookRun::link() const {
    if (!on()) return {};
    return NotebookLink{cp437::fromUtf8(place_), recorder_.get(), &classList_.list,
                        cp437::fromUtf8(classList_.note)};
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

std::string classNotebookPath(std::string& why) {
    std::string folder;
    if (FILE* pipe = ::popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r")) {
        char buffer[PATH_MAX];
        if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) folder = buffer;
        ::pclose(pipe);
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
            folder.pop_back();
    }
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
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

int writeReport(const std::string& notebookPath, const std::string& outputPath, bool pagePerPupil,
                const notebook::Period& period) {
    std::ifstream in(notebookPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "orbeline : le carnet « %s » ne s'ouvre pas : %s.\n",
                     notebookPath.c_str(), std::strerror(errno));
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const notebook::ReadResult read = notebook::readNotebook(text.str());
    notebook::ReportOptions options;
    options.pagePerPupil = pagePerPupil;
    options.source = notebookPath;
    options.printedOn = localDateTime();  // on each pupil's page with --par-eleve
    options.period = period;
    const std::string page = notebook::reportHtml(read, options);
    if (outputPath.empty()) {
        std::fwrite(page.data(), 1, page.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << page;
    out.close();
    if (!out) {
        std::fprintf(stderr, "orbeline : le bilan ne peut pas être écrit dans « %s ».\n",
                     outputPath.c_str());
        return 2;
    }
    return 0;
}

}  // namespace orbeline
