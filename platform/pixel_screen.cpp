#include "platform/pixel_screen.hpp"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <type_traits>

namespace orbeline::pixels {

const std::array<Pixel, 16> kPalette = {
    rgb(0x00, 0x00, 0x00), rgb(0x00, 0x00, 0xAA), rgb(0x00, 0xAA, 0x00), rgb(0x00, 0xAA, 0xAA),
    rgb(0xAA, 0x00, 0x00), rgb(0xAA, 0x00, 0xAA), rgb(0xAA, 0x55, 0x00), rgb(0xAA, 0xAA, 0xAA),
    rgb(0x55, 0x55, 0x55), rgb(0x55, 0x55, 0xFF), rgb(0x55, 0xFF, 0x55), rgb(0x55, 0xFF, 0xFF),
    rgb(0xFF, 0x55, 0x55), rgb(0xFF, 0x55, 0xFF), rgb(0xFF, 0xFF, 0x55), rgb(0xFF, 0xFF, 0xFF),
};

namespace {

static_assert(std::has_unique_object_representations_v<Cell>);
// The codes drawn by code rather than taken from the font.
constexpr std::uint8_t kFirstDrawn = 176, kLastDrawn = 223;

// ---- the glyphs drawn by code ----------------------------------------------

// Where the lines of the box-drawing characters run in an 80-column cell
// (font::Face, measured by scripts/bake-font): the single line on the font's
// own middle column and row (Terminus puts │ and ─ there), the two of a
// double line where Terminus draws ═ and ║.
using font::Band;
using Geometry = font::Face;

// The arms of box-drawing codes 179-218, each 0 (none), 1 (single line) or
// 2 (double line), as digits up, down, left, right. Code page 437 never
// mixes styles along one direction.
constexpr std::array<const char*, 40> kBoxArms = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",  // │┤╡╢╖╕╣║
    "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",  // ╗╝╜╛┐└┴┬
    "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",  // ├─┼╞╟╚╔╩
    "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",  // ╦╠═╬╧╨╤╥
    "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // ╙╘╒╓╫╪┘┌
};

// A glyph being drawn: one bit row per scan line, leftmost pixel highest.
struct Canvas {
    int width, height;
    std::array<std::uint32_t, 32> rows{};
    void fill(int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                rows[static_cast<std::size_t>(y)] |= 1u << (width - 1 - x);
    }
};

void drawBox(Canvas& c, const Geometry& g, const char* arms) {
    const int up = arms[0] - '0', down = arms[1] - '0', left = arms[2] - '0', right = arms[3] - '0';
    const int vertical = std::max(up, down), horizontal = std::max(left, right);
    const int w = g.width - 1, h = g.height - 1;
    if (vertical <= 1 && horizontal <= 1) {
        // Single lines meet on the middle, each running through the other's width.
        if (up) c.fill(g.single.first, g.single.last, 0, g.middle.last);
        if (down) c.fill(g.single.first, g.single.last, g.middle.first, h);
        if (left) c.fill(0, g.single.last, g.middle.first, g.middle.last);
        if (right) c.fill(g.single.first, w, g.middle.first, g.middle.last);
    } else if (vertical == 2 && horizontal == 2) {
        // Double meets double: each line turns into the nearest line of the
        // neighbouring arm, as nested corners; a line runs straight where no
        // arm comes in on its side.
        const auto upTo = [&](bool sideArm, bool straight) {
            return sideArm ? g.top.last : straight ? h : g.bottom.last;
        };
        const auto downFrom = [&](bool sideArm, bool straight) {
            return sideArm ? g.bottom.first : straight ? 0 : g.top.first;
        };
        const auto leftTo = [&](bool sideArm, bool straight) {
            return sideArm ? g.left.last : straight ? w : g.right.last;
        };
        const auto rightFrom = [&](bool sideArm, bool straight) {
            return sideArm ? g.right.first : straight ? 0 : g.left.first;
        };
        if (up) {
            c.fill(g.left.first, g.left.last, 0, upTo(left, down));
            c.fill(g.right.first, g.right.last, 0, upTo(right, down));
        }
        if (down) {
            c.fill(g.left.first, g.left.last, downFrom(left, up), h);
            c.fill(g.right.first, g.right.last, downFrom(right, up), h);
        }
        if (left) {
            c.fill(0, leftTo(up, right), g.top.first, g.top.last);
            c.fill(0, leftTo(down, right), g.bottom.first, g.bottom.last);
        }
        if (right) {
            c.fill(rightFrom(up, left), w, g.top.first, g.top.last);
            c.fill(rightFrom(down, left), w, g.bottom.first, g.bottom.last);
        }
    } else if (vertical == 2) {
        // Double vertical, single horizontal: the double lines stay unbroken;
        // the single line stops at the nearer one when the verticals go both
        // ways, else reaches the farther one to close the corner.
        const bool through = up && down;
        for (const Band& b : {g.left, g.right}) {
            if (up) c.fill(b.first, b.last, 0, down ? h : g.middle.last);
            if (down) c.fill(b.first, b.last, up ? 0 : g.middle.first, h);
        }
        if (left) c.fill(0, through ? g.left.last : g.right.last, g.middle.first, g.middle.last);
        if (right) c.fill(through ? g.right.first : g.left.first, w, g.middle.first, g.middle.last);
    } else {
        // Single vertical, double horizontal: the same, turned a quarter.
        const bool through = left && right;
        for (const Band& b : {g.top, g.bottom}) {
            if (left) c.fill(0, right ? w : g.single.last, b.first, b.last);
            if (right) c.fill(left ? 0 : g.single.first, w, b.first, b.last);
        }
        if (up) c.fill(g.single.first, g.single.last, 0, through ? g.top.last : g.bottom.last);
        if (down) c.fill(g.single.first, g.single.last, through ? g.bottom.first : g.top.first, h);
    }
}

// Shades 176-178 as dither patterns that tile from cell to cell: of period
// 4 dots across and 2 down where the cell is a whole number of 4 dots wide,
// else (10 and 14 pixels) the same densities turned a quarter, 2 across and
// 4 down. A dot is the face's shadeDot pixels on a side.
bool shadeTurned(const Geometry& g) {
    return g.width % (4 * g.shadeDot) != 0;
}
void drawShade(Canvas& c, const Geometry& g, int code) {
    // Row by row, the dots of one period (the highest bit first).
    static constexpr std::array<std::array<std::uint8_t, 4>, 3> kAcross = {{
        {{0x8, 0x2, 0x8, 0x2}},  // ░ a quarter
        {{0xA, 0x5, 0xA, 0x5}},  // ▒ half
        {{0x7, 0xD, 0x7, 0xD}},  // ▓ three quarters
    }};
    static constexpr std::array<std::array<std::uint8_t, 4>, 3> kTurned = {{
        {{0x2, 0x0, 0x1, 0x0}},
        {{0x2, 0x1, 0x2, 0x1}},
        {{0x1, 0x3, 0x2, 0x3}},
    }};
    const bool turned = shadeTurned(g);
    const auto& pattern = (turned ? kTurned : kAcross)[static_cast<std::size_t>(code - 176)];
    const int period = turned ? 2 : 4;
    const int scale = g.shadeDot;
    for (int y = 0; y < c.height; ++y) {
        const std::uint8_t bits = pattern[static_cast<std::size_t>((y / scale) % 4)];
        for (int x = 0; x < c.width; ++x)
            if (bits >> (period - 1 - (x / scale) % period) & 1) c.fill(x, x, y, y);
    }
}

// Blocks 219-223: full, lower half, left half, right half, upper half.
void drawBlock(Canvas& c, int code) {
    const int w = c.width - 1, h = c.height - 1, midX = c.width / 2, midY = c.height / 2;
    switch (code) {
        case 219:
            c.fill(0, w, 0, h);
            break;
        case 220:
            c.fill(0, w, midY, h);
            break;
        case 221:
            c.fill(0, midX - 1, 0, h);
            break;
        case 222:
            c.fill(midX, w, 0, h);
            break;
        case 223:
            c.fill(0, w, 0, midY - 1);
            break;
        default:
            break;
    }
}

Canvas drawnGlyph(FontSize size, int code) {
    const Geometry& g = face(size);
    Canvas c{g.width, g.height, {}};
    if (code <= 178) {
        drawShade(c, g, code);
    } else if (code <= 218) {
        drawBox(c, g, kBoxArms[static_cast<std::size_t>(code - 179)]);
    } else {
        drawBlock(c, code);
    }
    return c;
}

// Every glyph at one size, 80-column and 40-column (columns doubled) forms,
// as bit rows: the baked font with the drawn codes put in.
struct GlyphSet {
    int height;
    std::array<std::array<std::uint32_t, 32>, 256> narrow;
    std::array<std::array<std::uint32_t, 32>, 256> wide;
    std::bitset<256> blank;  // no pixel of the foreground
};

std::uint32_t doubleColumns(std::uint32_t bits) {
    std::uint32_t out = 0;
    for (int i = 0; i < 16; ++i)
        if (bits >> i & 1) out |= 3u << (2 * i);
    return out;
}

GlyphSet buildGlyphs(FontSize size) {
    GlyphSet set{};
    set.height = cellHeight(size);
    for (int code = 0; code < 256; ++code) {
        auto& narrow = set.narrow[static_cast<std::size_t>(code)];
        if (code >= 176 && code <= 223) {
            narrow = drawnGlyph(size, code).rows;
        } else {
            for (int y = 0; y < set.height; ++y)
                narrow[static_cast<std::size_t>(y)] =
                    font::bakedRow(size, static_cast<std::uint8_t>(code), y);
        }
        bool blank = true;
        for (std::size_t y = 0; y < narrow.size(); ++y) {
            set.wide[static_cast<std::size_t>(code)][y] = doubleColumns(narrow[y]);
            blank = blank && narrow[y] == 0;
        }
        set.blank[static_cast<std::size_t>(code)] = blank;
    }
    return set;
}

const GlyphSet& glyphs(FontSize size) {
    static const std::array<GlyphSet, kFontSizeCount> sets = [] {
        std::array<GlyphSet, kFontSizeCount> all{};
        for (FontSize s : kFontSizes) all[static_cast<std::size_t>(s)] = buildGlyphs(s);
        return all;
    }();
    return sets[static_cast<std::size_t>(size)];
}

// ---- drawing ---------------------------------------------------------------

// Two pixels of a bit row, each fg or bg (bg ^ (diff & mask), both colours
// doubled into a 64-bit word): the two low bits of `bits`, the left pixel's
// higher. Stored with memcpy as one word, the left pixel first in memory
// (the lower half, little-endian): the sanitizers check one store for two
// pixels, not a store and its alignment for each.
[[gnu::always_inline]] inline void putPair(Pixel* out, std::uint32_t bits, std::uint64_t bg,
                                           std::uint64_t diff) {
    const std::uint64_t mask = static_cast<std::uint64_t>(0u - (bits >> 1 & 1u)) |
                               static_cast<std::uint64_t>(0u - (bits & 1u)) << 32;
    const std::uint64_t pixels = bg ^ (diff & mask);
    std::memcpy(out, &pixels, sizeof pixels);
}
// For each byte of a bit row, its eight pixels' masks (all ones or all
// zeros) two to a word, the left pixel's in the lower half.
constexpr auto kByteMasks = [] {
    std::array<std::array<std::uint64_t, 4>, 256> masks{};
    for (std::size_t b = 0; b < 256; ++b)
        for (std::size_t i = 0; i < 4; ++i)
            masks[b][i] = ((b >> (7 - 2 * i)) & 1 ? 0xFFFFFFFFull : 0) |
                          ((b >> (6 - 2 * i)) & 1 ? 0xFFFFFFFF00000000ull : 0);
    return masks;
}();
// Eight pixels from the low byte of `bits`, as putPair does two: through a
// pointer that aliases nothing read here, so that the compiler can store
// them as vectors.
[[gnu::always_inline]] inline void putEight(Pixel* __restrict out, std::uint32_t bits,
                                            std::uint64_t bg, std::uint64_t diff) {
    const auto& mask = kByteMasks[bits & 0xFFu];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint64_t pixels = bg ^ (diff & mask[i]);
        std::memcpy(out + 2 * i, &pixels, sizeof pixels);
    }
}
constexpr bool evenCells() {
    for (FontSize size : kFontSizes)
        if (face(size).width % 2 != 0) return false;
    return true;
}
static_assert(evenCells(), "cells are drawn two pixels at a time");

