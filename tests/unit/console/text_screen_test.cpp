// The text screen: placement, wrapping, the pending wrap on rows 24 and 25,
// scrolling of rows 1-24 only, control characters and the number format.
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.hpp"
#include "tests/support/run_error_code.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

using testing::cellsText;
using testing::dumpScreen;
using testing::rowBlank;
using testing::rowTrimmed;

// Drives a 40-column screen over a scripted platform and reads back cells, attributes and the
// cursor. Most tests place the cursor, print one or more items and then check both the text and
// where the cursor ended, because wrapping and scrolling show up in the two together. Rows 24 and
// 25 get cases of their own: a row filled exactly there holds back its scroll until a later call
// settles or cancels it. The platform is declared before the screen because the screen is built
// from it.
class TextScreenTest : public ::testing::Test {
protected:
    void SetUp() override { screen.setWidth(40); }
    void at(int row, int column) { screen.moveCursor(row, column); }
    void expectCursor(int row, int column) {
        EXPECT_EQ(screen.cursorRow(), row) << dumpScreen(screen);
        EXPECT_EQ(screen.cursorColumn(), column) << dumpScreen(screen);
    }
    testing::ScriptedPlatform platform;
    TextScreen screen{platform};
};

using testing::runErrorCode;

TEST_F(TextScreenTest, StartsAt80ColumnsLightGreyWithHiddenCursor) {
    // A second screen is needed here because SetUp has already switched the fixture's own to 40
    // columns.
    TextScreen fresh(platform);
    EXPECT_EQ(fresh.width(), 80);
    EXPECT_EQ(fresh.currentAttribute(), 7);
    EXPECT_FALSE(fresh.cursorVisible());
    EXPECT_EQ(fresh.cursorRow(), 1);
    EXPECT_EQ(fresh.cursorColumn(), 1);
}

TEST_F(TextScreenTest, FullRowThenLineEndLeavesAnEmptyRow) {
    at(19, 1);
    // Forty characters fill row 19 exactly and the cursor wraps at once to row 20. The line end
    // that follows therefore starts from an empty row and leaves it blank.
    screen.printText(std::string(40, 'x'));
    expectCursor(20, 1);
    screen.endLine();
    expectCursor(21, 1);
    EXPECT_EQ(rowTrimmed(screen, 19), std::string(40, 'x'));
    EXPECT_TRUE(rowBlank(screen, 20));
}

TEST_F(TextScreenTest, TextLongerThanARowRunsOnWithoutALineEndFirst) {
    at(6, 1);
    // The question and its blanks take exactly 40 columns, so the nine characters of the prompt
    // land on row 7 and the cursor stops in column 10.
    screen.printText("AS-TU DEJA UTILISE CE LOGICIEL?         OUI/NON: ");
    EXPECT_EQ(rowTrimmed(screen, 6), "AS-TU DEJA UTILISE CE LOGICIEL?");
    EXPECT_EQ(cellsText(screen, 7, 1, 9), "OUI/NON: ");
    expectCursor(7, 10);

    at(15, 1);
    // The conversion to CP437 makes each accented letter one byte and so one cell; as UTF-8 they
    // would take two and shift the wrap.
    screen.printText("'ESPACE' dès que tu auras trouvé le bon numéro."_cp);
    EXPECT_EQ(testing::rowText(screen, 15), "'ESPACE' dès que tu auras trouvé le bon ");
    EXPECT_EQ(rowTrimmed(screen, 16), "numéro.");
}

TEST_F(TextScreenTest, ItemThatDoesNotFitStartsOnTheNextRow) {
    struct Case {
        int column;
        int expectRow, expectColumn;  // where the text starts
        int cursorRow, cursorColumn;  // cursor after it
    };
    // From column 39 three letters would need column 41, so the item moves to row 6. From 38 they
    // end exactly in column 40: the item stays on row 5 and only the cursor wraps.
    for (const Case c : {Case{39, 6, 1, 6, 4}, Case{38, 5, 38, 6, 1}}) {
        screen.clearScreen();
        at(5, c.column);
        screen.printText("abc");
        EXPECT_EQ(cellsText(screen, c.expectRow, c.expectColumn, c.expectColumn + 2), "abc")
            << "from column " << c.column << "\n"
            << dumpScreen(screen);
        expectCursor(c.cursorRow, c.cursorColumn);
    }
}

