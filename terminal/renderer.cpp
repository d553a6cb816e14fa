#include "terminal/renderer.hpp"

#include <algorithm>
#include <string_view>

#include "console/cp437.hpp"

namespace orbeline::terminal {

namespace {

// Unchanged cells between two changed ones that are rewritten rather than
// jumped over: a cursor move costs about as much as this many cells.
constexpr int kJoinGap = 4;

void appendNumber(std::string& out, int value) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) out += digits[--n];
}

// What a font lacking a glyph gets instead, each with its reason. Only
// glyphs that Debian's console fonts all carry.
struct StandIn {
    std::uint8_t code;
    char32_t glyph;
    const char* why;
};
constexpr StandIn kStandIns[] = {
    // The halves become whole cells: the logo's letters keep every lit part,
    // squarer, and its bands stay bands.
    {0xDC, U'\u2588', "▄ lower half: the whole block"},
    {0xDD, U'\u2588', "▌ left half: the whole block"},
    {0xDE, U'\u2588', "▐ right half: the whole block"},
    {0xDF, U'\u2588', "▀ upper half: the whole block"},
    {0xB2, U'\u2592', "▓ dark shade: the medium shade, the darkest one there"},
    {0xF9, U'\u00B7', "∙ bullet operator: the middle dot of Latin-1"},
    {0xA9, U'\u00AC', "⌐ reversed not sign: the not sign"},
};

// Symbols that some terminals draw two cells wide (emoji presentation): the
// cursor is placed again after them rather than trusted.
bool mayBeWide(std::uint8_t code) {
    return (code >= 1 && code <= 31) || code == 127;
}

class FrameWriter {
public:
    FrameWriter(std::string& out, const RenderOptions& options, int width, Placement place)
        : out_(out), options_(options), width_(width), place_(place) {}

    // Row and column of the screen, placed on the terminal.
    void moveTo(int row, int column) {
        if (cursorKnown_ && row == row_ && column == column_) return;
        out_ += "\x1b[";
        appendNumber(out_, row + place_.rowOffset);
        out_ += ';';
        appendNumber(out_, column + place_.columnOffset);
        out_ += 'H';
        row_ = row;
        column_ = column;
        cursorKnown_ = true;
    }

    void cell(int row, int column, Cell c) {
        moveTo(row, column);
        pen(c.attribute);
        cp437::appendUtf8(out_, drawnGlyph(c.code, options_));
        // At the last column the cursor stays put (autowrap is off), and
        // after a symbol of doubtful width it may be anywhere: either way the
        // next cell places it again, so nothing ever wraps or scrolls.
        if (column == width_ || mayBeWide(c.code))
            cursorKnown_ = false;
        else
            ++column_;
    }

    // The cursor to the first cell of the terminal's line, margin included.
    void lineStart(int row) {
        out_ += "\x1b[";
        appendNumber(out_, row + place_.rowOffset);
        out_ += ";1H";
        row_ = row;
        column_ = 1 - place_.columnOffset;
        cursorKnown_ = true;
    }

    // From the cursor to the end of the terminal's line, in `attribute`'s
    // background: a whole blank row in a few bytes. The cursor stays.
    void eraseRow(int row, std::uint8_t attribute) {
        moveTo(row, 1);
        pen(attribute);
        out_ += "\x1b[K";
    }

    // After a reset the pen is the terminal's default, no PC attribute.
    void penUnknown() { penKnown_ = false; }
    void cursorUnknown() { cursorKnown_ = false; }

    void pen(std::uint8_t attribute) {
        if (penKnown_ && attribute == pen_) return;
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        const bool blink = (attribute & 0x80) != 0;
        out_ += "\x1b[0;";
        if (options_.trueColor) {
            rgb(38, kVgaPalette[static_cast<std::size_t>(foreground)]);
            out_ += ';';
            rgb(48, kVgaPalette[static_cast<std::size_t>(background)]);
        } else {
            // Bright foregrounds as 90-97, not bold, which some terminals
            // draw in a heavier font instead.
            appendNumber(out_, (foreground >= 8 ? 90 : 30) + ansiColour(foreground));
            out_ += ';';
            appendNumber(out_, 40 + ansiColour(background));
        }
        if (blink) out_ += ";5";
        out_ += 'm';
        pen_ = attribute;
        penKnown_ = true;
    }

    void rgb(int selector, std::uint32_t colour) {
        appendNumber(out_, selector);
        out_ += ";2;";
        appendNumber(out_, static_cast<int>((colour >> 16) & 0xFF));
        out_ += ';';
        appendNumber(out_, static_cast<int>((colour >> 8) & 0xFF));
        out_ += ';';
        appendNumber(out_, static_cast<int>(colour & 0xFF));
    }

private:
    std::string& out_;
    const RenderOptions& options_;
    int width_;
    Placement place_;
    int row_ = 0;
    int column_ = 0;
    bool cursorKnown_ = false;
    std::uint8_t pen_ = 0;
    bool penKnown_ = false;
};

