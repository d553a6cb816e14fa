// The character-cell display every screen is drawn on: 25 rows of 40 or 80
// cells of a CP437 code and a PC text attribute, a cursor, and the exact
// placement rules of printing, line ends and scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbeline {

class Platform;

struct Cell {
    std::uint8_t code = 32;
    std::uint8_t attribute = 7;
    // Its letter drawn apart from its neighbours' (a pupil's learning plan)
    // by the screens that draw their own pixels; a terminal shows it as usual.
    bool spaced = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kMaxColumns = 80;

    // The platform rings the bell for code 7.
    explicit TextScreen(Platform& platform);

    void clearScreen();
    void setWidth(long double columns);
    void setColors(long double foreground, long double background);
    void moveCursor(long double row, long double column);
    void setCursorVisible(long double visible);
    // Marks the cells printed from now on as spaced (see Cell); the blanks
    // of a clear or a scroll never are.
    void setLetterSpacing(bool on) { spacing_ = on; }
    bool letterSpacing() const { return spacing_; }
    int cursorRow() const { return wrapPending_ ? 24 : row_; }
    int cursorColumn() const { return wrapPending_ ? 1 : column_; }
    void printText(std::string_view text);
    void printNumber(long double value);
    void endLine();

    // State, for the renderer and the tests.
    int width() const { return width_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool wrapPending() const { return wrapPending_; }
    std::uint8_t currentAttribute() const { return attribute_; }
    const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    // Grows with every change that could alter what is shown (cells, width,
    // cursor place or visibility), so a platform can skip unchanged frames.
    std::uint64_t revision() const { return revision_; }

private:
    void writeChar(std::uint8_t code, bool moreFollow);
    void control(std::uint8_t code);
    void newLine();
    void scrollUp();
    void blankAll(std::uint8_t attribute);
    void touch() { ++revision_; }

    Platform& platform_;
    std::array<std::array<Cell, kMaxColumns>, kRows> cells_{};
    int width_ = 80;
    int row_ = 1;
    int column_ = 1;
    bool wrapPending_ = false;
    bool cursorVisible_ = false;
    std::uint8_t attribute_ = 7;
    bool spacing_ = false;
    std::uint64_t revision_ = 1;
};

// A printed number: sign position (blank or "-"), digits, a trailing blank.
std::string formatNumber(long double value);

}  // namespace orbeline
