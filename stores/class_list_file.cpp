#include "stores/class_list_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console/cp437.hpp"
#include "platform/journal.hpp"

namespace orbeline {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cut to the title's row, whole characters only.
std::string fitted(const std::string& utf8) {
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < utf8.size() && characters < kClassListNoteRoom) {
        cp437::decodeUtf8(utf8, end);
        ++characters;
    }
    if (end >= utf8.size()) return utf8;
    // Room for the three dots.
    std::size_t cut = 0;
    for (std::size_t c = 0; c + 3 < kClassListNoteRoom; ++c) cp437::decodeUtf8(utf8, cut);
    return utf8.substr(0, cut) + "...";
}

}  // namespace

ClassListFile readClassListBeside(const std::string& notebookPath) {
    ClassListFile file;
    file.path = folderOf(notebookPath) + std::string(notebook::kClassListFileName);
    std::ifstream in(file.path, std::ios::binary);
    if (!in) {
        const int error = errno;
        if (error == ENOENT) return file;
        file.note = fitted("La liste de la classe ne s'ouvre pas (" +
                           std::string(std::strerror(error)) + ") : aucune mesure appliquée.");
        journal::record("liste de la classe", file.path + " ne s'ouvre pas", error);
        return file;
    }
    std::ostringstream text;
    text << in.rdbuf();
    file.found = true;
    file.list = notebook::readClassList(text.str());
    for (const notebook::Unreadable& bad : file.list.unreadable)
        journal::record("liste de la classe", file.path + ", " + notebook::unreadableLine(bad));
    const std::size_t bad = file.list.unreadable.size();
    if (bad == 0) {
        const std::size_t pupils = file.list.pupils.size();
        file.note = "Liste de la classe : " + std::to_string(pupils) +
                    (pupils > 1 ? " élèves" : " élève") + " (" +
                    std::string(notebook::kClassListFileName) + ")";
    } else if (bad == 1) {
        file.note = "Liste de la classe, " + notebook::unreadableLine(file.list.unreadable[0]);
    } else {
        // The lines first, then why the first one was skipped.
        std::string lines;
        for (const notebook::Unreadable& u : file.list.unreadable)
            lines += (lines.empty() ? "" : ", ") + std::to_string(u.line);
        file.note = "Liste de la classe, " + std::to_string(bad) + " lignes ignorées (" + lines +
                    ") ; ligne " + std::to_string(file.list.unreadable[0].line) + " : " +
                    file.list.unreadable[0].reason;
    }
    file.note = fitted(file.note);
    return file;
}

}  // namespace orbeline
