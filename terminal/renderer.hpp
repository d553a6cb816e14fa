// The text screen as VT/ECMA-48 output for xterm-compatible terminals: CP437
// glyphs in UTF-8, PC colours, the cursor, DEC double-width lines for 40
// columns. Pure: what the terminal shows, the next screen, the terminal's
// size and the options in; the bytes of one frame out.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>

#include "console/text_screen.hpp"

namespace orbeline::terminal {

// A copy of what the model shows.
struct ScreenImage {
    int width = 80;
    std::array<std::array<Cell, TextScreen::kMaxColumns>, TextScreen::kRows> cells{};
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;

    static ScreenImage of(const TextScreen& screen);
    Cell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    const Cell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    friend bool operator==(const ScreenImage&, const ScreenImage&) = default;
};

struct TerminalSize {
    int rows = 25;
    int columns = 80;
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Cells the screen needs: 40 double-width columns take the width of 80.
inline constexpr TerminalSize kNeededSize{TextScreen::kRows, TextScreen::kMaxColumns};

struct RenderOptions {
    // The exact VGA palette in 24-bit colour instead of the 16 ANSI colours,
    // whose shades each terminal chooses.
    bool trueColor = false;
    // The terminal draws DEC double-width lines at single width: a 40-column
    // screen is then drawn as 40 plain columns in the middle of the 80.
    bool doubleWidthIgnored = false;
    // The terminal erases with its own default colours, not the pen's (no
    // back-colour erase): every cell of the window, margins and blanks
    // included, is then written as a black blank instead of erased.
    bool eraseInDefaultColours = false;
    // Codes whose glyph the terminal's font lacks, drawn with a stand-in it
    // has (see standInsFor): the Linux console's Latin fonts carry no half
    // blocks, which the title's logo is made of.
    std::bitset<256> standIns{};
    // The cursor drawn in the cells, the terminal's own hidden: for
    // rxvt-unicode, tmux or screen when they tell no colour (the cursor in its
    // theme's text colour, black on the black cells, whose colour cannot be
    // set and given back). A blank under it shows the PC's underline, in the
    // cell's colours; a character, its colours swapped.
    bool drawnCursor = false;
};

// The codes of `standIns` for a font that has a glyph when `fontHas` says
// so: those it lacks whose stand-in it has.
std::bitset<256> standInsFor(const std::function<bool(char32_t)>& fontHas);
// The stand-ins for a Linux console whose font could not be asked: those of
// Debian's Latin console fonts (Lat15, Uni2: Fixed, Terminus, VGA), which
// lack the half blocks and the dark shade.
std::bitset<256> latinConsoleStandIns();
// The glyph drawn for `code` under `options`.
char32_t drawnGlyph(std::uint8_t code, const RenderOptions& options);

// Where the 25 rows go on the terminal: centred in a larger window, 40
// columns as double-width lines or, where those are ignored, centred in 80.
struct Placement {
    int rowOffset = 0;     // rows above the screen
    int columnOffset = 0;  // cells left of it, in the line's own cells
    bool doubleWidth = false;
    int lineCells = 80;  // cells of one terminal line, in the line's own cells
};
Placement placementFor(int width, TerminalSize size, const RenderOptions& options);

// What the terminal shows, as far as the renderer knows.
struct Front {
    enum class Shows : std::uint8_t { Unknown, Notice, Screen };
    Shows shows = Shows::Unknown;
    TerminalSize size{};
    ScreenImage image{};
};

// The bytes that bring the terminal from `front` to `next` (or to the notice
// asking for a larger window, when it is smaller than kNeededSize); empty
// when nothing changed. Updates `front`. A front of Unknown, another size or
// another width redraws everything. Every cell of the window is the
// screen's: margins and blanks are black, whatever the terminal's theme.
std::string render(Front& front, const ScreenImage& next, TerminalSize size,
                   const RenderOptions& options);

// The notice shown while the terminal is too small, one line per row; then,
// after a blank row, the size the terminal has now.
inline constexpr std::array<const char*, 3> kSmallTerminalNotice = {
    "Agrandissez la fenêtre :",
    "il faut au moins 80 colonnes",
    "et 25 lignes.",
};

// ANSI colour number (0-7) of a PC colour (0-7): the orders differ, PC 1 is
// blue and ANSI 1 is red.
constexpr int ansiColour(int pcColour) {
    constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[static_cast<std::size_t>(pcColour & 7)];
}

// The VGA palette, 0xRRGGBB, in PC order.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace orbeline::terminal
