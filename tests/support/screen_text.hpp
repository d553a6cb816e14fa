// Reading the screen model back as text, for readable assertions.
#pragma once

#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "console/text_screen.hpp"

namespace orbeline::testing {

// A row in UTF-8, the full width.
std::string rowText(const TextScreen& screen, int row);
// A row in UTF-8 without its trailing blanks.
std::string rowTrimmed(const TextScreen& screen, int row);
// Columns first..last of a row in UTF-8.
std::string cellsText(const TextScreen& screen, int row, int first, int last);
// Every row, numbered, with the cursor: the message of a failing check.
std::string dumpScreen(const TextScreen& screen);
// True when every cell of the row is a blank.
bool rowBlank(const TextScreen& screen, int row);

inline std::string utf8(std::string_view cp437Text) {
    return cp437::toUtf8(cp437Text);
}
inline std::string cp437Of(std::string_view utf8Text) {
    return cp437::fromUtf8(utf8Text);
}

}  // namespace orbeline::testing