// Where the underline cursor is drawn, if anywhere.
struct CursorPlace {
    bool shown = false;
    int row = 0, column = 0;
};

// Where the screen says it is: after a write into the last cell of row 24,
// row 24 column 1, where the next character goes once the pending scroll is
// done (the terminal's cursor goes there too).
CursorPlace cursorPlace(const TextScreen& screen, bool cursorOn) {
    if (!screen.cursorVisible() || !cursorOn) return {};
    return {true, screen.cursorRow(), screen.cursorColumn()};
}

// How one cell is drawn: its glyph's bit rows (shifted), its two palette
// colours, and from which scan line the cursor's underline covers it.
struct Ink {
    const std::uint32_t* rows;
    int shift;
    std::uint8_t fg, bg;  // palette numbers
    int underline;        // the cell's height where there is no cursor
    std::uint32_t full;   // every pixel of a scan line
    int plain;            // the palette number of every pixel, or -1
    [[gnu::always_inline]] std::uint32_t bits(int y) const {
        return y >= underline ? full : rows[static_cast<std::size_t>(y)] << shift;
    }
};

Ink inkOf(const TextScreen& screen, int row, int column, FontSize size, bool cursorHere) {
    const int columns = screen.width();
    const int cw = cellWidth(size, columns), ch = cellHeight(size);
    const GlyphSet& set = glyphs(size);
    const Cell& cell = screen.cell(row, column);
    // A spaced letter at 40 columns: its 80-column glyph in the middle of
    // the double-width cell, so the gap to the next letter is as wide as a
    // letter; lines and blocks stay wide, to join their neighbours.
    const bool spaced =
        cell.spaced && columns == 40 && (cell.code < kFirstDrawn || cell.code > kLastDrawn);
    const auto& rows = spaced || columns != 40 ? set.narrow[cell.code] : set.wide[cell.code];
    const auto fg = static_cast<std::uint8_t>(cell.attribute & 0x0Fu);
    const auto bg = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07u);
    const bool plain = fg == bg || (set.blank[cell.code] && !cursorHere);
    return {rows.data(),
            spaced ? face(size).width / 2 : 0,
            fg,
            bg,
            cursorHere ? ch - cursorLines(size) : ch,
            cw == 32 ? 0xFFFFFFFFu : (1u << cw) - 1,
            plain ? bg : -1};
}

