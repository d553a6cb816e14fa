#include "stores/notebook_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "notebook/session_id.hpp"
#include "platform/journal.hpp"

namespace orbeline {

namespace {

constexpr std::string_view kWhere = "carnet";

// How long a row waits for the lock: another program writes one row at a
// time, so anything longer is a program that hangs with the lock.
constexpr long kLockWaitMs = 3000;
constexpr long kLockStepMs = 50;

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

bool writeAll(int fd, const std::string& text) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n >= 0 && n != static_cast<ssize_t>(text.size())) errno = ENOSPC;
    return n == static_cast<ssize_t>(text.size());
}

// close() whose failure is recorded: a close can report a write that failed.
void closeRecorded(int fd, std::string_view what) {
    if (::close(fd) != 0) journal::record(kWhere, what, errno);
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string stamp(const char* format) {
    const std::tm local = localNow();
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// The spare file's name: the notebook's, "-non-ecrit-" and the time.
std::string spareName(const std::string& path, const std::string& when) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + "-non-ecrit-" + when + ".csv";
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void stampNow(notebook::Row& row) {
    const std::tm local = localNow();
    notebook::stampDate(row, local, local.tm_gmtoff);
}

std::uint64_t randomBits() {
    std::uint64_t bits = 0;
    if (::getentropy(&bits, sizeof bits) == 0) return bits;
    journal::record(kWhere, "getentropy pour l'identifiant de la séance", errno);
    // Still apart from another device's: the process number and the clock's
    // nanoseconds, mixed so that both reach the low bits.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
           static_cast<std::uint64_t>(now.tv_nsec) * 0xBF58476D1CE4E5B9ull ^
           static_cast<std::uint64_t>(now.tv_sec);
    return bits ^ (bits >> 29);
}

std::string sessionName() {
    return notebook::sessionId(localNow(), randomBits());
}

NotebookFile::NotebookFile(std::string path, std::vector<std::string> spareFolders)
    : path_(std::move(path)), spareFolders_(std::move(spareFolders)) {}

NotebookFile::~NotebookFile() {
    closeFile();
}

void NotebookFile::closeFile() {
    if (fd_ >= 0) closeRecorded(fd_, "fermeture du carnet");
    fd_ = -1;
}

// The whole-file write lock, waited for a bounded time (or only tried, after
// a wait that ran out: the pupils must not wait at every row).
NotebookFile::Lock NotebookFile::lockFile(int fd, bool wait) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (long waited = 0;;) {
        if (::fcntl(fd, F_SETLK, &lock) == 0) return Lock::Taken;
        if (errno == EINTR) continue;
        if (errno != EACCES && errno != EAGAIN) {
            journal::record(kWhere, "verrouillage du carnet", errno);
            return Lock::Failed;
        }
        if (!wait || waited >= kLockWaitMs) {
            if (wait) journal::record(kWhere, "carnet tenu par un autre programme : " + path_);
            return Lock::Held;
        }
        const timespec step{0, kLockStepMs * 1'000'000};
        ::nanosleep(&step, nullptr);
        waited += kLockStepMs;
    }
}

void NotebookFile::unlockFile(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) != 0)
        journal::record(kWhere, "déverrouillage du carnet", errno);
}

std::string NotebookFile::open() {
    if (reopen()) return {};
    const int error = errno;
    if (!refusal_.empty()) return refusal_;
    // Held by a program that does not let go: the pupils start all the
    // same, their rows kept until it does. Its header is read all the same.
    if (held_) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return reasonOf(errno);
        std::string head(8192, '\0');
        const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
        closeRecorded(fd, "fermeture du carnet");
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (head.empty()) return {};
        notebook::Layout layout;
        char separator = ';';
        if (!notebook::readHeader(head, layout, separator) ||
            !notebook::missingColumns(layout).empty())
            return "ce fichier n'est pas un carnet d'ORBELINE (sa première ligne n'en est pas "
                   "l'en-tête)";
        layout_ = std::move(layout);
        separator_ = separator;
        return {};
    }
    return reasonOf(error);
}

