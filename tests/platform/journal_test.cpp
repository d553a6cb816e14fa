#include "platform/journal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace orbeline::journal {
namespace {

class Collect : public Sink {
public:
    void write(const Entry& entry) noexcept override { lines.push_back(line(entry)); }
    std::vector<std::string> lines;
};

TEST(JournalTest, EntriesReachTheSinkAndStayInMemoryBounded) {
    clearRecent();
    Collect sink;
    setSink(&sink);
    record("carnet", "fsync a échoué", EIO);
    record("terminal", "la question des couleurs est restée sans réponse");
    setSink(nullptr);
    record("fenêtre", "après le sink");
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "carnet: fsync a échoué (Input/output error)");
    EXPECT_EQ(sink.lines[1], "terminal: la question des couleurs est restée sans réponse");
    ASSERT_EQ(recent().size(), 3u);
    EXPECT_EQ(recent().back().where, "fenêtre");

    for (std::size_t i = 0; i < kKept + 10; ++i) record("x", std::to_string(i));
    const std::vector<Entry> kept = recent();
    ASSERT_EQ(kept.size(), kKept);
    EXPECT_EQ(kept.front().what, std::to_string(10));
    EXPECT_EQ(kept.back().what, std::to_string(kKept + 9));
    clearRecent();
    EXPECT_TRUE(recent().empty());
}

}  // namespace
}  // namespace orbeline::journal
