// The renderer's bytes fed into a real terminal emulator: what it shows must
// be the model, cell for cell, colour for colour, with the cursor where the
// model has it and 40-column rows as double-width lines.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/cp437.hpp"
#include "tests/terminal/vterm_screen.hpp"

namespace orbeline::terminal {
namespace {

using testing::EmulatedTerminal;

struct Mode {
    int width;
    bool trueColor;
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.width << " columns, " << (m.trueColor ? "24-bit" : "16") << " colours";
}

std::string modeName(const ::testing::TestParamInfo<Mode>& info) {
    return std::to_string(info.param.width) + (info.param.trueColor ? "Columns24Bit" : "Columns16");
}

ScreenImage blankImage(int width) {
    ScreenImage image;
    image.width = width;
    return image;
}

// Writes CP437 text into the image from (row, column), wrapping at the width.
void put(ScreenImage& image, int row, int column, std::string_view cp437Text,
         std::uint8_t attribute = 7) {
    for (char ch : cp437Text) {
        image.at(row, column) = Cell{static_cast<std::uint8_t>(ch), attribute};
        if (++column > image.width) {
            column = 1;
            ++row;
        }
    }
}

// Where the screen should stand on the terminal.
struct Offsets {
    int rows = 0;
    int columns = 0;  // in the line's own cells
    bool doubleWidth = true;  // 40 columns as double-width lines
};

// Every cell of the model against the emulator, and the cursor.
void expectShows(const EmulatedTerminal& term, const ScreenImage& image, const Mode& mode,
                 const std::string& what, Offsets at = {}) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        ASSERT_EQ(term.doubleWidth(row + at.rows), image.width == 40 && at.doubleWidth)
            << what << ": line width, row " << row;
        for (int column = 1; column <= image.width; ++column) {
            const Cell want = image.at(row, column);
            const testing::EmulatedCell got = term.cell(row + at.rows, column + at.columns);
            const std::string where = what + ": row " + std::to_string(row) + ", column " +
                                      std::to_string(column) + ", shown \"" +
                                      term.rowText(row, image.width) + "\"";
            ASSERT_EQ(static_cast<std::uint32_t>(got.glyph),
                      static_cast<std::uint32_t>(cp437::glyph(want.code)))
                << where << ", code " << int{want.code};
            const int fg = want.attribute & 0x0F;
            const int bg = (want.attribute >> 4) & 0x07;
            ASSERT_FALSE(got.defaultColour) << where;
            if (mode.trueColor) {
                ASSERT_EQ(got.foregroundRgb, kVgaPalette[static_cast<std::size_t>(fg)]) << where;
                ASSERT_EQ(got.backgroundRgb, kVgaPalette[static_cast<std::size_t>(bg)]) << where;
            } else {
                ASSERT_TRUE(got.indexed) << where;
                ASSERT_EQ(got.foregroundIndex, ansiColour(fg) + (fg >= 8 ? 8 : 0)) << where;
                ASSERT_EQ(got.backgroundIndex, ansiColour(bg)) << where;
            }
            ASSERT_EQ(got.blink, (want.attribute & 0x80) != 0) << where;
            // Attributes are colours only: no reverse video, no bold.
            ASSERT_FALSE(got.reverse) << where;
            ASSERT_FALSE(got.bold) << where;
        }
    }
    ASSERT_EQ(term.cursorVisible(), image.cursorVisible) << what << ": cursor visibility";
    if (image.cursorVisible) {
        ASSERT_EQ(term.cursorRow(), image.cursorRow + at.rows) << what << ": cursor row";
        ASSERT_EQ(term.cursorColumn(), image.cursorColumn + at.columns)
            << what << ": cursor column";
    }
    ASSERT_EQ(term.scrolledLines(), 0) << what << ": the terminal scrolled";
}

// Every cell of the terminal outside the screen: blank on black, never the
// terminal's own default colours. `inside` tells the screen's cells, in the
// terminal's single-width columns.
void expectBlackOutside(const EmulatedTerminal& term, const Mode& mode, int firstRow,
                        int firstColumn, int lastColumn, const std::string& what) {
    for (int row = 1; row <= term.rows(); ++row) {
        const bool screenRow = row >= firstRow && row < firstRow + TextScreen::kRows;
        const int cells = term.doubleWidth(row) ? term.columns() / 2 : term.columns();
        const int divisor = term.doubleWidth(row) ? 2 : 1;
        for (int column = 1; column <= cells; ++column) {
            const int left = (column - 1) * divisor + 1;
            if (screenRow && left >= firstColumn && left <= lastColumn) continue;
            const testing::EmulatedCell got = term.cell(row, column);
            const std::string where =
                what + ": row " + std::to_string(row) + ", column " + std::to_string(column);
            ASSERT_EQ(static_cast<std::uint32_t>(got.glyph), static_cast<std::uint32_t>(U' '))
                << where;
            ASSERT_FALSE(got.defaultColour) << where << ": the theme shows through";
            if (mode.trueColor)
                ASSERT_EQ(got.backgroundRgb, 0u) << where;
            else
                ASSERT_EQ(got.backgroundIndex, 0) << where;
        }
    }
}

