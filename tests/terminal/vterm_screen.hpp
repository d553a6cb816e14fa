// A real terminal emulator (libvterm) to read back what our bytes show: its
// cells, line widths, cursor, and whether it ever scrolled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace orbeline::testing {

struct EmulatedCell {
    char32_t glyph = U' ';  // a never-written cell reads as a blank
    // Colour as the terminal holds it: an ANSI index 0-15, or 24-bit RGB.
    bool indexed = false;
    bool defaultColour = false;
    int foregroundIndex = -1;
    int backgroundIndex = -1;
    std::uint32_t foregroundRgb = 0;
    std::uint32_t backgroundRgb = 0;
    bool blink = false;
    bool bold = false;
    bool reverse = false;
};

class EmulatedTerminal {
public:
    EmulatedTerminal(int rows, int columns);
    ~EmulatedTerminal();
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // 1-based, as the model counts.
    EmulatedCell cell(int row, int column) const;
    bool doubleWidth(int row) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool altScreen() const { return altScreen_; }
    int scrolledLines() const { return scrolled_; }
    int bells() const { return bells_; }
    // One row as UTF-8, for failure messages.
    std::string rowText(int row, int columns) const;

private:
    static int onTermProp(int prop, void* value, void* user);
    static int onPushLine(int columns, const void* cells, void* user);
    static int onBell(void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int scrolled_ = 0;
    int bells_ = 0;
};

}  // namespace orbeline::testing
