#include "app/journal_sinks.hpp"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace orbeline {

std::string FileJournal::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd_ < 0) return "le journal " + path + " ne s'ouvre pas : " + std::strerror(errno);
    return {};
}

FileJournal::~FileJournal() {
    if (fd_ >= 0) ::close(fd_);
}

void FileJournal::write(const journal::Entry& entry) noexcept {
    if (fd_ < 0) return;
    try {
        char stamp[40] = "";
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (::localtime_r(&now, &local) != nullptr)
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
        // One write a line, so that two programs sharing a journal do not mix lines.
        const std::string text = std::string(stamp) + " orbeline[" + std::to_string(::getpid()) +
                                 "] " + journal::line(entry) + "\n";
        const ssize_t written = ::write(fd_, text.data(), text.size());
        (void)written;  // the journal of the journal's failures would be this same file
    } catch (...) {
    }
}

SystemJournal::SystemJournal() {
    ::openlog("orbeline", LOG_PID, LOG_USER);
}

SystemJournal::~SystemJournal() {
    ::closelog();
}

void SystemJournal::write(const journal::Entry& entry) noexcept {
    try {
        ::syslog(LOG_WARNING, "%s", journal::line(entry).c_str());
    } catch (...) {
    }
}

}  // namespace orbeline