// One scan line of a cell, `cw` pixels from `line`.
[[gnu::always_inline]] inline void drawInkLine(Pixel* line, const Ink& ink, int y, int cw) {
    const Pixel fg = kPalette[ink.fg], bg = kPalette[ink.bg];
    const Pixel diff = fg ^ bg;
    const std::uint64_t bg2 = static_cast<std::uint64_t>(bg) << 32 | bg;
    const std::uint64_t diff2 = static_cast<std::uint64_t>(diff) << 32 | diff;
    const std::uint32_t bits = ink.bits(y);
    // Eight pixels at a time, by mask, then two: no branch. Cells are an
    // even number of pixels wide (the faces are).
    int x = cw;
    for (; x >= 8; x -= 8, line += 8) putEight(line, bits >> (x - 8), bg2, diff2);
    for (; x >= 2; x -= 2, line += 2) putPair(line, bits >> (x - 2), bg2, diff2);
}

// Draws scan lines [fromY, toY) of the cell at `row`, `column` into
// `cellOut`: line fromY's first pixel, in a strip as wide as the image; the
// underline over the cell's last lines when `cursorHere`.
inline void drawCellLines(Pixel* cellOut, const TextScreen& screen, int row, int column,
                          FontSize size, bool cursorHere, int fromY, int toY) {
    const int cw = cellWidth(size, screen.width());
    const int stride = imageWidth(size);
    const Ink ink = inkOf(screen, row, column, size, cursorHere);
    for (int y = fromY; y < toY; ++y) drawInkLine(cellOut + (y - fromY) * stride, ink, y, cw);
}

