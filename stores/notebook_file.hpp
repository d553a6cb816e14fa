// The class notebook on the disk: rows appended to a CSV file, each in one
// write under an advisory lock and on the disk before the lock is let go, in
// the order of the file's own header. A row that cannot be written (the
// write, the flush to the disk or the lock failed) stays pending for the
// next chance, and is kept meanwhile in a spare file beside the notebook, so
// that an end by a signal, a kill or a power cut loses none of them; at the
// end, rows that never reached the notebook are left in that spare file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notebook/csv.hpp"
#include "notebook/recorder.hpp"

namespace orbeline {

// The row's date and offset stamped from the local time now.
void stampNow(notebook::Row& row);

class NotebookFile : public notebook::RowStore {
public:
    // `spareFolders`: where pending rows go when the notebook's own folder
    // takes none, in that order (the documents folder, the home folder).
    explicit NotebookFile(std::string path, std::vector<std::string> spareFolders = {});
    ~NotebookFile() override;
    NotebookFile(const NotebookFile&) = delete;
    NotebookFile& operator=(const NotebookFile&) = delete;

    // Opens (creating it with its header) and tries the lock; the French
    // reason when it cannot, empty when it can.
    std::string open();

    // Stamps the date and writes the row, or keeps it for later.
    void append(notebook::Row row) override;

    // The last chance for the rows kept in memory; then they stay in the
    // spare file. The French lines to show when rows could not be written
    // to the notebook; empty when all are there.
    std::vector<std::string> finish();

    // After open(): under the lock, waited for its bounded time, the rows the
    // notebook holds go to `toAppend`, and the rows it gives are written at
    // the end in one write, in the file's order of columns, on the disk
    // before the lock goes; nothing already there is rewritten, and a
    // failed write is taken back. The French reason when nothing could be
    // added; empty when done.
    std::string appendUnderLock(
        const std::function<std::vector<notebook::Row>(const std::vector<notebook::Row>&)>&
            toAppend);

    const std::string& path() const { return path_; }
    void setSpareFolders(std::vector<std::string> folders) { spareFolders_ = std::move(folders); }
    // The rows still in memory after finish (no file would take them), as
    // the file's lines.
    std::string waitingLines() const;
    // The spare file holding the pending rows; empty when none does.
    const std::string& sparePath() const { return spare_; }

private:
    enum class Lock { Taken, Held, Failed };
    Lock lockFile(int fd, bool wait);
    void unlockFile(int fd);
    bool reopen();
    bool writeRow(const notebook::Row& row);
    void writePending();
    void keepSpare();
    void closeFile();

    std::string path_;
    std::vector<std::string> spareFolders_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    char separator_ = ';';
    notebook::Layout layout_ = notebook::ownLayout();
    std::string refusal_;                 // why open() found no notebook there
    bool held_ = false;                   // another program kept the lock past our wait
    std::vector<notebook::Row> pending_;  // in their order, dated
    std::string spare_;                   // the spare file, once there is one
    std::string spareStamp_;              // the session's part of its name
    std::size_t spareRows_ = 0;           // how many of them it holds
};

// 64 random bits from getentropy; when it fails (recorded in the journal),
// bits from the process number and the clock's nanoseconds.
std::uint64_t randomBits();

// A run's session name, unique across the class's devices: the start's date
// and time, then a part drawn at random.
std::string sessionName();

}  // namespace orbeline
