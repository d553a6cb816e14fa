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

}  // namespace

ClassListFile readClassListBeside(const std::string& notebookPath) {
    ClassListFile file;
    file.path = folderOf(notebookPath) + std::string(notebook::kClassListFileName);
    std::ifstream in(file.path, std::ios::binary);
    if (!in) {
        const int error = errno;
        if (error == ENOENT) return file;
        file.note = "La liste de la classe ne s'ouvre pas (" + std::string(std::strerror(error)) +
                    ") : aucune mesure.";
        // Plain ASCII: bytes are characters.
        if (file.note.size() > kClassListNoteRoom) file.note.resize(kClassListNoteRoom);
        journal::record("liste de la classe", file.path + " ne s'ouvre pas", error);
        return file;
    }
    std::ostringstream text;
    text << in.rdbuf();
    file.found = true;
    file.list = notebook::readClassList(text.str());
    for (const notebook::Unreadable& bad : file.list.unreadable)
        journal::record("liste de la classe", file.path + ", " + notebook::unreadableLine(bad));
    file.note = notebook::summaryLine(file.list, kClassListNoteRoom);
    return file;
}

}  // namespace orbeline
