// Memory that cannot be had at start: the one-line notice, and nothing run
// after it.
#include "app/start_up.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <string>

namespace orbeline {
namespace {

// Reads until end of file, which a pipe reports only once its write end is closed: a caller still
// holding pipeFds[1] open would block here for good.
std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

TEST(StartUp, OutOfMemoryWritesTheNoticeWithoutLineEndAfterUndoing) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    bool undone = false;
    // The first callable fails as a real allocation would, and the exception must end inside the
    // call, which turns it into a false result.
    const bool acquired = acquireOrReport(
        pipeFds[1], [] { throw std::bad_alloc(); }, [&] { undone = true; });
    ::close(pipeFds[1]);
    EXPECT_FALSE(acquired);
    EXPECT_TRUE(undone);
    EXPECT_EQ(readAll(pipeFds[0]), "Programme trop gros pour être chargé en mémoire");
    ::close(pipeFds[0]);
}

TEST(StartUp, EnoughMemoryWritesNothing) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    bool acquiredSomething = false;
    bool undone = false;
    EXPECT_TRUE(acquireOrReport(
        pipeFds[1], [&] { acquiredSomething = true; }, [&] { undone = true; }));
    ::close(pipeFds[1]);
    // Success means the first callable ran and the undo one did not, so what was acquired stays
    // acquired.
    EXPECT_TRUE(acquiredSomething);
    EXPECT_FALSE(undone);
    EXPECT_EQ(readAll(pipeFds[0]), "");
    ::close(pipeFds[0]);
}

}  // namespace
}  // namespace orbeline
