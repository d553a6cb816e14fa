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

// Built by appending: g++ 12 at -O2 takes a literal put in front of a
// temporary string ("x" + std::to_string(n)) for an overlapping copy and
// warns (-Wrestrict, a false alarm).
std::string dumpScreen(const TextScreen& screen) {
    std::string out;
    for (int r = 1; r <= TextScreen::kRows; ++r) {
        if (r < 10) out += ' ';
        out += std::to_string(r);
        out += '|';
        out += rowText(screen, r);
        out += "|\n";
    }
    out += "cursor ";
    out += std::to_string(screen.cursorRow());
    out += ',';
    out += std::to_string(screen.cursorColumn());
    out += screen.cursorVisible() ? " shown" : " hidden";
    if (screen.wrapPending()) out += " wrapPending";
    out += ", width ";
    out += std::to_string(screen.width());
    out += '\n';
    return out;
}

}  // namespace orbeline::testing