class RendererTest : public ::testing::TestWithParam<Mode> {
protected:
    RendererTest() : term_(25, 80) { options_.trueColor = GetParam().trueColor; }

    // Renders `image` and feeds the bytes; returns them.
    std::string show(const ScreenImage& image, TerminalSize size = kNeededSize) {
        std::string bytes = render(front_, image, size, options_);
        term_.feed(bytes);
        return bytes;
    }
    void check(const ScreenImage& image, const std::string& what) {
        expectShows(term_, image, GetParam(), what);
    }
    int width() const { return GetParam().width; }

    EmulatedTerminal term_;
    Front front_;
    RenderOptions options_;
};

TEST_P(RendererTest, BlankScreen) {
    const ScreenImage image = blankImage(width());
    show(image);
    check(image, "blank");
}

TEST_P(RendererTest, All256GlyphsControlCodesIncluded) {
    ScreenImage image = blankImage(width());
    std::string codes;
    for (int code = 0; code < 256; ++code) codes += static_cast<char>(code);
    put(image, 2, 1, codes);
    show(image);
    check(image, "glyphs");
}

TEST_P(RendererTest, EveryAttributeColourPairsAndBlink) {
    ScreenImage image = blankImage(width());
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int index = attribute;
        put(image, 1 + index / width(), 1 + index % width(), "A",
            static_cast<std::uint8_t>(attribute));
    }
    show(image);
    check(image, "attributes");
}

TEST_P(RendererTest, InverseVideoCue) {
    ScreenImage image = blankImage(width());
    put(image, 2, 10, "MAISON", 0x70);
    put(image, 4, 1, " 1 .maison", 7);
    put(image, 5, 1, "blanc sur noir", 15);
    show(image);
    check(image, "cue");
}

TEST_P(RendererTest, BoxDrawingAndBlocks) {
    ScreenImage image = blankImage(width());
    const int w = width();
    put(image, 1, 1, "┌"_cp);
    for (int c = 2; c < w; ++c) put(image, 1, c, "─"_cp);
    put(image, 1, w, "┐"_cp);
    put(image, 2, 1, "│"_cp);
    put(image, 2, w, "│"_cp);
    put(image, 3, 1, "├"_cp);
    put(image, 3, w, "┤"_cp);
    put(image, 4, 1, "└"_cp);
    put(image, 4, w, "┘"_cp);
    put(image, 6, 1, "╔══╗║╚╝█▌▐▄▒"_cp, 15);
    show(image);
    check(image, "boxes");
}

TEST_P(RendererTest, AccentedText) {
    ScreenImage image = blankImage(width());
    put(image, 19, 1, "Pense à régler la luminosité de l'écran."_cp);
    put(image, 21, 1, "çâêîôûùëïü ÉÇ"_cp);
    show(image);
    check(image, "accents");
}

TEST_P(RendererTest, LastCellOfLastRowWrittenWithoutScrolling) {
    ScreenImage image = blankImage(width());
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= width(); ++column)
            image.at(row, column) = Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                         static_cast<std::uint8_t>((row * 7 + column) & 0x7F)};
    show(image);
    check(image, "full screen");
}

struct CursorCase {
    const char* name;
    int row;
    int column;  // 0: the last column
    bool visible;
};

TEST_P(RendererTest, CursorPlacedAndShownAsTheModelSays) {
    const CursorCase cases[] = {
        {"home, shown", 1, 1, true},           {"middle, shown", 12, 20, true},
        {"row 25, shown", 25, 1, true},        {"last cell, shown", 25, 0, true},
        {"row 24 col 1, shown", 24, 1, true},  {"hidden", 10, 10, false},
        {"shown again elsewhere", 3, 7, true},
    };
    ScreenImage image = blankImage(width());
    put(image, 10, 1, "texte");
    for (const CursorCase& c : cases) {
        image.cursorRow = c.row;
        image.cursorColumn = c.column == 0 ? width() : c.column;
        image.cursorVisible = c.visible;
        show(image);
        check(image, c.name);
    }
}

