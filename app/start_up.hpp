// Getting what the run needs before its first screen, or saying that the
// memory for it cannot be had.
#pragma once

#include <unistd.h>

#include <cstring>
#include <new>

#include "console/run_error.hpp"

namespace orbeline {

// Runs `acquire`; when it runs out of memory, runs `undo` (to give the
// terminal back), writes the out-of-memory text without line end to `fd`
// and returns false.
template <class Acquire, class Undo>
bool acquireOrReport(int fd, Acquire&& acquire, Undo&& undo) {
    try {
        acquire();
        return true;
    } catch (const std::bad_alloc&) {
        undo();
        const char* text = kNoMemoryText;
        std::size_t left = std::strlen(text);
        while (left > 0) {
            const ssize_t n = ::write(fd, text, left);
            if (n <= 0) break;
            text += n;
            left -= static_cast<std::size_t>(n);
        }
        return false;
    }
}

}  // namespace orbeline
