// Preloaded into the program by the class merge's tests: getentropy fails
// with ENOSYS, as on a kernel without getrandom.
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern "C" int getentropy(void*, std::size_t) {
    errno = ENOSYS;
    return -1;
}