TEST_P(RendererTest, NothingChangedSendsNothing) {
    ScreenImage image = blankImage(width());
    put(image, 5, 5, "bonjour");
    image.cursorVisible = true;
    EXPECT_FALSE(show(image).empty());
    EXPECT_EQ(show(image), "");
    EXPECT_EQ(show(image), "");
}

TEST_P(RendererTest, SmallChangeSendsOnlyTheChange) {
    ScreenImage image = blankImage(width());
    put(image, 2, 1, "Une liste de mots", 7);
    put(image, 10, 3, "maison", 0x70);
    image.cursorVisible = true;
    image.cursorRow = 24;
    image.cursorColumn = 1;
    show(image);
    check(image, "first frame");

    put(image, 10, 3, "jardin", 0x70);
    image.cursorColumn = 5;
    const std::string bytes = show(image);
    check(image, "after a change");
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "a small change cleared the screen";
    EXPECT_LT(bytes.size(), 80u) << "a six-cell change sent too much";

    // A change in the last cell of a row, then in the last cell of all.
    put(image, 7, width(), "x");
    put(image, 25, width(), "y", 0x1E);
    show(image);
    check(image, "last cells");
}

TEST_P(RendererTest, SeriesOfRandomFramesMatchesEveryTime) {
    std::mt19937 random(GetParam().width * 2 + GetParam().trueColor);
    ScreenImage image = blankImage(width());
    for (int frame = 0; frame < 60; ++frame) {
        const int changes = frame % 10 == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            const int row = 1 + static_cast<int>(random() % 25);
            const int column = 1 + static_cast<int>(random() % static_cast<unsigned>(width()));
            image.at(row, column) =
                Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
        }
        image.cursorRow = 1 + static_cast<int>(random() % 25);
        image.cursorColumn = 1 + static_cast<int>(random() % static_cast<unsigned>(width()));
        image.cursorVisible = random() % 3 != 0;
        show(image);
        check(image, "frame " + std::to_string(frame));
        if (HasFatalFailure()) return;
    }
}

TEST_P(RendererTest, WidthChangeRedrawsWithTheOtherLineWidth) {
    ScreenImage image = blankImage(width());
    put(image, 1, 1, "premier écran"_cp);
    show(image);
    check(image, "before");

    const int other = width() == 40 ? 80 : 40;
    ScreenImage next = blankImage(other);
    put(next, 3, 1, "second écran"_cp);
    next.cursorVisible = true;
    next.cursorRow = 3;
    next.cursorColumn = other;
    show(next);
    expectShows(term_, next, {other, GetParam().trueColor}, "after the width change");

    show(image);
    check(image, "back");
}

// A window larger than 80x25 that did not shrink: the screen in its middle,
// the rest black, nothing left of what the window showed before.
TEST_P(RendererTest, LargerTerminalHasTheScreenCentredOnBlack) {
    const TerminalSize sizes[] = {{30, 100}, {26, 81}, {40, 132}};
    for (const TerminalSize size : sizes) {
        const std::string what = std::to_string(size.columns) + "x" + std::to_string(size.rows);
        EmulatedTerminal big(size.rows, size.columns);
        // What the window showed before, to its last cell.
        big.feed(std::string(static_cast<std::size_t>(size.rows * size.columns), '#'));
        Front front;
        ScreenImage image = blankImage(width());
        put(image, 1, 1, "coin");
        put(image, 25, width() - 3, "fin", 0x1E);
        put(image, 12, 5, "au milieu", 0x70);
        image.cursorVisible = true;
        image.cursorRow = 12;
        image.cursorColumn = 14;
        big.feed(render(front, image, size, options_));
        const int rowOffset = (size.rows - 25) / 2;
        const int margin = (size.columns - 80) / 2;
        const int columnOffset = width() == 40 ? margin / 2 : margin;
        expectShows(big, image, GetParam(), what, {rowOffset, columnOffset, true});
        const int first = width() == 40 ? 2 * columnOffset + 1 : margin + 1;
        expectBlackOutside(big, GetParam(), rowOffset + 1, first, first + 79, what);
        if (HasFatalFailure()) return;

        // A change later lands in the same place.
        put(image, 12, 5, "ailleurs ", 0x70);
        image.cursorColumn = 13;
        big.feed(render(front, image, size, options_));
        expectShows(big, image, GetParam(), what + ", changed", {rowOffset, columnOffset, true});
        EXPECT_EQ(big.scrolledLines(), 0);
    }
}

