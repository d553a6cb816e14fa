#include "tests/support/screen_text.hpp"

namespace orbeline::testing {

std::string cellsText(const TextScreen& screen, int row, int first, int last) {
    std::string cp;
    for (int c = first; c <= last; ++c) cp += static_cast<char>(screen.cell(row, c).code);
    return utf8(cp);
}

std::string rowText(const TextScreen& screen, int row) {
    return cellsText(screen, row, 1, screen.width());
}

std::string rowTrimmed(const TextScreen& screen, int row) {
    int last = screen.width();
    while (last >= 1 && screen.cell(row, last).code == 32) --last;
    return cellsText(screen, row, 1, last);
}

bool rowBlank(const TextScreen& screen, int row) {
    for (int c = 1; c <= screen.width(); ++c)
        if (screen.cell(row, c).code != 32) return false;
    return true;
}

std::string dumpScreen(const TextScreen& screen) {
    std::string out;
    for (int r = 1; r <= TextScreen::kRows; ++r) {
        out += (r < 10 ? " " : "") + std::to_string(r) + "|" + rowText(screen, r) + "|\n";
    }
    out += "cursor " + std::to_string(screen.cursorRow()) + "," +
           std::to_string(screen.cursorColumn()) + (screen.cursorVisible() ? " shown" : " hidden") +
           (screen.wrapPending() ? " wrapPending" : "") + ", width " +
           std::to_string(screen.width()) + "\n";
    return out;
}

}  // namespace orbeline::testing