// Reset the pen, then black (light grey on black, the screen's own
// colours) for everything a clear or an erase leaves: a light theme never
// shows through. Clear everything (which also makes every line single width
// again), no autowrap, cursor hidden while drawing.
constexpr std::uint8_t kClearAttribute = 0x07;
std::string clearAll(const RenderOptions& options) {
    std::string out = options.trueColor ? "\x1b[0;38;2;170;170;170;48;2;0;0;0m" : "\x1b[0;37;40m";
    out += "\x1b[?7l\x1b[?25l\x1b[2J";
    return out;
}

// `count` black blanks from the terminal's `row`, `column`, with the pen
// clearAll sets.
void blackBlanks(std::string& out, int row, int column, int count) {
    if (count <= 0) return;
    out += "\x1b[";
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
    out.append(static_cast<std::size_t>(count), ' ');
}

// `text` from the start of the terminal's `row`, cut to its width: whole
// characters only, never the last column.
void noticeLine(std::string& out, int row, std::string_view text, TerminalSize size) {
    if (row > size.rows) return;
    out += "\x1b[";
    appendNumber(out, row);
    out += ";1H";
    int shown = 0;
    for (std::size_t pos = 0; pos < text.size() && shown < size.columns - 1;) {
        std::size_t next = pos + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        out.append(text.substr(pos, next - pos));
        pos = next;
        ++shown;
    }
}

std::string plural(int count, const char* noun) {
    return std::to_string(count) + " " + noun + (count > 1 ? "s" : "");
}

std::string notice(TerminalSize size, const RenderOptions& options) {
    std::string out = clearAll(options);
    if (options.eraseInDefaultColours)
        for (int row = 1; row <= size.rows; ++row) blackBlanks(out, row, 1, size.columns);
    int row = 1;
    for (const char* line : kSmallTerminalNotice) noticeLine(out, row++, line, size);
    // The size it has now, so that one can tell how much is missing.
    noticeLine(out, row + 1, "Elle a maintenant " + plural(size.columns, "colonne"), size);
    noticeLine(out, row + 2, "et " + plural(size.rows, "ligne") + ".", size);
    return out;
}

// The row is blank from end to end in one attribute: an erase draws it.
bool blankRow(const ScreenImage& image, int row) {
    const Cell first = image.at(row, 1);
    if (first.code != ' ') return false;
    for (int column = 2; column <= image.width; ++column)
        if (image.at(row, column) != first) return false;
    return true;
}

// Where the clear cannot be trusted with the colour: the rows above and
// below the screen and the margins beside it, written black.
void paintMargins(std::string& out, FrameWriter& writer, const Placement& place, int width,
                  TerminalSize size) {
    writer.pen(kClearAttribute);
    for (int row = 1; row <= size.rows; ++row) {
        const int screenRow = row - place.rowOffset;
        if (screenRow < 1 || screenRow > TextScreen::kRows) {
            blackBlanks(out, row, 1, size.columns);
            continue;
        }
        // In the line's own cells: double-width ones on a double-width row.
        blackBlanks(out, row, 1, place.columnOffset);
        blackBlanks(out, row, place.columnOffset + width + 1,
                    place.lineCells - place.columnOffset - width);
    }
    writer.cursorUnknown();
}

}  // namespace

ScreenImage ScreenImage::of(const TextScreen& screen) {
    ScreenImage image;
    image.width = screen.width();
    for (int row = 1; row <= TextScreen::kRows; ++row)
        for (int column = 1; column <= image.width; ++column)
            image.at(row, column) = screen.cell(row, column);
    image.cursorRow = screen.cursorRow();
    image.cursorColumn = screen.cursorColumn();
    image.cursorVisible = screen.cursorVisible();
    return image;
}

Placement placementFor(int width, TerminalSize size, const RenderOptions& options) {
    Placement place;
    place.rowOffset = std::max(0, (size.rows - TextScreen::kRows) / 2);
    const int margin = std::max(0, (size.columns - TextScreen::kMaxColumns) / 2);
    if (width == 40 && !options.doubleWidthIgnored) {
        // Double-width cells: the margin in halves, to the nearest below.
        place.doubleWidth = true;
        place.columnOffset = margin / 2;
        place.lineCells = size.columns / 2;
    } else {
        place.columnOffset = margin + (TextScreen::kMaxColumns - width) / 2;
        place.lineCells = size.columns;
    }
    return place;
}

namespace {

// The screen with the cursor drawn in its cell (see drawnCursor).
ScreenImage withDrawnCursor(const ScreenImage& screen) {
    ScreenImage drawn = screen;
    if (!screen.cursorVisible || screen.cursorRow < 1 || screen.cursorRow > TextScreen::kRows ||
        screen.cursorColumn < 1 || screen.cursorColumn > screen.width)
        return drawn;
    Cell& cell = drawn.at(screen.cursorRow, screen.cursorColumn);
    if (cell.code == ' ' || cell.code == 0) {
        cell.code = '_';
    } else {
        const std::uint8_t blink = cell.attribute & 0x80;
        const std::uint8_t foreground = cell.attribute & 0x07;
        const std::uint8_t background = (cell.attribute >> 4) & 0x07;
        cell.attribute = static_cast<std::uint8_t>(blink | foreground << 4 | background);
    }
    drawn.cursorVisible = false;
    return drawn;
}

}  // namespace

