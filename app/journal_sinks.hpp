// Where the journal goes in the native program: a file the person who looks
// after the computers names (--journal FICHIER), else the system log, which
// the system journal keeps where there is one (journalctl -t orbeline).
#pragma once

#include <string>

#include "platform/journal.hpp"

namespace orbeline {

// Appends dated lines to a file, opened once; a line that cannot be written
// is dropped (the journal must never stop the program).
class FileJournal : public journal::Sink {
public:
    // Empty when the file is open, else the French reason.
    std::string open(const std::string& path);
    ~FileJournal() override;
    void write(const journal::Entry& entry) noexcept override;

private:
    int fd_ = -1;
};

class SystemJournal : public journal::Sink {
public:
    SystemJournal();
    ~SystemJournal() override;
    void write(const journal::Entry& entry) noexcept override;
};

}  // namespace orbeline
