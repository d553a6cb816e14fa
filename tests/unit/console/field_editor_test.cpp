// The field editor: the accepted codes, the case change, backspace, Enter,
// the cut to ten characters, and backspace across a wrapped echo.
#include "console/field_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/unit/flow/flow_support.hpp"

namespace orbeline {
namespace {

using namespace flowtest;

const KeyText kLeftArrow = std::string("\0K", 2);
const KeyText kUpArrow = std::string("\0H", 2);
const KeyText kCtrlLeft = std::string("\0\x73", 2);   // 0, 115
const KeyText kCtrlRight = std::string("\0\x74", 2);  // 0, 116
const KeyText kAltA = std::string("\0\x1e", 2);       // 0, 30

class FieldEditorTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        screen.setWidth(40);
    }

    void pressAll(const std::vector<KeyText>& keys) {
        for (const KeyText& key : keys) platform.press(key);
    }
};

struct EditCase {
    const char* name;
    std::vector<KeyText> keys;  // Enter is added
    std::string answer;
    std::string echo;  // row 2 from column 10, trailing blanks dropped
};

TEST_F(FieldEditorTest, EditingCases) {
    const std::vector<EditCase> cases = {
        {"a, b, 1 in capitals", {"a", "b", "1"}, "AB1", "AB1"},
        {"blank, hyphen, arrows, Tab and Esc ignored",
         {" ", "-", kLeftArrow, kUpArrow, "\t", "\x1b"},
         "",
         ""},
        {"accented letters as their plain capitals", {"l", "\x82", "a"}, "LEA", "LEA"},
        {"Lætitia: æ as AE", {"l", "\x91", "t", "i", "t", "i", "a"}, "LAETITIA", "LAETITIA"},
        {"Æ and ß as AE and SS", {"\x92", "o", "\xe1"}, "AEOSS", "AEOSS"},
        {"œ, which comes as its two letters", {"c", "oe", "u", "r"}, "COEUR", "COEUR"},
        {"1, 2, backspace, 3", {"1", "2", "\b", "3"}, "13", "13"},
        {"backspace first does nothing", {"\b", "7"}, "7", "7"},
        {"Enter first gives the empty answer", {}, "", ""},
        {"twelve letters cut to ten, all echoed",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"},
         "ABCDEFGHIJ",
         "ABCDEFGHIJKL"},
        {"signs : to @ kept", {":", ";", "<", "=", ">", "?", "@"}, ":;<=>?@", ":;<=>?@"},
        {"signs 91-96 and 123-126 ignored",
         {"[", "\\", "]", "^", "_", "`", "{", "|", "}", "~", "z"},
         "Z",
         "Z"},
        {"control-H is backspace", {"x", "y", std::string(1, '\x08')}, "X", "X"},
        {"control-J (10) is ignored, not Enter", {"1", std::string(1, '\x0a'), "2"}, "12", "12"},
        {"Ctrl+Left, Ctrl+Right and Alt+A ignored",
         {"7", kCtrlLeft, kCtrlRight, kAltA, "8"},
         "78",
         "78"},
        {"backspace empties, then more typing", {"a", "\b", "\b", "b"}, "B", "B"},
    };
    for (const EditCase& c : cases) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        for (const KeyText& key : c.keys) p.press(key);
        p.type("\r");
        con.screen.moveCursor(2, 10);
        const std::string answer = fieldEditor(con);
        EXPECT_EQ(answer, c.answer) << c.name;
        std::string echo = testing::cellsText(con.screen, 2, 10, 40);
        echo.erase(echo.find_last_not_of(' ') + 1);
        EXPECT_EQ(echo, c.echo) << c.name << "\n" << testing::dumpScreen(con.screen);
        EXPECT_EQ(con.screen.cursorRow(), 2) << c.name;
        EXPECT_EQ(con.screen.cursorColumn(), 10 + static_cast<int>(c.echo.size())) << c.name;
        EXPECT_FALSE(con.screen.cursorVisible()) << c.name << ": hidden on return";
        EXPECT_TRUE(testing::rowBlank(con.screen, 3)) << c.name;
    }
}

