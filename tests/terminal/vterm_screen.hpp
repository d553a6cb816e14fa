// A real terminal emulator (libvterm) to read back what our bytes show: its
// cells, line widths, cursor, and whether it ever scrolled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
    // What the terminal sends back (cursor reports, the background asked
    // for), since the last call.
    std::string takeAnswers();
    // The background OSC 11's question is answered with; empty: no answer.
    void answerBackground(std::string colour) { answerBackground_ = std::move(colour); }
    // The same for the text's colour (OSC 10) and the cursor's (OSC 12).
    void answerForeground(std::string colour) { answerForeground_ = std::move(colour); }
    void answerCursorColour(std::string colour) { answerCursorColour_ = std::move(colour); }
    // Drops the line-size sequences, as a terminal without double width.
    void ignoreLineSize(bool ignore) { ignoreLineSize_ = ignore; }
    // Ignores the colour resets (OSC 111, OSC 112), as rxvt-unicode does.
    void ignoreColourResets(bool ignore) { ignoreColourResets_ = ignore; }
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
    // The cursor shape (VTERM_PROP_CURSORSHAPE_*: 1 block, 2 underline) and
    // whether it blinks.
    int cursorShape() const { return cursorShape_; }
    bool cursorBlink() const { return cursorBlink_; }
    // The default background as last set by OSC 11; empty while it is the
    // terminal's own (at the start, or after OSC 111).
    const std::string& defaultBackground() const { return defaultBackground_; }
    // The cursor's colour as last set by OSC 12; empty while it is the
    // terminal's own (at the start, or after OSC 112).
    const std::string& cursorColour() const { return cursorColour_; }
    // One row as UTF-8, for failure messages.
    std::string rowText(int row, int columns) const;

private:
    static int onTermProp(int prop, void* value, void* user);
    static int onPushLine(int columns, const void* cells, void* user);
    static int onBell(void* user);
    static int onOsc(const char* command, std::size_t length, void* user);

    VTerm* vt_;
    VTermScreen* screen_;
    VTermState* state_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    int scrolled_ = 0;
    int bells_ = 0;
    int cursorShape_ = 1;
    bool cursorBlink_ = false;
    std::string defaultBackground_;
    bool ignoreColourResets_ = false;
    std::string answerBackground_;
    std::string answerForeground_;
    std::string answerCursorColour_;
    std::string cursorColour_;
    std::string answers_;
    bool ignoreLineSize_ = false;
    std::string held_;  // a sequence cut between two feeds
};

}  // namespace orbeline::testing
