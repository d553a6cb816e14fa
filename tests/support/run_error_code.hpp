// The code of the run error an action stops with, or 0 when it runs through.
#pragma once

#include "console/run_error.hpp"

namespace orbeline::testing {

inline int runErrorCode(auto&& action) {
    try {
        action();
    } catch (const RunError& e) {
        return e.code;
    }
    return 0;
}

}  // namespace orbeline::testing