TEST_F(TextScreenTest, LineEndOnRows23To25) {
    at(2, 12);
    screen.printText("cue");
    at(23, 1);
    screen.endLine();
    expectCursor(24, 1);
    EXPECT_EQ(cellsText(screen, 2, 12, 14), "cue") << "row 23 -> 24 must not scroll";
    // This line end starts on row 24, so rows 1-24 move up by one and the cue goes from row 2 to
    // row 1.
    screen.endLine();
    expectCursor(24, 1);
    EXPECT_EQ(cellsText(screen, 1, 12, 14), "cue") << "row 24 scrolls";
    at(25, 1);
    screen.printText("bottom");
    at(25, 10);
    // Leaving row 25 puts the cursor on row 24 and scrolls the rows above once more, which pushes
    // the cue off the top.
    screen.endLine();
    expectCursor(24, 1);
    EXPECT_EQ(rowTrimmed(screen, 25), "bottom") << "row 25 never scrolls";
    EXPECT_TRUE(rowBlank(screen, 1)) << "the cue scrolled off";
}

TEST_F(TextScreenTest, PendingWrapOnRow24) {
    at(24, 31);
    // Ten characters from column 31 end in column 40. The cursor already reports column 1 although
    // the row has not moved yet, so only wrapPending tells this state from an ordinary cursor at
    // the row's start.
    screen.printText("0123456789");
    EXPECT_TRUE(screen.wrapPending());
    expectCursor(24, 1);
    EXPECT_EQ(cellsText(screen, 24, 31, 40), "0123456789") << "no scroll yet";
    // The held-back scroll is done first, then the line end's own, so the digits go from row 24 to
    // row 22.
    screen.endLine();
    EXPECT_EQ(cellsText(screen, 22, 31, 40), "0123456789") << "line end scrolls twice";
    EXPECT_TRUE(rowBlank(screen, 23));
    EXPECT_TRUE(rowBlank(screen, 24));
    expectCursor(24, 1);
    EXPECT_FALSE(screen.wrapPending());
}

TEST_F(TextScreenTest, MoveCursorCancelsPendingWrapWithoutScrolling) {
    at(24, 31);
    screen.printText("0123456789");
    // Placing the cursor drops the held-back scroll for good, so the digits stay on row 24.
    at(10, 5);
    EXPECT_FALSE(screen.wrapPending());
    EXPECT_EQ(cellsText(screen, 24, 31, 40), "0123456789");
    expectCursor(10, 5);
}

TEST_F(TextScreenTest, PendingWrapOnRow25ScrollsRows1To24AtTheNextItem) {
    at(2, 1);
    screen.printText("top");
    at(25, 36);
    screen.printText("ABCDE");
    EXPECT_TRUE(screen.wrapPending());
    EXPECT_EQ(cellsText(screen, 25, 36, 40), "ABCDE");
    // The pending wrap is settled before the item is placed: rows 1-24 move up once, taking the
    // word from row 2 to row 1, and the new item starts on row 24.
    screen.printText("next");
    EXPECT_EQ(cellsText(screen, 25, 36, 40), "ABCDE") << "row 25 stays";
    EXPECT_EQ(cellsText(screen, 24, 1, 4), "next");
    EXPECT_EQ(cellsText(screen, 1, 1, 3), "top");
    expectCursor(24, 5);
}

TEST_F(TextScreenTest, EmptyTextChangesNothingNotEvenAPendingWrap) {
    at(24, 36);
    screen.printText("ABCDE");
    // The revision is compared as well as the flag, so that an empty item cannot count as a change
    // to the screen.
    const auto before = screen.revision();
    screen.printText("");
    EXPECT_TRUE(screen.wrapPending());
    EXPECT_EQ(screen.revision(), before);
}

TEST_F(TextScreenTest, LongItemOnRow24ScrollsAtOnceAndGoesOn) {
    at(24, 1);
    // The scroll is not held back here, because two characters of the same item still have to be
    // placed after the full row.
    screen.printText(std::string(40, 'a') + "bc");
    EXPECT_EQ(rowTrimmed(screen, 23), std::string(40, 'a'));
    EXPECT_EQ(rowTrimmed(screen, 24), "bc");
    expectCursor(24, 3);
}

TEST_F(TextScreenTest, ScrollPaintsTheNewRowInTheCurrentAttribute) {
    screen.setColors(0, 15);
    at(24, 1);
    screen.endLine();
    // Background 15 keeps only its low three bits, so the attribute is 7 * 16 + 0 = 112.
    for (int c = 1; c <= 40; ++c) EXPECT_EQ(screen.cell(24, c).attribute, 112) << "column " << c;
    EXPECT_EQ(screen.cell(25, 1).attribute, 7) << "row 25 untouched";
}