// Opens the file at its path (again), its header written when it is new and
// a line end added after a row a power cut left unfinished; the layout and
// separator of its header. False with errno, or with refusal_ set on a file
// that is not a notebook we can write to, or with held_ set.
bool NotebookFile::reopen() {
    closeFile();
    refusal_.clear();
    const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const Lock lock = lockFile(fd, !held_);
    if (lock != Lock::Taken) {
        const int error = errno;
        held_ = lock == Lock::Held;
        closeRecorded(fd, "fermeture du carnet");
        errno = error;
        return false;
    }
    held_ = false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && info.st_size == 0) {
        ok = writeAll(fd, notebook::fileStart());
        separator_ = ';';
        layout_ = notebook::ownLayout();
    } else if (ok) {
        std::string head(8192, '\0');
        const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        notebook::Layout layout;
        char separator = ';';
        if (!notebook::readHeader(head, layout, separator)) {
            refusal_ =
                "ce fichier n'est pas un carnet d'ORBELINE (sa première ligne n'en est pas "
                "l'en-tête)";
        } else if (const auto missing = notebook::missingColumns(layout); !missing.empty()) {
            refusal_ = "son en-tête n'a pas ";
            refusal_ += missing.size() == 1 ? "la colonne " : "les colonnes ";
            for (std::size_t i = 0; i < missing.size(); ++i)
                refusal_ += (i == 0                    ? ""
                             : i + 1 == missing.size() ? " et "
                                                       : ", ") +
                            std::string(missing[i]);
            refusal_ += " (commencez un nouveau carnet, ou remettez-les dans le tableur)";
        } else {
            layout_ = std::move(layout);
            separator_ = separator;
        }
        char last = '\n';
        if (refusal_.empty() && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            ok = writeAll(fd, "\n");
    }
    if (ok && refusal_.empty() && ::fsync(fd) != 0) {
        journal::record(kWhere, "fsync du carnet à l'ouverture", errno);
        ok = false;
    }
    const int error = errno;
    unlockFile(fd);
    if (!ok || !refusal_.empty()) {
        closeRecorded(fd, "fermeture du carnet");
        errno = refusal_.empty() ? error : 0;
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

// One line in one write, under the lock, on the disk before the lock goes.
// A write or a flush that fails is taken back, so the file never holds half
// a row between two whole ones, and the row stays pending.
bool NotebookFile::writeRow(const notebook::Row& row) {
    // The file removed or replaced (a USB key pulled and put back): write to
    // what is at the path now, not to a file no one will see.
    struct stat atPath {};
    if (fd_ >= 0 && (::stat(path_.c_str(), &atPath) != 0 || atPath.st_dev != device_ ||
                     atPath.st_ino != inode_))
        closeFile();
    if (fd_ < 0 && !reopen()) return false;
    const Lock lock = lockFile(fd_, !held_);
    if (lock != Lock::Taken) {
        held_ = lock == Lock::Held;
        return false;
    }
    held_ = false;
    struct stat before {};
    bool ok = ::fstat(fd_, &before) == 0;
    if (ok) {
        ok = writeAll(fd_, notebook::csvLine(row, layout_, separator_));
        if (!ok) journal::record(kWhere, "écriture d'une ligne du carnet", errno);
    }
    if (ok && ::fsync(fd_) != 0) {
        journal::record(kWhere, "fsync d'une ligne du carnet", errno);
        ok = false;
    }
    if (!ok && before.st_size > 0 && ::ftruncate(fd_, before.st_size) != 0)
        // The reader counts a cut row; nothing more can be done here.
        journal::record(kWhere, "retour du carnet à sa taille avant la ligne", errno);
    unlockFile(fd_);
    if (!ok) closeFile();
    return ok;
}

std::string NotebookFile::appendUnderLock(
    const std::function<std::vector<notebook::Row>(const std::vector<notebook::Row>&)>& toAppend) {
    // Held past open()'s wait: tried once more, not waited for again.
    if (fd_ < 0 && !reopen()) {
        if (!refusal_.empty()) return refusal_;
        if (held_)
            return "un autre programme le garde verrouillé (un programme bloqué ?) ; "
                   "réessayez quand il sera fermé";
        return reasonOf(errno);
    }
    const Lock lock = lockFile(fd_, true);
    if (lock == Lock::Held)
        return "un autre programme le garde verrouillé (un programme bloqué ?) ; réessayez "
               "quand il sera fermé";
    if (lock == Lock::Failed) return reasonOf(errno);
    struct stat before {};
    bool ok = ::fstat(fd_, &before) == 0;
    std::string text;
    if (ok) {
        text.resize(static_cast<std::size_t>(before.st_size));
        std::size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n =
                ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                ok = false;
            else
                done += static_cast<std::size_t>(n);
        }
        if (!ok) journal::record(kWhere, "lecture du carnet pour une fusion", errno);
    }
    std::string lines;
    if (ok) {
        const std::vector<notebook::Row> rows = toAppend(notebook::readNotebook(text).rows);
        // A row a power cut left unfinished keeps its bytes; ours start on a line.
        if (!rows.empty() && !text.empty() && text.back() != '\n') lines.push_back('\n');
        for (const notebook::Row& row : rows) lines += notebook::csvLine(row, layout_, separator_);
        if (!rows.empty()) {
            ok = writeAll(fd_, lines);
            if (!ok) journal::record(kWhere, "écriture des lignes d'une fusion", errno);
            if (ok && ::fsync(fd_) != 0) {
                journal::record(kWhere, "fsync des lignes d'une fusion", errno);
                ok = false;
            }
            if (!ok && ::ftruncate(fd_, before.st_size) != 0)
                journal::record(kWhere, "retour du carnet à sa taille avant la fusion", errno);
        }
    }
    const int error = errno;
    unlockFile(fd_);
    return ok ? std::string() : reasonOf(error);
}

void NotebookFile::writePending() {
    std::size_t written = 0;
    while (written < pending_.size() && writeRow(pending_[written])) ++written;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(written));
}