// Every palette colour as a line of the widest image, to copy runs of one
// colour from.
constexpr int kWidestImage = imageWidth(kFontSizes.back());
const std::array<std::array<Pixel, kWidestImage>, 16>& solidLines() {
    static const auto lines = [] {
        std::array<std::array<Pixel, kWidestImage>, 16> all{};
        for (std::size_t c = 0; c < all.size(); ++c) all[c].fill(kPalette[c]);
        return all;
    }();
    return lines;
}

// Draws text row `row` (1-25) into `out`, an image-wide strip of one text
// row's scan lines: a scan line at a time, where the cells whose line is of
// one colour (a space, the blank lines above and below a letter, a block)
// join into runs, each copied whole from a line of its colour. Cells of one
// colour on every line (spaces, mostly) are found once for the row.
// Only the columns [from, to) (0-based) when given, each in its place.
void drawRow(Pixel* out, const TextScreen& screen, int row, FontSize size,
             const CursorPlace& cursor, int from = 0, int to = TextScreen::kMaxColumns) {
    const int cw = cellWidth(size, screen.width()), ch = cellHeight(size);
    const int end = std::min(to, screen.width());
    const int stride = imageWidth(size);
    const int cursorColumn = cursor.shown && cursor.row == row ? cursor.column : 0;
    // The row as pieces: a span of plain cells of one colour, or one cell
    // drawn line by line.
    struct Piece {
        int from, to;  // columns, 0-based, `to` past the last
        int colour;    // plain: its palette number; else -1
        Ink ink;
    };
    std::array<Piece, TextScreen::kMaxColumns> pieces;
    std::size_t count = 0;
    for (int column = from; column < end; ++column) {
        const Ink ink = inkOf(screen, row, column + 1, size, column + 1 == cursorColumn);
        if (ink.plain >= 0 && count > 0 && pieces[count - 1].colour == ink.plain) {
            pieces[count - 1].to = column + 1;
            continue;
        }
        pieces[count++] = {column, column + 1, ink.plain, ink};
    }
    const auto& solid = solidLines();
    for (int y = 0; y < ch; ++y) {
        Pixel* line = out + static_cast<std::ptrdiff_t>(y) * stride;
        int runFrom = from, runColour = -1;
        const auto endRun = [&](int column) {
            if (runColour >= 0)
                std::memcpy(line + runFrom * cw, solid[static_cast<std::size_t>(runColour)].data(),
                            static_cast<std::size_t>((column - runFrom) * cw) * sizeof(Pixel));
            runColour = -1;
        };
        for (std::size_t n = 0; n < count; ++n) {
            const Piece& piece = pieces[n];
            int colour = piece.colour;
            if (colour < 0) {
                const std::uint32_t bits = piece.ink.bits(y);
                colour = bits == 0 ? piece.ink.bg : bits == piece.ink.full ? piece.ink.fg : -1;
            }
            if (colour >= 0 && colour == runColour) continue;
            endRun(piece.from);
            if (colour >= 0) {
                runFrom = piece.from;
                runColour = colour;
            } else {
                drawInkLine(line + piece.from * cw, piece.ink, y, cw);
            }
        }
        endRun(end);
    }
}

