// A start that the program refuses: one line on stderr, nothing on stdout,
// exit status 2. Shared by the terminal's and the window's option tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/terminal/pty_harness.hpp"

namespace orbeline::testing {

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* mentions;  // in the line
};
inline void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

// Runs the program as the case says and checks the refusal; the run is
// returned for checks of the caller's own.
inline Captured expectRefused(const std::string& program, const Refusal& r) {
    const Captured run = runCaptured(program, r.arguments, r.environment);
    EXPECT_TRUE(run.ending.exited) << r.name;
    EXPECT_EQ(run.ending.status, 2) << r.name;
    EXPECT_EQ(run.out, "") << r.name;
    EXPECT_FALSE(run.err.empty()) << r.name;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << r.name << ": " << run.err;
    EXPECT_NE(run.err.find(r.mentions), std::string::npos) << r.name << ": " << run.err;
    // A reason is always given: never SDL's empty error between parentheses.
    EXPECT_EQ(run.err.find("()"), std::string::npos) << r.name << ": " << run.err;
    return run;
}

}  // namespace orbeline::testing
