// The class notebook on the disk: rows appended to a CSV file, each in one
// write under an advisory lock, flushed at the end of each trial. A write
// that fails keeps the row in memory for the next chance; at the end, rows
// that never reached the file go to a second file beside it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "notebook/recorder.hpp"

namespace orbeline {

// Local date and time with its offset, ISO 8601: "2026-12-24T09:15:02+01:00".
std::string localDateTime();

class NotebookFile : public notebook::RowStore {
public:
    explicit NotebookFile(std::string path);
    ~NotebookFile() override;
    NotebookFile(const NotebookFile&) = delete;
    NotebookFile& operator=(const NotebookFile&) = delete;

    // Opens (creating it with its header) and tries the lock; the French
    // reason when it cannot, empty when it can.
    std::string open();

    // Stamps the date and writes the row, or keeps it for later.
    void append(notebook::Row row) override;

    // The last chance for the rows kept in memory; then they go to a second
    // file beside the first. The French lines to show when rows could not
    // be written to the notebook; empty when all are there.
    std::vector<std::string> finish();

    const std::string& path() const { return path_; }
    // The rows still in memory after finish (no file would take them), as
    // the file's lines.
    std::string waitingLines() const;

private:
    bool reopen();
    bool writeRow(const notebook::Row& row);
    void closeFile();

    std::string path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    char separator_ = ';';
    std::vector<notebook::Row> pending_;  // in their order, dated
};

// A run's session name: the start's date and time and the process number.
std::string sessionName();

}  // namespace orbeline