// The pending rows, whole, in the spare file: written beside it and renamed
// over it, so it never holds half of them. Beside the notebook, else in the
// spare folders; the spare file goes once every row is in the notebook.
void NotebookFile::keepSpare() {
    if (pending_.empty()) {
        if (!spare_.empty() && ::unlink(spare_.c_str()) != 0)
            journal::record(kWhere, "effacement du fichier de secours " + spare_, errno);
        spare_.clear();
        return;
    }
    if (spareStamp_.empty()) spareStamp_ = stamp("%Y%m%d-%H%M%S");
    std::string text = notebook::fileStart();
    for (const notebook::Row& row : pending_) text += notebook::csvLine(row);
    std::vector<std::string> folders;
    if (!spare_.empty()) folders.push_back(folderOf(spare_));
    folders.push_back(folderOf(path_));
    folders.insert(folders.end(), spareFolders_.begin(), spareFolders_.end());
    for (const std::string& folder : folders) {
        const std::string target = folder + "/" + spareName(path_, spareStamp_);
        const std::string temporary = target + ".part";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            journal::record(kWhere, "fichier de secours " + temporary, errno);
            continue;
        }
        bool ok = writeAll(fd, text);
        if (ok && ::fsync(fd) != 0) ok = false;
        if (!ok) journal::record(kWhere, "écriture du fichier de secours " + temporary, errno);
        if (::close(fd) != 0 && ok) {
            journal::record(kWhere, "fermeture du fichier de secours " + temporary, errno);
            ok = false;
        }
        if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
            journal::record(kWhere, "fichier de secours " + target, errno);
            ok = false;
        }
        if (!ok) {
            ::unlink(temporary.c_str());
            continue;
        }
        // Moved elsewhere: the earlier copy holds fewer rows.
        if (!spare_.empty() && spare_ != target) ::unlink(spare_.c_str());
        spare_ = target;
        spareRows_ = pending_.size();
        return;
    }
}

void NotebookFile::append(notebook::Row row) {
    stampNow(row);
    pending_.push_back(std::move(row));
    writePending();
    keepSpare();
}

std::string NotebookFile::waitingLines() const {
    std::string text;
    for (const notebook::Row& row : pending_) text += notebook::csvLine(row);
    return text;
}

std::vector<std::string> NotebookFile::finish() {
    // The last chance waits for the lock again.
    const bool wasHeld = held_;
    held_ = false;
    writePending();
    keepSpare();
    if (pending_.empty()) return {};

    const std::size_t count = pending_.size();
    std::vector<std::string> lines;
    lines.push_back(std::to_string(count) + (count == 1
                                                 ? " ligne du carnet n'a pas pu être écrite"
                                                 : " lignes du carnet n'ont pas pu être écrites"));
    lines.push_back("dans " + path_ + ".");
    if (held_ || wasHeld) {
        lines.push_back("Un autre programme garde ce fichier verrouillé");
        lines.push_back("(un programme bloqué ?).");
    }
    if (!spare_.empty() && spareRows_ == count) {
        lines.push_back(count == 1 ? "Elle est gardée dans le fichier"
                                   : "Elles sont gardées dans le fichier");
        lines.push_back(spare_ + ".");
        pending_.clear();
        return lines;
    }
    // The last resort: the rows stay here, for the error output; a spare
    // file with only some of them would only mislead.
    if (!spare_.empty() && ::unlink(spare_.c_str()) != 0)
        journal::record(kWhere, "effacement du fichier de secours " + spare_, errno);
    spare_.clear();
    lines.push_back(count == 1 ? "Elle n'a pas pu être gardée dans un fichier : le programme"
                               : "Elles n'ont pas pu être gardées dans un fichier : le programme");
    lines.push_back(count == 1 ? "l'écrit sur sa sortie d'erreur, à recopier dans le carnet."
                               : "les écrit sur sa sortie d'erreur, à recopier dans le carnet.");
    return lines;
}

}  // namespace orbeline