// `count` black pixels, copied a line at a time (a copy, not a store for
// each pixel).
void fillBlack(std::vector<Pixel>& pixels, std::size_t count) {
    const auto& black = solidLines()[0];  // colour 0 is black
    pixels.clear();
    pixels.reserve(count);
    while (pixels.size() < count) {
        const std::size_t n = std::min(count - pixels.size(), black.size());
        pixels.insert(pixels.end(), black.begin(), black.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

}  // namespace

Image render(const TextScreen& screen, FontSize size, bool cursorOn) {
    Image image;
    render(screen, size, cursorOn, image);
    return image;
}

void render(const TextScreen& screen, FontSize size, bool cursorOn, Image& into) {
    render(screen, size, cursorOn, into, std::bitset<TextScreen::kRows>{}.set());
}

void render(const TextScreen& screen, FontSize size, bool cursorOn, Image& into,
            std::bitset<TextScreen::kRows> rows) {
    into.width = imageWidth(size);
    into.height = imageHeight(size);
    // The rows of cells cover the image edge to edge (40 double cells are
    // as wide as 80), so no pixel needs a colour before it is drawn.
    into.pixels.resize(static_cast<std::size_t>(into.width) *
                       static_cast<std::size_t>(into.height));
    const CursorPlace cursor = cursorPlace(screen, cursorOn);
    const std::size_t strip = static_cast<std::size_t>(into.width * cellHeight(size));
    for (int row = 1; row <= TextScreen::kRows; ++row)
        if (rows.test(static_cast<std::size_t>(row - 1)))
            drawRow(into.pixels.data() + static_cast<std::size_t>(row - 1) * strip, screen, row,
                    size, cursor);
}

std::uint32_t glyphRow(FontSize size, std::uint8_t code, int y) {
    return glyphs(size).narrow[code][static_cast<std::size_t>(y)];
}

Fit fitWindow(int windowWidth, int windowHeight) {
    // Each font's image at the largest whole magnification that fits; the
    // largest picture wins, and of two as large the one with the larger font
    // (it comes later), magnified less, so the letters keep their finer
    // drawing.
    Fit fit;
    fit.width = 0;
    for (FontSize font : kFontSizes) {
        const int m = std::min(windowWidth / imageWidth(font), windowHeight / imageHeight(font));
        if (m < 1 || imageWidth(font) * m < fit.width) continue;
        fit.font = font;
        fit.magnify = m;
        fit.width = imageWidth(font) * m;
    }
    if (fit.width == 0) {
        fit.font = FontSize::Small;
        fit.magnify = 1;
        fit.width = imageWidth(FontSize::Small);
    }
    fit.height = imageHeight(fit.font) * fit.magnify;
    // Centred, even in a window too small for it (both sides are cut alike).
    fit.x = (windowWidth - fit.width) / 2;
    fit.y = (windowHeight - fit.height) / 2;
    return fit;
}

bool cursorPhase(std::chrono::nanoseconds sinceChange) {
    // 16 frames on, 16 off, of a 70 Hz text mode.
    constexpr std::int64_t kHalfPeriod = 1'000'000'000LL * 16 / 70;
    const std::int64_t t = sinceChange.count();
    return t < 0 || (t / kHalfPeriod) % 2 == 0;
}

PixelScreen::PixelScreen(FontSize size) : size_(size) {
    setSize(size);
}

void PixelScreen::setSize(FontSize size) {
    size_ = size;
    image_.width = imageWidth(size);
    image_.height = imageHeight(size);
    fillBlack(image_.pixels,
              static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height));
    fillBlack(scratch_, static_cast<std::size_t>(image_.width * cellHeight(size)));
    shownWidth_ = 0;  // all is drawn again at the next update
    cursorShown_ = false;
}

void PixelScreen::copyFrom(const PixelScreen& from, std::bitset<TextScreen::kRows> rows) {
    if (from.size_ != size_ || from.image_.pixels.size() != image_.pixels.size()) {
        image_.pixels.resize(from.image_.pixels.size());
        rows.set();
    }
    // Copied with memcpy, not assigned: a vector's assignment moves its
    // elements, which the address sanitizer does a byte at a time.
    size_ = from.size_;
    image_.width = from.image_.width;
    image_.height = from.image_.height;
    shown_ = from.shown_;
    shownWidth_ = from.shownWidth_;
    cursorRow_ = from.cursorRow_;
    cursorColumn_ = from.cursorColumn_;
    cursorShown_ = from.cursorShown_;
    changed_ = from.changed_;
    // Drawn before it is read: only its size matters. A member added to the
    // class is added here.
    scratch_.resize(from.scratch_.size());
    const std::size_t strip = scratch_.size();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows.test(row))
            std::memcpy(image_.pixels.data() + row * strip, from.image_.pixels.data() + row * strip,
                        strip * sizeof(Pixel));
}

