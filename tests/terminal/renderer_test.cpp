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

// Every cell of the model against the emulator, and the cursor.
void expectShows(const EmulatedTerminal& term, const ScreenImage& image, const Mode& mode,
                 const std::string& what) {
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        ASSERT_EQ(term.doubleWidth(row), image.width == 40) << what << ": line width, row " << row;
        for (int column = 1; column <= image.width; ++column) {
            const Cell want = image.at(row, column);
            const testing::EmulatedCell got = term.cell(row, column);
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
        ASSERT_EQ(term.cursorRow(), image.cursorRow) << what << ": cursor row";
        ASSERT_EQ(term.cursorColumn(), image.cursorColumn) << what << ": cursor column";
    }
    ASSERT_EQ(term.scrolledLines(), 0) << what << ": the terminal scrolled";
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

TEST_P(RendererTest, LargerTerminalShowsNothingLeftOverOutsideTheScreen) {
    EmulatedTerminal big(30, 100);
    big.feed(std::string(3000, '#'));  // what the window showed before
    ScreenImage image = blankImage(width());
    put(image, 1, 1, "coin");
    big.feed(render(front_, image, {30, 100}, options_));
    for (int row = 1; row <= 30; ++row) {
        const int from = row <= 25 ? 81 : 1;
        for (int column = from; column <= 100; ++column)
            ASSERT_EQ(big.cell(row, column).glyph, U' ') << "row " << row << ", column " << column;
    }
    for (int row = 1; row <= 25; ++row)
        ASSERT_EQ(big.doubleWidth(row), width() == 40) << "row " << row;
    EXPECT_EQ(big.cell(1, 1).glyph, U'c');
    EXPECT_EQ(big.scrolledLines(), 0);
}

TEST_P(RendererTest, SmallTerminalShowsTheNoticeThenTheScreenOnceItFits) {
    ScreenImage image = blankImage(width());
    put(image, 1, 1, "le vrai écran"_cp);
    term_.resize(20, 70);
    show(image, {20, 70});
    EXPECT_NE(term_.rowText(1, 40).find("Agrandissez la fenêtre"), std::string::npos)
        << term_.rowText(1, 40);
    EXPECT_NE(term_.rowText(2, 40).find("80 colonnes"), std::string::npos);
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