TEST_F(TextScreenTest, ClearScreenBlanksRow25InTheCurrentAttribute) {
    at(25, 1);
    screen.printText("x");
    screen.setColors(15, 0);
    // Unlike a scroll, clearing includes row 25; its last column is checked below to show that the
    // paint covers the full width.
    screen.clearScreen();
    EXPECT_TRUE(rowBlank(screen, 25));
    EXPECT_EQ(screen.cell(25, 40).attribute, 15);
    expectCursor(1, 1);
}

TEST_F(TextScreenTest, SetColorsBitRules) {
    struct Case {
        int fg, bg, expected;
    };
    // The low four bits hold the foreground, the next three the background modulo 8, and the top
    // bit is set by a foreground of 16 or more. For 31 on 7 that is 0x0F + 0x70 + 0x80 = 0xFF; for
    // 4 on 9 the background becomes 1, giving 0x14.
    const Case cases[] = {
        {7, 0, 7},    {15, 0, 15},   {0, 15, 0x70}, {16 + 4, 0, 0x84},
        {4, 9, 0x14}, {31, 7, 0xFF}, {3, 8, 0x03},
    };
    for (const auto& c : cases) {
        TextScreen s(platform);
        s.setColors(c.fg, 0);  // known background first
        s.setColors(c.fg, c.bg);
        EXPECT_EQ(s.currentAttribute(), c.expected) << "setColors(" << c.fg << ", " << c.bg << ")";
    }
    // Each half leaves the other alone: a new foreground keeps the background.
    screen.setColors(0, 15);
    // 20 is 16 + 4, so the blink bit joins foreground 4 over the kept background: 0x80 + 0x70 +
    // 0x04.
    screen.setColors(20, 15);
    EXPECT_EQ(screen.currentAttribute(), 0xF4);
    screen.setColors(4, 15);
    EXPECT_EQ(screen.currentAttribute(), 0x74) << "a foreground below 16 clears the blink bit";
}

TEST_F(TextScreenTest, SetWidthRules) {
    at(5, 5);
    screen.printText("keep");
    screen.setColors(15, 0);
    screen.setWidth(40);
    EXPECT_EQ(cellsText(screen, 5, 5, 8), "keep") << "same width changes nothing";
    EXPECT_EQ(screen.currentAttribute(), 15);
    expectCursor(5, 9);

    // The cursor starts hidden and the colours start at 7, so both are moved off their defaults
    // first. Otherwise a reset by the width change could not be told from a value that was kept.
    screen.setCursorVisible(1);
    screen.setColors(0, 15);
    screen.setWidth(80);
    EXPECT_EQ(screen.width(), 80);
    EXPECT_TRUE(rowBlank(screen, 5));
    EXPECT_EQ(screen.cell(5, 80).attribute, 7);
    EXPECT_EQ(screen.currentAttribute(), 7);
    EXPECT_TRUE(screen.cursorVisible()) << "visibility kept";
    expectCursor(1, 1);
}

TEST_F(TextScreenTest, OutOfRangeArgumentsStopWithError5) {
    // A result of 0 means that the call ran through without an error; row 25 is still a valid
    // place for the cursor.
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(25, 1); }), 0);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(26, 1); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(0, 1); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(1, 0); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(1, 41); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(-1, 1); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.setColors(32, 0); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.setColors(0, 16); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.setColors(-1, 0); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.setWidth(60); }), 5);
    EXPECT_EQ(runErrorCode([&] { screen.setWidth(40); }), 0);
    // The column limit follows the current width: 41 was refused at 40 columns, while 80 is now
    // accepted and 81 is not.
    screen.setWidth(80);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(1, 80); }), 0);
    EXPECT_EQ(runErrorCode([&] { screen.moveCursor(1, 81); }), 5);
}