bool PixelScreen::update(const TextScreen& screen, bool cursorOn) {
    const CursorPlace cursor = cursorPlace(screen, cursorOn);
    const int columns = screen.width();
    const bool all = shownWidth_ != columns;
    // The cells to draw again, by row: those that changed and where the
    // cursor was and goes. A cell's pixels depend on it alone (lines and
    // blocks join by their drawing, not by their neighbours), so the rest
    // of a row stays as it is.
    std::array<std::bitset<TextScreen::kMaxColumns + 1>, TextScreen::kRows + 1> redraw{};
    bool anyRow = all;
    for (int row = 1; row <= TextScreen::kRows && !all; ++row) {
        const auto& shown = shown_[static_cast<std::size_t>(row - 1)];
        auto& cells = redraw[static_cast<std::size_t>(row)];
        // A row of cells is compared whole first (a cell has no padding),
        // most rows being as they were.
        const Cell* now = &screen.cell(row, 1);
        if (std::memcmp(shown.data(), now, static_cast<std::size_t>(columns) * sizeof(Cell)) == 0)
            continue;
        for (int column = 1; column <= columns; ++column)
            if (shown[static_cast<std::size_t>(column - 1)] != now[column - 1])
                cells.set(static_cast<std::size_t>(column));
        anyRow = anyRow || cells.any();
    }
    const bool cursorMoved =
        cursor.shown != cursorShown_ || cursor.row != cursorRow_ || cursor.column != cursorColumn_;
    if (!anyRow) {
        // The cells as they were: at most the cursor changed (a blink, a
        // move over cells that stay), and only its lines are drawn again.
        changed_ = {};
        if (cursorMoved) {
            if (cursorShown_) redrawCursorLines(screen, cursorRow_, cursorColumn_, false);
            if (cursor.shown) redrawCursorLines(screen, cursor.row, cursor.column, true);
        }
        cursorShown_ = cursor.shown;
        cursorRow_ = cursor.row;
        cursorColumn_ = cursor.column;
        return changed_.height > 0;
    }
    if (cursorMoved && !all) {
        if (cursorShown_)
            redraw[static_cast<std::size_t>(cursorRow_)].set(
                static_cast<std::size_t>(cursorColumn_));
        if (cursor.shown)
            redraw[static_cast<std::size_t>(cursor.row)].set(
                static_cast<std::size_t>(cursor.column));
    }

    const std::size_t strip = scratch_.size();
    const int cw = cellWidth(size_, columns), ch = cellHeight(size_);
    const auto stride = static_cast<std::size_t>(image_.width);
    const std::size_t cellBytes = static_cast<std::size_t>(cw) * sizeof(Pixel);
    int first = 0, last = 0;
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        const auto& cells = redraw[static_cast<std::size_t>(row)];
        if (!all && cells.none()) continue;
        auto& shown = shown_[static_cast<std::size_t>(row - 1)];
        for (int column = 1; column <= columns; ++column)
            shown[static_cast<std::size_t>(column - 1)] = screen.cell(row, column);
        // Drawn aside and compared, so that only a real change counts.
        Pixel* target = image_.pixels.data() + static_cast<std::size_t>(row - 1) * strip;
        bool differs = false;
        if (all) {
            drawRow(scratch_.data(), screen, row, size_, cursor);
            differs = std::memcmp(target, scratch_.data(), strip * sizeof(Pixel)) != 0;
            if (differs) std::memcpy(target, scratch_.data(), strip * sizeof(Pixel));
        } else {
            // The cells from the first to change to the last, drawn and
            // compared a scan line at a time: those between that stay are
            // drawn as they are, for a copy per line rather than per cell.
            int left = 0, right = 0;
            for (int column = 1; column <= columns; ++column) {
                if (!cells.test(static_cast<std::size_t>(column))) continue;
                if (left == 0) left = column;
                right = column;
            }
            drawRow(scratch_.data(), screen, row, size_, cursor, left - 1, right);
            const auto x = static_cast<std::size_t>((left - 1) * cw);
            const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * cellBytes;
            for (std::size_t line = 0; line < static_cast<std::size_t>(ch); ++line) {
                const Pixel* from = scratch_.data() + line * stride + x;
                Pixel* to = target + line * stride + x;
                if (std::memcmp(to, from, bytes) == 0) continue;
                std::memcpy(to, from, bytes);
                differs = true;
            }
        }
        if (!differs) continue;
        if (first == 0) first = row;
        last = row;
    }
    shownWidth_ = columns;
    cursorShown_ = cursor.shown;
    cursorRow_ = cursor.row;
    cursorColumn_ = cursor.column;
    changed_ = first == 0 ? Box{} : Box{0, (first - 1) * ch, image_.width, (last - first + 1) * ch};
    return first != 0;
}