// Terminals that draw double-width lines at single width get the 40 columns
// as plain cells in the middle of the 80, black on both sides.
TEST_P(RendererTest, WithoutDoubleWidthLinesFortyColumnsAreCentred) {
    options_.doubleWidthIgnored = true;
    ScreenImage image = blankImage(width());
    put(image, 2, 10, "MAISON", 0x70);
    put(image, 4, 1, " 1 .maison", 7);
    put(image, 25, width(), "z", 0x1E);
    image.cursorVisible = true;
    image.cursorRow = 4;
    image.cursorColumn = 3;
    const std::string bytes = show(image);
    EXPECT_EQ(bytes.find("\x1b#6"), std::string::npos) << "a double-width line was asked for";
    const int offset = (80 - width()) / 2;
    expectShows(term_, image, GetParam(), "centred", {0, offset, false});
    expectBlackOutside(term_, GetParam(), 1, offset + 1, offset + width(), "centred");

    put(image, 2, 10, "JARDIN", 0x70);
    show(image);
    expectShows(term_, image, GetParam(), "changed", {0, offset, false});
}

// A terminal without back-colour erase clears in its own default colours:
// as one, the emulator is given the clear in the default colours. Every cell
// of the window, screen, blanks and margins, must still come out black.
TEST_P(RendererTest, WithoutColourEraseEveryCellIsWrittenBlack) {
    options_.eraseInDefaultColours = true;
    const std::string colourClear = options_.trueColor ? "\x1b[0;38;2;170;170;170;48;2;0;0;0m"
                                                       : "\x1b[0;37;40m";
    const auto asWithoutColourErase = [&](std::string bytes) {
        for (std::size_t at; (at = bytes.find(colourClear + "\x1b[?7l\x1b[?25l\x1b[2J")) !=
                             std::string::npos;)
            bytes.replace(at, colourClear.size(), "\x1b[0m");
        return bytes;
    };
    for (const bool ignored : {false, true}) {
        options_.doubleWidthIgnored = ignored;
        const std::string what = ignored ? "double width ignored" : "double width";
        EmulatedTerminal big(30, 100);
        Front front;
        ScreenImage image = blankImage(width());
        put(image, 3, 2, "une ligne", 0x1E);
        std::string bytes = render(front, image, {30, 100}, options_);
        EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << what;
        big.feed(asWithoutColourErase(bytes));
        const bool doubleWidth = width() == 40 && !ignored;
        const int columnOffset = doubleWidth ? 5 : 10 + (80 - width()) / 2;
        expectShows(big, image, GetParam(), what, {2, columnOffset, doubleWidth});
        const int first = doubleWidth ? 11 : columnOffset + 1;
        const int last = doubleWidth ? 90 : columnOffset + width();
        expectBlackOutside(big, GetParam(), 3, first, last, what);
        if (HasFatalFailure()) return;

        // A row that becomes blank is written blank, not erased.
        for (int column = 1; column <= width(); ++column) image.at(3, column) = Cell{' ', 0x07};
        bytes = render(front, image, {30, 100}, options_);
        EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << what;
        big.feed(bytes);
        expectShows(big, image, GetParam(), what + ", blanked", {2, columnOffset, doubleWidth});
    }
}

// The answer screen after a list: every row that becomes blank is one erase,
// not forty or eighty blanks; a coloured blank row is erased in its colour.
TEST_P(RendererTest, RowsThatBecomeBlankAreErasedWhole) {
    ScreenImage list = blankImage(width());
    for (int row = 4; row <= 23; ++row)
        put(list, row, 2, std::to_string(row - 3) + ".mot" + std::to_string(row), 7);
    put(list, 2, 11, "MOT9", 0x70);
    for (int column = 1; column <= width(); ++column) list.at(24, column) = Cell{'=', 0x1F};
    show(list);
    check(list, "the list");

    ScreenImage answer = blankImage(width());
    put(answer, 1, 1, "TON NUMERO : ");
    for (int column = 1; column <= width(); ++column) answer.at(24, column) = Cell{' ', 0x17};
    answer.cursorVisible = true;
    answer.cursorRow = 1;
    answer.cursorColumn = 14;
    const std::string bytes = show(answer);
    check(answer, "the answer screen");
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << "the whole screen was cleared";
    // Double-width rows also get their line width again after the erase
    // (ESC # 6, 3 bytes for each of the 22 rows).
    const std::size_t lineWidths = width() == 40 ? 22 * 3 : 0;
    EXPECT_LT(bytes.size(), 400u + lineWidths) << "blank rows drawn cell by cell";
}

