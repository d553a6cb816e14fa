// Preloaded into the program by the notebook's tests: fsync and fdatasync of
// the file named by ORBELINE_TEST_FSYNC_FAILS fail with EIO, as on a failing
// disk, after the first ORBELINE_TEST_FSYNC_FAILS_AFTER of them.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(int fd) {
    static int calls = 0;
    const char* path = std::getenv("ORBELINE_TEST_FSYNC_FAILS");
    const char* after = std::getenv("ORBELINE_TEST_FSYNC_FAILS_AFTER");
    if (path == nullptr) return false;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    if (std::strcmp(target, path) != 0) return false;
    return ++calls > (after != nullptr ? std::atoi(after) : 0);
}

using Call = int (*)(int);

int through(const char* name, int fd) {
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
    return real(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
    return through("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    return through("fdatasync", fd);
}
