// Start-up: the title at 80 columns, the splash at 40 while the bank loads,
// the keys typed ahead on the title, and the teacher's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/run_state.hpp"
#include "flow/screens.hpp"
#include "tests/unit/flow/flow_support.hpp"

namespace orbeline {
namespace {

using namespace flowtest;

using FlowTitleTest = FlowTest;

// Runs the start-up screens on a scripted platform: titleScreen and teacherLimitScreen alone, and
// startUp, which goes through the title at 80 columns, the splash at 40 and the teacher's choice.
// Screens that remain after the call are inspected once it returns; the others are inspected from
// callbacks that run when the screen waits for a key, and that then type the key that moves it on.
// RunState carries the result, with the bank loaded by the time the splash waits and the limit
// replaced by the teacher's choice. Key order matters throughout, because a key typed too early
// may be dropped or may answer a different screen.
TEST_F(FlowTitleTest, RowsColumnsAndColoursAt80Columns) {
    platform.type("x");
    titleScreen(console);
    const std::string s = dumpScreen(screen);
    // The columns below are counted on 80, so a wrong width ends the test here instead of failing
    // at each cell.
    ASSERT_EQ(screen.width(), 80);

    // Sixteen blanks, a corner at column 17, 45 dashes in columns 18 to 62 and a corner at column
    // 63. rowTrimmed keeps the blanks in front, so the frame's position is checked too.
    EXPECT_EQ(
        rowTrimmed(screen, 1), std::string(16, ' ') + "┌" +
                                   [] {
                                       std::string line;
                                       // The line character takes several bytes in UTF-8, so the
                                       // string is built by appending and not with a repeated
                                       // char.
                                       for (int i = 0; i < 45; ++i) line += "─";
                                       return line;
                                   }() +
                                   "┐")
        << s;
    for (int row = 2; row <= 11; ++row) {
        // Row 8 is the dividing line, whose ends are joints and not plain sides; they are checked
        // after the loop.
        if (row == 8) continue;
        EXPECT_EQ(cellsText(screen, row, 17, 17), "│") << "row " << row << "\n" << s;
        EXPECT_EQ(cellsText(screen, row, 63, 63), "│") << "row " << row << "\n" << s;
        EXPECT_TRUE(cellsText(screen, row, 1, 16) == std::string(16, ' ')) << "row " << row;
        EXPECT_TRUE(cellsText(screen, row, 64, 80) == std::string(17, ' ')) << "row " << row;
    }
    EXPECT_EQ(cellsText(screen, 8, 17, 17), "├") << s;
    EXPECT_EQ(cellsText(screen, 8, 63, 63), "┤") << s;
    EXPECT_EQ(cellsText(screen, 12, 17, 17), "└") << s;
    EXPECT_EQ(cellsText(screen, 12, 63, 63), "┘") << s;
    for (int column = 18; column <= 62; ++column) {
        EXPECT_EQ(cellsText(screen, 1, column, column), "─") << "column " << column;
        EXPECT_EQ(cellsText(screen, 8, column, column), "─") << "column " << column;
        EXPECT_EQ(cellsText(screen, 12, column, column), "─") << "column " << column;
    }

    // The logo: blocks only on rows 3-7, the designation on row 2.
    EXPECT_NE(cellsText(screen, 2, 18, 62).find("LOGICIEL  LIBRE"), std::string::npos) << s;
    for (int row = 3; row <= 7; ++row) {
        for (int column = 18; column <= 62; ++column) {
            // Raw cell codes are compared, so a letter or a piece of frame inside the logo fails.
            // Code 32, the blank, is allowed.
            const int code = screen.cell(row, column).code;
            const bool block = code == 219 || code == 221 || code == 222 || code == 220 ||
                               code == 177 || code == 32;
            EXPECT_TRUE(block) << "row " << row << " column " << column << " code " << code;
        }
        // Blanks pass the code check, so each logo row must also hold something else.
        EXPECT_FALSE(cellsText(screen, row, 18, 62) == std::string(45, ' ')) << "row " << row;
    }
    struct Colour {
        int row;
        int attribute;
    };
    // The logo changes colour by row: rows 5 and 7 have attribute 7, the other rows 15.
    for (const Colour c :
         {Colour{2, 15}, Colour{3, 15}, Colour{4, 15}, Colour{5, 7}, Colour{6, 15}, Colour{7, 7}}) {
        for (int column = 18; column <= 62; ++column)
            EXPECT_EQ(attributeAt(screen, c.row, column), c.attribute)
                << "logo row " << c.row << " column " << column;
        // The sides keep attribute 7 even beside a logo row in 15, so the colour has to change
        // twice within one row.
        EXPECT_EQ(attributeAt(screen, c.row, 17), 7) << "frame side, row " << c.row;
        EXPECT_EQ(attributeAt(screen, c.row, 63), 7) << "frame side, row " << c.row;
    }
    for (int row : {1, 8, 9, 10, 11, 12})
        for (int column = 17; column <= 63; ++column)
            EXPECT_EQ(attributeAt(screen, row, column), 7) << "row " << row << " col " << column;

    EXPECT_TRUE(rowBlank(screen, 13)) << s;
    EXPECT_TRUE(rowBlank(screen, 23)) << s;

    std::string doubleEdge;
    for (int i = 0; i < 74; ++i) doubleEdge += "═";
    // One blank, a corner at column 2, 74 edge characters in columns 3 to 76 and a corner at
    // column 77.
    EXPECT_EQ(rowTrimmed(screen, 14), " ╔" + doubleEdge + "╗") << s;
    EXPECT_EQ(rowTrimmed(screen, 17), " ╚" + doubleEdge + "╝") << s;
    for (int row : {15, 16}) {
        EXPECT_EQ(cellsText(screen, row, 2, 2), "║") << "row " << row;
        EXPECT_EQ(cellsText(screen, row, 77, 77), "║") << "row " << row;
        EXPECT_TRUE(cellsText(screen, row, 78, 80) == "   ") << "row " << row;
    }
    EXPECT_EQ(cellsText(screen, 15, 3, 8), "      ") << s;
    // Inside the box the text begins after 6 blanks: ORBELINE in columns 9 to 16, 5 blanks, the
    // 32-character subtitle in 22 to 53, and " - " in 54 to 56. cellsText counts cells and not
    // bytes, so accented letters don't shift these columns.
    EXPECT_EQ(cellsText(screen, 15, 9, 16), "ORBELINE") << s;
    EXPECT_EQ(cellsText(screen, 15, 17, 21), "     ") << s;
    EXPECT_EQ(cellsText(screen, 15, 22, 53), "Entraînement à la lecture rapide") << s;
    EXPECT_EQ(cellsText(screen, 15, 54, 56), " - ") << s;
    // The credit is only required not to be blank, so its wording can change without touching this
    // test.
    EXPECT_NE(cellsText(screen, 15, 57, 76), std::string(20, ' ')) << "the credit follows";
    EXPECT_NE(cellsText(screen, 16, 3, 76).find("Version "), std::string::npos) << s;
    for (int row = 14; row <= 17; ++row)
        for (int column = 2; column <= 77; ++column)
            EXPECT_EQ(attributeAt(screen, row, column), 15) << "row " << row << " col " << column;

    // Five lines of text follow the box, each starting at column 2 and all in attribute 7, so the
    // box's 15 must not carry over.
    for (int row = 18; row <= 22; ++row) {
        EXPECT_EQ(cellsText(screen, row, 1, 1), " ") << "row " << row;
        EXPECT_NE(cellsText(screen, row, 2, 2), " ") << "row " << row << "\n" << s;
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(attributeAt(screen, row, column), 7) << "row " << row << " col " << column;
    }
    EXPECT_NE(rowText(screen, 18).find("logiciel libre"), std::string::npos) << s;

    EXPECT_EQ(rowTrimmed(screen, 24), std::string(33, ' ') + "Pressez une touche pour continuer")
        << s;
    EXPECT_EQ(attributeAt(screen, 24, 34), 7);
    EXPECT_EQ(screen.cursorRow(), 24);
    // The prompt is 33 characters starting at column 34, so it ends at column 66.
    EXPECT_EQ(screen.cursorColumn(), 67) << "the cursor waits after the prompt";
    EXPECT_TRUE(rowBlank(screen, 25));
}

TEST_F(FlowTitleTest, WaitsForAnyKey) {
    // The key "\0H" is built with its length, since a plain literal would end at the zero byte and
    // give an empty key.
    for (const KeyText& key : std::vector<KeyText>{"a", " ", "\r", std::string("\0H", 2), "\x1b"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        // press sends the whole string as a single key, where type sends one key per character.
        p.press(key);
        p.type("z");
        titleScreen(con);
        // If the two-byte key were taken as two, or the title swallowed a second key, "z" would
        // not be the next one.
        EXPECT_EQ(con.keyboard.pollKey(), "z") << "one key taken, code " << int(key[0]);
    }
}

TEST_F(FlowTitleTest, SetsLightGreyOnBlackWhateverTheColoursBefore) {
    screen.setColors(14, 1);
    platform.type("x");
    titleScreen(console);
    // Colours 14 on 1 give the attribute 1 * 16 + 14 = 0x1E. Row 25 has no text, so it still shows
    // that the screen was cleared before the colours were changed.
    EXPECT_EQ(attributeAt(screen, 25, 1), 0x1E) << "cleared in the colours found";
    EXPECT_EQ(attributeAt(screen, 1, 17), 7);
    EXPECT_EQ(screen.currentAttribute(), 7);
}

class FlowStartUpTest : public FlowTest {
protected:
    RunState state;
};

TEST_F(FlowStartUpTest, SplashAt40ColumnsWhileTheBankLoads) {
    // This key ends the title, so the first callback runs on the splash.
    platform.type("t");
    bool sawSplash = false;
    atWaits({
        [&](ScriptedPlatform& p, const TextScreen& s) {
            sawSplash = true;
            const std::string d = dumpScreen(s);
            EXPECT_EQ(s.width(), 40) << d;
            EXPECT_FALSE(s.cursorVisible()) << d;
            // The box is 20 cells wide with 10 blanks on each side, which centres it on 40
            // columns.
            EXPECT_EQ(rowText(s, 9), "          ╔══════════════════╗          ") << d;
            EXPECT_EQ(rowText(s, 10), "          ║  LIRE PLUS VITE  ║          ") << d;
            EXPECT_EQ(rowText(s, 11), "          ║                  ║          ") << d;
            EXPECT_EQ(rowText(s, 12), "          ║ C'EST LIRE MIEUX ║          ") << d;
            EXPECT_EQ(rowText(s, 13), "          ╚══════════════════╝          ") << d;
            EXPECT_EQ(cellsText(s, 10, 14, 27), "LIRE PLUS VITE");
            EXPECT_EQ(cellsText(s, 12, 13, 28), "C'EST LIRE MIEUX");
            // This sentence fills all 40 cells of its row, and row 20 is checked below to be
            // blank, so it must not run over into the next row.
            EXPECT_EQ(rowText(s, 19), "Pense à régler la luminosité de l'écran.") << d;
            for (int row : {1, 8, 14, 18, 20, 23, 25}) EXPECT_TRUE(rowBlank(s, row)) << row << d;
            EXPECT_EQ(rowText(s, 24), " Appuie sur une touche pour continuer.  ") << d;
            EXPECT_EQ(cellsText(s, 24, 2, 38), "Appuie sur une touche pour continuer.");
            EXPECT_EQ(s.cursorRow(), 24);
            EXPECT_EQ(s.cursorColumn(), 39);
            for (int row = 1; row <= 25; ++row)
                for (int column = 1; column <= 40; ++column)
                    EXPECT_EQ(attributeAt(s, row, column), 7) << row << "," << column;
            // The check sits inside the callback because its point is the order: a bank loaded
            // only after the key would pass a check made once startUp has returned.
            EXPECT_TRUE(state.bank.loaded()) << "loaded before the prompt";
            EXPECT_EQ(state.bankLimit, 1450.0f);
            p.type("s");
        },
        [&](ScriptedPlatform& p, const TextScreen&) { p.type("5"); },
    });
    startUp(console, state);
    // The expectations inside a callback prove nothing if it never runs, hence the flag.
    EXPECT_TRUE(sawSplash);
    EXPECT_EQ(stepsRun(), 2u);
}

// The title takes the first key and the poll after it drops one more; a
// third key typed ahead is kept for the splash.
TEST_F(FlowStartUpTest, KeysTypedAheadOnTheTitle) {
    struct Case {
        const char* name;
        const char* typedAhead;
        const char* waitingOn;  // the screen seen at the first wait
    };
    // With "ab", the title takes "a" and the next poll drops "b", so the splash is the first to
    // wait. With "abc", "c" ends the splash and the teacher's question is the first to wait.
    for (const Case c : {Case{"one key: the splash waits", "a", "splash"},
                         Case{"two keys: the second is dropped", "ab", "splash"},
                         Case{"three keys: the third answers the splash", "abc", "teacher"}}) {
        testing::ScriptedPlatform p;
        Console con{p};
        RunState st;
        p.type(c.typedAhead);
        std::vector<std::string> seen;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            const bool teacher = rowTrimmed(s, 6) == "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES";
            // The teacher's screen is tested first because its row 10 has text too, so that row
            // alone would not tell it from the splash.
            seen.push_back(teacher ? "teacher" : rowTrimmed(s, 10).empty() ? "?" : "splash");
            pl.type(teacher ? "2" : "k");
        });
        startUp(con, st);
        // front and back on an empty vector are undefined, so the test stops here if no screen
        // waited.
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_EQ(seen.front(), c.waitingOn) << c.name;
        EXPECT_EQ(seen.back(), "teacher") << c.name;
        EXPECT_EQ(st.bankLimit, 324.0f) << c.name;
        EXPECT_EQ(con.keyboard.pending(), 0u) << c.name;
    }
}

TEST_F(FlowStartUpTest, EndsWithTheTeachersLimitOnAClearedScreen) {
    // "a" ends the title, "b" is dropped and "5" ends the splash. The limit then comes from the
    // "4" typed at the teacher's question: 1290, where a "5" that reached it would give 1450.
    platform.type("ab5");
    atWaits({typing("4")});
    startUp(console, state);
    EXPECT_EQ(state.bankLimit, 1290.0f);
    EXPECT_EQ(screen.width(), 40);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowBlank(screen, row)) << dumpScreen(screen);
}

class FlowTeacherLimitTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // teacherLimitScreen is called directly here, without startUp to switch the width from 80
        // to 40.
        screen.setWidth(40);
    }
    RunState state;
};

TEST_F(FlowTeacherLimitTest, Screen) {
    state.bankLimit = 1450;
    atWaits({[&](ScriptedPlatform& p, const TextScreen& s) {
        const std::string d = dumpScreen(s);
        // The rows are written two to a line, so the right-hand string is always the even row: the
        // first sentence is row 6 and the choices are rows 14 to 22.
        const std::vector<std::string> rows = {
            "", "",
            "", "",
            "", "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES",
            "", "PORTE  SUR  DES MOTS  NE DEPASSANT PAS",
            "", "LE NIVEAU:",
            "", "",
            "", "             1....CP",
            "", "             2...CE1",
            "", "             3...CE2",
            "", "             4...CM1",
            "", "             5...CM2",
            "", "",
            "",
        };
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(rowTrimmed(s, row), rows[static_cast<std::size_t>(row - 1)])
                << "row " << row << "\n"
                << d;
        EXPECT_FALSE(s.cursorVisible());
        EXPECT_EQ(s.cursorRow(), 23) << "after the last line end";
        EXPECT_EQ(s.cursorColumn(), 1);
        // One key is enough, with no return after it.
        p.type("1");
    }});
    teacherLimitScreen(console, state);
    EXPECT_EQ(stepsRun(), 1u);
}