// CP437's accented Latin letters and the capital each becomes in a text.
struct Folded {
    int code;
    char capital;
};
constexpr Folded kFolded[] = {
    {128, 'C'}, {129, 'U'}, {130, 'E'}, {131, 'A'}, {132, 'A'}, {133, 'A'}, {134, 'A'}, {135, 'C'},
    {136, 'E'}, {137, 'E'}, {138, 'E'}, {139, 'I'}, {140, 'I'}, {141, 'I'}, {142, 'A'}, {143, 'A'},
    {144, 'E'}, {147, 'O'}, {148, 'O'}, {149, 'O'}, {150, 'U'}, {151, 'U'}, {152, 'Y'}, {153, 'O'},
    {154, 'U'}, {160, 'A'}, {161, 'I'}, {162, 'O'}, {163, 'U'}, {164, 'N'}, {165, 'N'},
};

int foldedCapital(int code) {
    for (const Folded& f : kFolded)
        if (f.code == code) return f.capital;
    return 0;
}

// The French and Belgian AZERTY number rows without Shift, and their digits.
constexpr std::pair<int, char> kNumberRow[] = {
    {'&', '1'}, {130, '2'}, {'"', '3'}, {'\'', '4'}, {'(', '5'}, {'-', '6'},
    {21, '6'},  {138, '7'}, {'_', '8'}, {'!', '8'},  {135, '9'}, {133, '0'},
};

int numberRowDigit(int code) {
    for (const auto& [key, digit] : kNumberRow)
        if (key == code) return digit;
    return 0;
}

TEST_F(FieldEditorTest, AcceptsExactlyCodes48To90AfterTheCaseChange) {
    for (FieldKind kind : {FieldKind::Text, FieldKind::Number}) {
        for (int code = 1; code <= 255; ++code) {
            if (code == 8 || code == 13) continue;
            testing::ScriptedPlatform p;
            Console con{p};
            con.screen.setWidth(40);
            p.press(KeyText(1, static_cast<char>(code)));
            p.type("\r");
            con.screen.moveCursor(5, 5);
            const std::string answer = fieldEditor(con, kind);
            int expected = code;
            if (code >= 97 && code <= 122) expected = code - 32;
            if (kind == FieldKind::Text && foldedCapital(code) != 0) expected = foldedCapital(code);
            if (kind == FieldKind::Number && numberRowDigit(code) != 0)
                expected = numberRowDigit(code);
            // æ, Æ and ß become two letters.
            const char* two = code == 145 || code == 146 ? "AE" : code == 225 ? "SS" : nullptr;
            if (kind == FieldKind::Text && two != nullptr) expected = two[0];
            const bool accepted = expected >= 48 && expected <= 90;
            const std::string want = kind == FieldKind::Text && two != nullptr ? two
                                     : accepted ? std::string(1, static_cast<char>(expected))
                                                : "";
            const char* field = kind == FieldKind::Text ? "text" : "number";
            EXPECT_EQ(answer, want) << field << ", code " << code;
            EXPECT_EQ(con.screen.cell(5, 5).code, accepted ? expected : 32)
                << field << ", code " << code;
        }
    }
}

TEST_F(FieldEditorTest, CodeZeroKeysAndEnterByControlMAreRecognisedByTheirCode) {
    platform.press(std::string("\0;", 2));  // F1: code 0, then scan code 59 (";")
    platform.type("k");
    platform.press(std::string(1, '\x0d'));  // control-M
    screen.moveCursor(1, 1);
    EXPECT_EQ(fieldEditor(console), "K") << "only the first character's code counts";
}

TEST_F(FieldEditorTest, ShowsTheCursorWhileTypingAndBackspacesOnTheErasedCell) {
    screen.setCursorVisible(0);
    screen.moveCursor(4, 3);
    platform.type("ab");
    bool shownWhileWaiting = false;
    int columnAfterBackspace = 0;
    atWaits({
        [&](ScriptedPlatform& p, const TextScreen& s) {
            shownWhileWaiting = s.cursorVisible();
            p.type("\b");
        },
        [&](ScriptedPlatform& p, const TextScreen& s) {
            columnAfterBackspace = s.cursorColumn();
            EXPECT_TRUE(s.cursorVisible()) << "shown after a backspace";
            EXPECT_EQ(s.cell(4, 4).code, ' ') << dumpScreen(s);
            p.type("\r");
        },
    });
    EXPECT_EQ(fieldEditor(console), "A");
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_EQ(columnAfterBackspace, 4) << "the cursor stands on the erased cell";
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(stepsRun(), 2u);
}

TEST_F(FieldEditorTest, PollsWithoutTouchingTheGenerator) {
    platform.typeAtPoll(300, "5");
    platform.typeAtPoll(301, "\r");
    EXPECT_EQ(fieldEditor(console), "5");
    EXPECT_EQ(console.random.draws(), 0u);
}