// A terminal that makes a line single width again when it is erased, as
// qterminal does: each rewritten double-width row gets its width back.
TEST_P(RendererTest, ALineMadeSingleWidthByAnEraseGetsItsWidthBack) {
    const auto feedLikeQterminal = [&](std::string bytes) {
        for (std::size_t at = 0; (at = bytes.find("\x1b[K", at)) != std::string::npos; at += 5)
            bytes.insert(at + 3, "\x1b#5");
        term_.feed(bytes);
    };
    ScreenImage list = blankImage(width());
    for (int row = 4; row <= 23; ++row)
        put(list, row, 2, std::to_string(row - 3) + ".mot" + std::to_string(row), 7);
    feedLikeQterminal(render(front_, list, kNeededSize, options_));
    check(list, "the list");
    ScreenImage answer = blankImage(width());
    put(answer, 1, 1, "TON NUMERO : ");
    put(answer, 12, 3, "JUSTE");
    feedLikeQterminal(render(front_, answer, kNeededSize, options_));
    check(answer, "the answer screen after erases");
}

// The same where a margin follows the row: a black blank row is still one
// erase, a coloured one is drawn cell by cell so that the margin stays black.
TEST_P(RendererTest, ErasingNeverColoursTheMargin) {
    EmulatedTerminal big(30, 100);
    Front front;
    ScreenImage image = blankImage(width());
    put(image, 5, 1, "ligne cinq");
    put(image, 6, 1, "ligne six");
    big.feed(render(front, image, {30, 100}, options_));
    for (int column = 1; column <= width(); ++column) {
        image.at(5, column) = Cell{' ', 0x07};
        image.at(6, column) = Cell{' ', 0x47};
    }
    big.feed(render(front, image, {30, 100}, options_));
    const int margin = 10;
    const int columnOffset = width() == 40 ? margin / 2 : margin;
    expectShows(big, image, GetParam(), "erased", {2, columnOffset, true});
    expectBlackOutside(big, GetParam(), 3, margin + 1, margin + 80, "erased");
}

TEST_P(RendererTest, SmallTerminalShowsTheNoticeThenTheScreenOnceItFits) {
    ScreenImage image = blankImage(width());
    put(image, 1, 1, "le vrai écran"_cp);
    term_.resize(20, 70);
    show(image, {20, 70});
    EXPECT_NE(term_.rowText(1, 40).find("Agrandissez la fenêtre"), std::string::npos)
        << term_.rowText(1, 40);
    EXPECT_NE(term_.rowText(2, 40).find("80 colonnes"), std::string::npos);
    // And how large the window is now.
    EXPECT_EQ(term_.rowText(5, 30), "Elle a maintenant 70 colonnes ");
    EXPECT_EQ(term_.rowText(6, 14), "et 20 lignes. ");
    EXPECT_EQ(show(image, {20, 70}), "") << "the notice is not sent again";

    // Another size still too small: the notice again, cut to the width.
    term_.resize(10, 12);
    show(image, {10, 12});
    EXPECT_EQ(term_.rowText(1, 12), "Agrandissez ");

    term_.resize(25, 80);
    show(image, kNeededSize);
    check(image, "after the resize");
}

TEST_P(RendererTest, AfterInvalidationEverythingIsRedrawn) {
    ScreenImage image = blankImage(width());
    put(image, 12, 4, "toujours là"_cp);
    show(image);
    term_.feed("\x1b[2J\x1b[Hdésordre");  // someone else wrote on the terminal
    front_.shows = Front::Shows::Unknown;
    show(image);
    check(image, "redrawn");
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererTest,
                         ::testing::Values(Mode{80, false}, Mode{40, false}, Mode{80, true},
                                           Mode{40, true}),
                         modeName);

TEST(RendererColours, PcOrderToAnsiOrder) {
    // PC: black blue green cyan red magenta brown grey. ANSI: black red
    // green yellow blue magenta cyan white.
    EXPECT_EQ(ansiColour(0), 0);
    EXPECT_EQ(ansiColour(1), 4);
    EXPECT_EQ(ansiColour(2), 2);
    EXPECT_EQ(ansiColour(3), 6);
    EXPECT_EQ(ansiColour(4), 1);
    EXPECT_EQ(ansiColour(5), 5);
    EXPECT_EQ(ansiColour(6), 3);
    EXPECT_EQ(ansiColour(7), 7);
}

TEST(RendererBell, TheBellIsNotPartOfAFrame) {
    // Code 7 in a cell is its glyph, not a bell: the platform rings it.
    EmulatedTerminal term(25, 80);
    Front front;
    ScreenImage image;
    image.at(1, 1) = Cell{7, 7};
    term.feed(render(front, image, kNeededSize, {}));
    EXPECT_EQ(term.bells(), 0);
    EXPECT_EQ(term.cell(1, 1).glyph, U'\u2022');
}

}  // namespace
}  // namespace orbeline::terminal
