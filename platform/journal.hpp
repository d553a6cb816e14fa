// The program's journal: failures that the user need not see (a failed
// fsync, an unlock, a wait, a question the terminal did not answer), kept
// for whoever looks after the computers. What the user must know is said in
// French on the screen; this is the rest, so that no failed call vanishes.
//
// The program gives the journal its sink at the start (--journal FICHIER, or
// the system log); until then, and in the tests, entries are only kept in
// memory, the last few, where a test can read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbeline::journal {

struct Entry {
    std::string where;  // the part of the program: "carnet", "fenêtre", "terminal"
    std::string what;   // what failed, in a few words
    int error = 0;      // errno when a system call failed, else 0

    bool operator==(const Entry&) const = default;
};

// Where the entries go besides memory. write() must not throw.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Entry& entry) noexcept = 0;
};

// The sink from now on (nullptr: memory only). The caller keeps it alive
// until it sets another.
void setSink(Sink* sink) noexcept;

// Records one failure. Never throws, never fails the caller.
void record(std::string_view where, std::string_view what, int error = 0) noexcept;

// The last entries recorded (at most kKept), oldest first.
inline constexpr std::size_t kKept = 64;
std::vector<Entry> recent();
void clearRecent() noexcept;

// One entry as a journal line, without the date: "carnet: fsync a échoué (Input/output error)".
std::string line(const Entry& entry);

}  // namespace orbeline::journal