// The echo fills row 2 from column 10 to 40 (31 characters) and wraps: the
// cursor stands in column 1 of row 3 and the last character ends row 2.
TEST_F(FieldEditorTest, BackspaceAtColumnOneAfterAWrapErasesTheEndOfTheRowAbove) {
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 characters
    screen.moveCursor(2, 10);
    platform.type(typed);
    atWaits({
        [&](ScriptedPlatform& p, const TextScreen& s) {
            EXPECT_EQ(s.cursorRow(), 3);
            EXPECT_EQ(s.cursorColumn(), 1);
            p.type("\b");
        },
        [&](ScriptedPlatform& p, const TextScreen& s) {
            EXPECT_EQ(s.cell(2, 40).code, ' ') << "the last character is erased\n" << dumpScreen(s);
            EXPECT_EQ(s.cursorRow(), 2);
            EXPECT_EQ(s.cursorColumn(), 40) << "the cursor goes onto the erased cell";
            EXPECT_TRUE(s.cursorVisible());
            p.type("\b\b9");
        },
        typing("\r"),
    });
    std::string answer;
    ASSERT_NO_THROW(answer = fieldEditor(console)) << dumpScreen(screen);
    EXPECT_EQ(answer, "ABCDEFGHIJ");
    EXPECT_EQ(cellsText(screen, 2, 10, 40), "ABCDEFGHIJKLMNOPQRSTUVWXYZ019  ")
        << dumpScreen(screen);
    EXPECT_TRUE(rowBlank(screen, 3));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 39);
}

// Each backspace must take away the cell of the last character still in
// the answer, across any number of wrapped rows: answer and echo agree.
TEST_F(FieldEditorTest, BackspacesAcrossSeveralWrappedRowsKeepAnswerAndEchoTogether) {
    screen.moveCursor(2, 1);  // the training's field starts in column 1
    std::string typed;
    for (int i = 0; i < 85; ++i) typed += static_cast<char>('A' + i % 26);
    platform.type(typed);
    for (int erase = 0; erase < 45; ++erase) platform.type("\b");
    platform.type("\r");
    std::string answer;
    ASSERT_NO_THROW(answer = fieldEditor(console)) << dumpScreen(screen);
    const std::string kept = typed.substr(0, 40);
    EXPECT_EQ(answer, kept.substr(0, 10));
    EXPECT_EQ(cellsText(screen, 2, 1, 40), kept) << dumpScreen(screen);
    EXPECT_TRUE(rowBlank(screen, 3)) << dumpScreen(screen);
    EXPECT_TRUE(rowBlank(screen, 4)) << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

// An echo that ends in the last column of row 24 leaves the wrap pending:
// the cursor counts as column 1 and the character stands in column 40.
TEST_F(FieldEditorTest, BackspaceWithTheWrapPendingOnRow24ErasesColumn40WithoutScrolling) {
    screen.moveCursor(1, 1);
    screen.printText("TOP");
    screen.moveCursor(24, 35);
    platform.type("123456\b\r");
    std::string answer;
    ASSERT_NO_THROW(answer = fieldEditor(console)) << dumpScreen(screen);
    EXPECT_EQ(answer, "12345");
    EXPECT_EQ(cellsText(screen, 24, 35, 40), "12345 ") << dumpScreen(screen);
    EXPECT_EQ(rowTrimmed(screen, 1), "TOP") << "nothing scrolled\n" << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 40);
}

// Typing on past row 24 scrolls the echo up; backspaces then follow it back.
TEST_F(FieldEditorTest, BackspaceAfterTheEchoHasScrolledFollowsTheScrolledCharacters) {
    screen.moveCursor(24, 31);
    // Ten on row 24, then a scroll: they end on row 23, the other 16 on row 24.
    const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    platform.type(typed);
    platform.type("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b");  // 17: back onto row 23
    platform.type("\r");
    std::string answer;
    ASSERT_NO_THROW(answer = fieldEditor(console)) << dumpScreen(screen);
    EXPECT_EQ(answer, "ABCDEFGHI");
    EXPECT_EQ(cellsText(screen, 23, 31, 40), "ABCDEFGHI ") << dumpScreen(screen);
    EXPECT_TRUE(rowBlank(screen, 24)) << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorColumn(), 40);
}

}  // namespace
}  // namespace orbeline