void PixelScreen::redrawCursorLines(const TextScreen& screen, int row, int column, bool on) {
    const int cw = cellWidth(size_, screen.width()), ch = cellHeight(size_);
    const int lines = cursorLines(size_);
    const int x = (column - 1) * cw, y = row * ch - lines;
    const int stride = image_.width;
    drawCellLines(scratch_.data(), screen, row, column, size_, on, ch - lines, ch);
    Pixel* target = image_.pixels.data() +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                    static_cast<std::size_t>(x);
    bool differs = false;
    for (int line = 0; line < lines; ++line) {
        const Pixel* from =
            scratch_.data() + static_cast<std::size_t>(line) * static_cast<std::size_t>(stride);
        Pixel* to = target + static_cast<std::size_t>(line) * static_cast<std::size_t>(stride);
        const std::size_t bytes = static_cast<std::size_t>(cw) * sizeof(Pixel);
        if (std::memcmp(to, from, bytes) == 0) continue;
        std::memcpy(to, from, bytes);
        differs = true;
    }
    if (!differs) return;
    const Box box{x, y, cw, lines};
    if (changed_.height == 0) {
        changed_ = box;
        return;
    }
    const int left = std::min(changed_.x, box.x), top = std::min(changed_.y, box.y);
    const int right = std::max(changed_.x + changed_.width, box.x + box.width);
    const int bottom = std::max(changed_.y + changed_.height, box.y + box.height);
    changed_ = {left, top, right - left, bottom - top};
}

}  // namespace orbeline::pixels
