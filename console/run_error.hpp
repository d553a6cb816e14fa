// The single failure path of the system: a console operation given an
// argument out of range stops the run with a one-line report.
#pragma once

namespace orbeline {

// Error codes the report shows.
enum RunErrorCode : int {
    kInvalidArgument = 5,
    kOverflow = 6,
    kDivisionByZero = 11,
    kOutOfStringSpace = 14,
};

// Place numbers: which operation failed.
enum class Place : int {
    SetWidth = 10,
    SetColors = 20,
    MoveCursor = 30,
    Pause = 40,
    NearestWhole = 50,
    StoreReal = 60,
};

// Unwinds to main, which prints the report and ends in order; nothing else
// catches it.
struct RunError {
    int code;
    Place place;
};

[[noreturn]] inline void stopWithRunError(int code, Place place) {
    throw RunError{code, place};
}

}  // namespace orbeline

namespace orbeline {
// Written, without line end, when the memory the system needs cannot be had
// at start (UTF-8: it goes out before any screen exists).
inline constexpr const char* kNoMemoryText = "Programme trop gros pour être chargé en mémoire";
}  // namespace orbeline