TEST_F(TextScreenTest, ControlCharacters) {
    struct Case {
        const char* name;
        int row, column;
        std::string text;
        int expectRow, expectColumn;
    };
    // Tab stops are 8 columns apart from column 1, so 12 goes to 17, and from 33 the next stop
    // would be 41, which fills the row. Cursor moves do not scroll: right and down stop at the
    // edge of rows 24 and 25, left and up stop at the top.
    const Case cases[] = {
        {"tab from 1", 3, 1, "\t", 3, 9},
        {"tab from 12", 3, 12, "\t", 3, 17},
        {"tab from 33 fills the row", 3, 33, "\t", 4, 1},
        {"line feed", 3, 7, "\n", 4, 1},
        {"carriage return", 3, 7, "\r", 4, 1},
        {"home", 9, 7, "\x0b", 1, 1},
        {"right", 3, 7, "\x1c", 3, 8},
        {"right wraps to next row", 3, 40, "\x1c", 4, 1},
        {"right stays on row 24", 24, 40, "\x1c", 24, 40},
        {"right stays on row 25", 25, 40, "\x1c", 25, 40},
        {"left", 3, 7, "\x1d", 3, 6},
        {"left wraps to row above", 3, 1, "\x1d", 2, 40},
        {"left stays at home", 1, 1, "\x1d", 1, 1},
        {"up", 3, 7, "\x1e", 2, 7},
        {"up stays on row 1", 1, 7, "\x1e", 1, 7},
        {"down", 3, 7, "\x1f", 4, 7},
        {"down stays on row 24", 24, 7, "\x1f", 24, 7},
        {"down stays on row 25", 25, 7, "\x1f", 25, 7},
        {"glyph codes 1 and 27 are written", 3, 7, "\x01\x1b", 3, 9},
    };
    for (const auto& c : cases) {
        screen.clearScreen();
        at(c.row, c.column);
        screen.printText(c.text);
        EXPECT_EQ(screen.cursorRow(), c.expectRow) << c.name;
        EXPECT_EQ(screen.cursorColumn(), c.expectColumn) << c.name;
    }
    at(3, 1);
    screen.printText("\x01\x1b\x7f");
    EXPECT_EQ(screen.cell(3, 1).code, 1);
    EXPECT_EQ(screen.cell(3, 2).code, 27);
    EXPECT_EQ(screen.cell(3, 3).code, 127);
}

TEST_F(TextScreenTest, TabWritesBlanksInTheCurrentAttribute) {
    at(3, 5);
    screen.printText("xxxx");
    // Going back over the written letters lets the check tell a tab that overwrites cells from one
    // that only moves the cursor. From column 5 it covers columns 5 to 8.
    at(3, 5);
    screen.setColors(0, 15);
    screen.printText("\t");
    for (int c = 5; c <= 8; ++c) {
        EXPECT_EQ(screen.cell(3, c).code, 32);
        EXPECT_EQ(screen.cell(3, c).attribute, 112);
    }
}

TEST_F(TextScreenTest, BellRingsThePlatformWithoutMoving) {
    at(3, 7);
    screen.printText("\a");
    EXPECT_EQ(platform.beeps(), 1);
    expectCursor(3, 7);
    EXPECT_EQ(screen.cell(3, 7).code, 32);
}

TEST_F(TextScreenTest, FormFeedClears) {
    at(3, 7);
    // The literal is split because a hex escape takes all the hex digits that follow it; joined,
    // the d would become part of the escape.
    screen.printText(
        "abc\x0c"
        "d");
    EXPECT_TRUE(rowBlank(screen, 3));
    EXPECT_EQ(screen.cell(1, 1).code, 'd');
}

TEST(FormatNumber, SignDigitsTrailingBlank) {
    struct Case {
        long double value;
        const char* text;
    };
    // A blank or a minus stands before the digits and a blank after them. Negative zero has to
    // print as plain zero, without the minus.
    const Case cases[] = {
        {1, " 1 "},
        {10, " 10 "},
        {1450, " 1450 "},
        {0, " 0 "},
        {-0.0L, " 0 "},
        {-3, "-3 "},
        {-20, "-20 "},
        {32767, " 32767 "},
        {999999999999999.0L, " 999999999999999 "},
        {-123456789012345.0L, "-123456789012345 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text) << static_cast<double>(c.value);
}

TEST_F(TextScreenTest, PrintNumberIsPlacedAsOneItem) {
    at(4, 1);
    screen.printText(" ");
    // The number brings its own blanks, so with the blank printed before it two blanks precede the
    // 7 and one follows.
    screen.printNumber(7);
    screen.printText(".");
    EXPECT_EQ(cellsText(screen, 4, 1, 5), "  7 .");
    at(4, 38);
    screen.printNumber(1450);  // 6 characters: does not fit from 38
    EXPECT_EQ(cellsText(screen, 5, 1, 6), " 1450 ");
}

}  // namespace
}  // namespace orbeline