TEST_F(FlowTeacherLimitTest, EachChoiceSetsItsCapAndClearsTheScreen) {
    struct Case {
        const char* key;
        float limit;
    };
    for (const Case c :
         {Case{"1", 75}, Case{"2", 324}, Case{"3", 690}, Case{"4", 1290}, Case{"5", 1450}}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        RunState st;
        // Starting from 1450 makes each of the first four choices a visible change.
        st.bankLimit = 1450;
        p.type(c.key);
        teacherLimitScreen(con, st);
        EXPECT_EQ(st.bankLimit, c.limit) << "key " << c.key;
        for (int row = 1; row <= 25; ++row)
            EXPECT_TRUE(rowBlank(con.screen, row)) << "key " << c.key << ", row " << row;
    }
}

// A key that is not a choice is no answer: the same screen, not even drawn
// again, waits for the next key.
TEST_F(FlowTeacherLimitTest, OtherKeysLeaveTheScreenWaiting) {
    // "0" and "6" lie just outside the choices. The rest covers letters, control keys, a two-byte
    // key and a byte above 127.
    const std::vector<KeyText> refused = {
        "0", "6", "7", "8", "9", "a", "C", " ", "\r", "\x1b", std::string("\0K", 2), "-", "\x88",
    };
    for (const KeyText& key : refused) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        RunState st;
        st.bankLimit = 1450;
        std::string before;
        int framesBefore = 0;
        int waits = 0;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            if (waits == 1) {
                before = dumpScreen(s);
                // A redraw would give the same text, so the frame count is what shows that nothing
                // was drawn again.
                framesBefore = pl.frames();
                pl.press(key);
            } else {
                EXPECT_EQ(dumpScreen(s), before) << "key code " << int(key[0]);
                EXPECT_EQ(pl.frames(), framesBefore) << "not drawn again, key code " << int(key[0]);
                pl.type("3");
            }
        });
        teacherLimitScreen(con, st);
        // One wait for the refused key and one for the "3", which sets 690.
        EXPECT_EQ(waits, 2) << "key code " << int(key[0]);
        EXPECT_EQ(st.bankLimit, 690.0f) << "key code " << int(key[0]);
    }
}

}  // namespace
}  // namespace orbeline
