#include "console/text_screen.hpp"

#include <cmath>
#include <cstdio>

#include "console/numbers.hpp"
#include "console/platform.hpp"
#include "console/run_error.hpp"

namespace orbeline {

namespace {
constexpr int kLastScrollRow = 24;
}

TextScreen::TextScreen(Platform& platform) : platform_(platform) {
    blankAll(7);
}

void TextScreen::blankAll(std::uint8_t attribute) {
    for (auto& row : cells_)
        for (auto& cell : row) cell = Cell{32, attribute};
}

void TextScreen::clearScreen() {
    blankAll(attribute_);
    row_ = 1;
    column_ = 1;
    wrapPending_ = false;
    touch();
}

void TextScreen::setWidth(long double columns) {
    const int wanted = nearestWhole(columns);
    if (wanted == width_) return;
    if (wanted != 40 && wanted != 80) stopWithRunError(kInvalidArgument, Place::SetWidth);
    width_ = wanted;
    attribute_ = 7;
    blankAll(7);
    row_ = 1;
    column_ = 1;
    wrapPending_ = false;
    touch();
}

void TextScreen::setColors(long double foreground, long double background) {
    const int fg = nearestWhole(foreground);
    const int bg = nearestWhole(background);
    if (fg < 0 || fg > 31 || bg < 0 || bg > 15)
        stopWithRunError(kInvalidArgument, Place::SetColors);
    // Foreground first (16-31 set the blink bit), then the background, whose
    // values 8-15 fold onto 0-7.
    unsigned a = attribute_;
    a = (a & 0x70u) | static_cast<unsigned>(fg & 15) | (fg >= 16 ? 0x80u : 0u);
    a = (a & 0x8Fu) | (static_cast<unsigned>(bg % 8) << 4);
    attribute_ = static_cast<std::uint8_t>(a);
}

void TextScreen::moveCursor(long double row, long double column) {
    const int r = nearestWhole(row);
    const int c = nearestWhole(column);
    if (r < 1 || r > kRows || c < 1 || c > width_)
        stopWithRunError(kInvalidArgument, Place::MoveCursor);
    row_ = r;
    column_ = c;
    wrapPending_ = false;
    touch();
}

void TextScreen::setCursorVisible(long double visible) {
    const bool shown = visible != 0;
    if (shown != cursorVisible_) {
        cursorVisible_ = shown;
        touch();
    }
}

void TextScreen::scrollUp() {
    for (int r = 1; r < kLastScrollRow; ++r)
        cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
    for (auto& cell : cells_[kLastScrollRow - 1]) cell = Cell{32, attribute_};
    row_ = kLastScrollRow;
    column_ = 1;
    touch();
}

void TextScreen::newLine() {
    if (wrapPending_) {
        wrapPending_ = false;
        scrollUp();
    }
    if (row_ <= 23) {
        ++row_;
        column_ = 1;
    } else {
        scrollUp();
    }
    touch();
}

void TextScreen::endLine() {
    newLine();
}

void TextScreen::writeChar(std::uint8_t code, bool moreFollow) {
    cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
        Cell{code, attribute_, spacing_};
    touch();
    if (column_ < width_) {
        ++column_;
    } else if (row_ <= 23) {
        ++row_;
        column_ = 1;
    } else if (moreFollow) {
        scrollUp();
    } else {
        // The scroll the wrap calls for waits for the next item.
        wrapPending_ = true;
    }
}

void TextScreen::control(std::uint8_t code) {
    switch (code) {
        case 7:
            platform_.beep();
            break;
        case 10:
        case 13:
            newLine();
            break;
        case 11:
            row_ = 1;
            column_ = 1;
            touch();
            break;
        case 12:
            clearScreen();
            break;
        case 28:
            if (column_ < width_) {
                ++column_;
            } else if (row_ <= 23) {
                ++row_;
                column_ = 1;
            }
            touch();
            break;
        case 29:
            if (column_ > 1) {
                --column_;
            } else if (row_ > 1) {
                --row_;
                column_ = width_;
            }
            touch();
            break;
        case 30:
            if (row_ > 1) --row_;
            touch();
            break;
        case 31:
            if (row_ < kLastScrollRow) ++row_;
            touch();
            break;
        default:
            break;
    }
}

namespace {
bool isControl(std::uint8_t code) {
    return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}
}  // namespace

void TextScreen::printText(std::string_view text) {
    const long long length = static_cast<long long>(text.size());
    const int column = cursorColumn();
    // An item that does not fit in the rest of the row, but would fit in an
    // empty one, starts on the next row.
    if (column + length - 1 > width_ && length <= width_) newLine();
    if (length == 0) return;
    if (wrapPending_) {
        wrapPending_ = false;
        scrollUp();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        const bool moreFollow = i + 1 < text.size();
        if (!isControl(code)) {
            writeChar(code, moreFollow);
        } else if (code == 9) {
            const int blanks = 8 - ((column_ - 1) % 8);
            for (int b = 0; b < blanks; ++b) writeChar(32, moreFollow || b + 1 < blanks);
        } else {
            control(code);
        }
    }
}

void TextScreen::printNumber(long double value) {
    printText(formatNumber(value));
}

std::string formatNumber(long double value) {
    std::string out;
    if (value == 0) return " 0 ";  // negative zero too
    out += value < 0 ? '-' : ' ';
    const long double magnitude = std::fabs(value);
    char digits[64];
    if (magnitude == std::floor(magnitude) && magnitude < 1e18L) {
        std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
    } else {
        // Not whole: never printed by the system; seven significant digits.
        std::snprintf(digits, sizeof digits, "%.7Lg", magnitude);
    }
    out += digits;
    out += ' ';
    return out;
}

}  // namespace orbeline