std::string render(Front& front, const ScreenImage& wanted, TerminalSize size,
                   const RenderOptions& options) {
    const ScreenImage drawn = options.drawnCursor ? withDrawnCursor(wanted) : ScreenImage{};
    const ScreenImage& next = options.drawnCursor ? drawn : wanted;
    if (size.rows < kNeededSize.rows || size.columns < kNeededSize.columns) {
        if (front.shows == Front::Shows::Notice && front.size == size) return {};
        front.shows = Front::Shows::Notice;
        front.size = size;
        return notice(size, options);
    }

    std::string out;
    out.reserve(8192);
    const Placement place = placementFor(next.width, size, options);
    FrameWriter writer(out, options, next.width, place);
    // An erase to the end of the line also covers the margin to the right:
    // fine when there is none, or when the blank is black like the margin.
    const bool rightMargin = place.columnOffset + next.width < place.lineCells;
    const auto erasable = [&](int row) {
        return !options.eraseInDefaultColours && blankRow(next, row) &&
               (!rightMargin || (next.at(row, 1).attribute & 0x70) == 0);
    };
    const bool full = front.shows != Front::Shows::Screen || front.size != size ||
                      front.image.width != next.width;
    bool cursorShown = full ? false : front.image.cursorVisible;
    const auto hideCursor = [&] {
        if (!cursorShown) return;
        out += "\x1b[?25l";
        cursorShown = false;
    };

    if (full) {
        out += clearAll(options);
        writer.penUnknown();
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            // The line's width from column 1 of the terminal's line (the
            // attribute applies wherever the cursor stands, and the margin is
            // in the line's cells). The clear should have made every line
            // single width, but not every terminal does so.
            writer.lineStart(row);
            out += place.doubleWidth ? "\x1b#6" : "\x1b#5";
            // The clear left light grey blanks on black: such a row is done.
            if (!options.eraseInDefaultColours && blankRow(next, row) &&
                next.at(row, 1).attribute == kClearAttribute)
                continue;
            for (int column = 1; column <= next.width; ++column)
                writer.cell(row, column, next.at(row, column));
        }
        if (options.eraseInDefaultColours) paintMargins(out, writer, place, next.width, size);
    } else {
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            const auto& was = front.image.cells[static_cast<std::size_t>(row - 1)];
            const auto& now = next.cells[static_cast<std::size_t>(row - 1)];
            if (std::equal(was.begin(), was.begin() + next.width, now.begin())) continue;
            if (erasable(row)) {
                hideCursor();
                writer.eraseRow(row, next.at(row, 1).attribute);
                if (place.doubleWidth) {
                    // Some terminals (qterminal) make a line single width
                    // again on an erase.
                    out += "\x1b#6";
                    writer.cursorUnknown();
                }
                continue;
            }
            int column = 1;
            while (column <= next.width) {
                if (front.image.at(row, column) == next.at(row, column)) {
                    ++column;
                    continue;
                }
                // A run of changes, joined across short unchanged gaps.
                int end = column;
                for (int look = column + 1; look <= next.width && look <= end + kJoinGap + 1;
                     ++look)
                    if (front.image.at(row, look) != next.at(row, look)) end = look;
                hideCursor();
                for (int c = column; c <= end; ++c) writer.cell(row, c, next.at(row, c));
                column = end + 1;
            }
        }
    }

    if (next.cursorVisible) {
        const bool moved = full || out.size() > 0 || front.image.cursorRow != next.cursorRow ||
                           front.image.cursorColumn != next.cursorColumn;
        if (moved) {
            writer.cursorUnknown();
            writer.moveTo(next.cursorRow, next.cursorColumn);
        }
        if (!cursorShown) out += "\x1b[?25h";
    } else {
        hideCursor();
    }

    front.shows = Front::Shows::Screen;
    front.size = size;
    front.image = next;
    return out;
}

std::bitset<256> standInsFor(const std::function<bool(char32_t)>& fontHas) {
    std::bitset<256> codes;
    for (const StandIn& s : kStandIns)
        if (!fontHas(cp437::glyph(s.code)) && fontHas(s.glyph)) codes.set(s.code);
    return codes;
}

std::bitset<256> latinConsoleStandIns() {
    std::bitset<256> codes;
    for (const StandIn& s : kStandIns) codes.set(s.code);
    return codes;
}

char32_t drawnGlyph(std::uint8_t code, const RenderOptions& options) {
    if (options.standIns.test(code))
        for (const StandIn& s : kStandIns)
            if (s.code == code) return s.glyph;
    return cp437::glyph(code);
}

}  // namespace orbeline::terminal
