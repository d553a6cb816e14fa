#include "stores/notebook_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "notebook/csv.hpp"

namespace orbeline {

namespace {

std::string reasonOf(int error) {
    switch (error) {
        case ENOENT:
            return "le dossier n'existe pas";
        case EACCES:
        case EPERM:
            return "permission refusée";
        case EROFS:
            return "le disque est en lecture seule";
        case ENOSPC:
            return "le disque est plein";
        case EISDIR:
            return "c'est un dossier";
        case ENOTDIR:
            return "un élément du chemin n'est pas un dossier";
        case ENOLCK:
            return "ce disque ne permet pas de verrouiller un fichier";
        default:
            return std::strerror(error);
    }
}

// The whole-file write lock, waited for: another program writes one row at
// a time, so the wait is short.
bool lockFile(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_SETLKW, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void unlockFile(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &lock);
}

bool writeAll(int fd, const std::string& text) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    return n == static_cast<ssize_t>(text.size());
}

std::string stamp(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

}  // namespace

std::string localDateTime() {
    const std::string text = stamp("%Y-%m-%dT%H:%M:%S%z");
    // "+0100" is ISO 8601's basic form; the extended one has a colon.
    if (text.size() < 5) return text;
    std::string extended(text, 0, text.size() - 2);
    extended += ':';
    extended.append(text, text.size() - 2, 2);
    return extended;
}

std::string sessionName() {
    return stamp("%Y%m%d-%H%M%S") + "-" + std::to_string(::getpid());
}

NotebookFile::NotebookFile(std::string path) : path_(std::move(path)) {}

NotebookFile::~NotebookFile() {
    closeFile();
}

void NotebookFile::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string NotebookFile::open() {
    if (reopen()) return {};
    const int error = errno;
    if (error == 0)
        return "ce fichier n'est pas un carnet d'ORBELINE (sa première ligne n'en est pas "
               "l'en-tête)";
    return reasonOf(error);
}

// Opens the file at its path (again), its header written when it is new and
// a line end added after a row a power cut left unfinished. errno 0 on a
// file that is not a notebook.
bool NotebookFile::reopen() {
    closeFile();
    const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !lockFile(fd)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    bool ok = true;
    if (::fstat(fd, &info) != 0) ok = false;
    if (ok && info.st_size == 0) {
        ok = writeAll(fd, notebook::fileStart());
        separator_ = ';';
    } else if (ok) {
        char head[512];
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        std::string first(head, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (first.rfind("\xEF\xBB\xBF", 0) == 0) first.erase(0, 3);
        const std::string start = first.substr(0, 5);
        if (start != "date;" && start != "date," && start != "\"date") {
            unlockFile(fd);
            ::close(fd);
            errno = 0;
            return false;
        }
        const std::size_t end = first.find_first_of("\r\n");
        const std::string header = first.substr(0, end);
        separator_ = header.find(';') != std::string::npos ? ';' : ',';
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') ok = writeAll(fd, "\n");
    }
    if (ok) ::fsync(fd);
    unlockFile(fd);
    if (!ok) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

// One line in one write, under the lock. A write cut short is taken back,
// so the file never holds half a row between two whole ones.
bool NotebookFile::writeRow(const notebook::Row& row) {
    // The file removed or replaced (a USB key pulled and put back): write to
    // what is at the path now, not to a file no one will see.
    struct stat atPath {};
    if (fd_ >= 0 && (::stat(path_.c_str(), &atPath) != 0 || atPath.st_dev != device_ ||
                     atPath.st_ino != inode_))
        closeFile();
    if (fd_ < 0 && !reopen()) return false;
    if (!lockFile(fd_)) return false;
    struct stat before {};
    bool ok = ::fstat(fd_, &before) == 0;
    const std::string text = notebook::csvLine(row, separator_);
    if (ok) {
        ok = writeAll(fd_, text);
        if (!ok) {
            const int error = errno;
            if (::ftruncate(fd_, before.st_size) != 0) {
                // Nothing more can be done here; the reader counts the cut row.
            }
            errno = error;
        }
    }
    unlockFile(fd_);
    if (!ok) closeFile();
    return ok;
}

void NotebookFile::append(notebook::Row row) {
    row[notebook::kDate] = localDateTime();
    pending_.push_back(std::move(row));
    std::size_t written = 0;
    while (written < pending_.size() && writeRow(pending_[written])) ++written;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(written));
    // The end of each trial is on the disk before the next.
    if (written > 0 && fd_ >= 0) ::fsync(fd_);
}

std::string NotebookFile::waitingLines() const {
    std::string text;
    for (const notebook::Row& row : pending_) text += notebook::csvLine(row);
    return text;
}

std::vector<std::string> NotebookFile::finish() {
    std::size_t written = 0;
    while (written < pending_.size() && writeRow(pending_[written])) ++written;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(written));
    if (fd_ >= 0) ::fsync(fd_);
    if (pending_.empty()) return {};

    const std::size_t count = pending_.size();
    std::vector<std::string> lines;
    lines.push_back(std::to_string(count) + (count == 1
                                                 ? " ligne du carnet n'a pas pu être écrite"
                                                 : " lignes du carnet n'ont pas pu être écrites"));
    lines.push_back("dans " + path_ + ".");
    // Beside the first file: same folder, a name that says what it is.
    std::string spare = path_;
    const std::size_t dot = spare.rfind('.');
    const std::size_t slash = spare.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) spare.erase(dot);
    spare += "-non-ecrit-" + stamp("%Y%m%d-%H%M%S") + ".csv";
    const int fd = ::open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool saved = fd >= 0;
    if (saved) {
        std::string text = notebook::fileStart();
        for (const notebook::Row& row : pending_) text += notebook::csvLine(row);
        saved = writeAll(fd, text) && ::fsync(fd) == 0;
        ::close(fd);
        if (!saved) ::unlink(spare.c_str());
    }
    if (saved) {
        lines.push_back(count == 1 ? "Elle est gardée dans le fichier"
                                   : "Elles sont gardées dans le fichier");
        lines.push_back(spare + ".");
    } else {
        // The last resort: the rows stay here, for the error output.
        lines.push_back(count == 1
                            ? "Elle n'a pas pu être gardée dans un fichier : le programme"
                            : "Elles n'ont pas pu être gardées dans un fichier : le programme");
        lines.push_back(count == 1
                            ? "l'écrit sur sa sortie d'erreur, à recopier dans le carnet."
                            : "les écrit sur sa sortie d'erreur, à recopier dans le carnet.");
        return lines;
    }
    pending_.clear();
    return lines;
}

}  // namespace orbeline
