// The type-ahead queue and its three readers; readLine's editing and its
// first-field rule.
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

using testing::cellsText;
using testing::dumpScreen;

// As pollKey gives them: a zero character, then the scan code. The explicit length keeps the
// leading zero from ending the string.
const KeyText kLeft = std::string("\0K", 2);
const KeyText kRight = std::string("\0M", 2);
const KeyText kCtrlLeft = std::string("\0\x73", 2);  // 0, 115: not the left arrow

// The order of the members matters: the console is built on the platform, and the two references
// are bound to parts of the console, so each must come after what it uses.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { console.screen.setWidth(40); }
    testing::ScriptedPlatform platform;
    Console console{platform};
    Keyboard& keyboard = console.keyboard;
    TextScreen& screen = console.screen;
};

TEST_F(KeyboardTest, PollKeyReturnsEmptyAtOnceThenKeysInOrder) {
    EXPECT_EQ(keyboard.pollKey(), "");
    // An empty queue costs one poll and no wait.
    EXPECT_EQ(platform.polls(), 1u);
    platform.type("ab");
    EXPECT_EQ(keyboard.pollKey(), "a");
    EXPECT_EQ(keyboard.pollKey(), "b");
    EXPECT_EQ(keyboard.pollKey(), "");
}

TEST_F(KeyboardTest, KeyWithoutACharacterIsTwoCharactersForPollOneForWait) {
    platform.press(kLeft);
    EXPECT_EQ(keyboard.pollKey(), kLeft);
    platform.press(kLeft);
    // The x behind the arrow shows what is left in the queue: if waitKey took only the zero, the
    // next read would give K, the arrow's scan code.
    platform.type("x");
    const KeyText waited = keyboard.waitKey();
    ASSERT_EQ(waited.size(), 1u);
    EXPECT_EQ(waited[0], '\0');
    EXPECT_EQ(keyboard.waitKey(), "x") << "the scan code must not stay in the queue";
}

TEST_F(KeyboardTest, ReadsPresentTheScreenFirst) {
    screen.printText("visible");
    keyboard.pollKey();
    EXPECT_EQ(platform.frames(), 1);
    keyboard.pollKey();
    EXPECT_EQ(platform.frames(), 1) << "an unchanged screen is not a new frame";
    // Both reads handed the screen over, but only the first one had something new in it; presents
    // and frames count these separately.
    EXPECT_EQ(platform.presents(), 2);
}

TEST_F(KeyboardTest, WaitKeyFailsInsteadOfHangingWhenTheScriptIsEmpty) {
    EXPECT_THROW(keyboard.waitKey(), testing::ScriptExhausted);
}

TEST_F(KeyboardTest, KeysArriveAtTheirScriptedPoll) {
    // Polls count from 1, so two come back empty before the key is there.
    platform.typeAtPoll(3, "z");
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(keyboard.pollKey(), "z");
}

struct LineCase {
    const char* name;
    std::vector<KeyText> keys;  // Enter is added
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; failures then show the case's name.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadLineTest : public KeyboardTest, public ::testing::WithParamInterface<LineCase> {};

// The keys are all queued before the read begins, with Enter last, so the read ends without
// waiting for more.
TEST_P(ReadLineTest, FirstField) {
    for (const auto& key : GetParam().keys) platform.press(key);
    platform.type("\r");
    EXPECT_EQ(keyboard.readLine(), GetParam().expected) << GetParam().name;
}

// Makes one key of each character, so it cannot express an arrow, which is a single key of two
// characters; cases with arrows list their keys one by one.
std::vector<KeyText> keysOf(std::string_view text) {
    std::vector<KeyText> keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
}

// Leading blanks and tabs are dropped only outside quotes, and a comma ends the field only there.
// Between quotes both are kept, and what follows the closing quote is left out, like the x in the
// quoted case. The escape case splits its literal because D is a hexadecimal digit and would
// otherwise be read as part of \x1b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(LineCase{"plain", keysOf("CP"), "CP"},
                      LineCase{"leading blanks skipped", keysOf("  CP"), "CP"},
                      LineCase{"trailing blank kept", keysOf("CP "), "CP "},
                      LineCase{"case kept", keysOf("cp"), "cp"},
                      LineCase{"comma ends the field", keysOf("CP,CE1"), "CP"},
                      LineCase{"quoted", keysOf("\"CP\""), "CP"},
                      LineCase{"quote never closed", keysOf("\"CP"), "CP"},
                      LineCase{"quoted keeps commas and blanks", keysOf("\" a,b \"x"), " a,b "},
                      LineCase{"empty line", {}, ""}, LineCase{"only blanks", keysOf("   "), ""},
                      LineCase{"tab skipped", keysOf("\tCP"), "CP"},
                      LineCase{"backspace", keysOf("CPX\b"), "CP"},
                      LineCase{"left arrow erases", {"C", "P", "X", kLeft}, "CP"},
                      LineCase{"right arrow adds code 0", {"C", kRight}, std::string("C\0", 2)},
                      LineCase{"Ctrl+Left adds code 0, it does not erase",
                               {"C", "P", kCtrlLeft},
                               std::string("CP\0", 3)},
                      LineCase{"Ctrl+J (10) is stored, not Enter", keysOf("A\nB"), "A\nB"},
                      LineCase{"escape clears",
                               keysOf("ABC\x1b"
                                      "D"),
                               "D"},
                      LineCase{
                          "edits on an empty line do nothing", {"\b", kLeft, "\x1b", "O"}, "O"}),
    [](const auto& info) {
        // Test names may not hold blanks or signs, so "Ctrl+J (10)" becomes "Ctrl_J__10_". Two
        // cases whose names differ only in signs would clash.
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(KeyboardTest, ReadLineEchoesAfterQuestionMarkAndBlank) {
    // The prompt takes columns 16 and 17 and the answer 18 to 20; Enter then moves to the start of
    // row 16.
    screen.moveCursor(15, 16);
    platform.type("OUI\r");
    EXPECT_EQ(keyboard.readLine(), "OUI");
    EXPECT_EQ(cellsText(screen, 15, 16, 20), "? OUI") << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 16);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(KeyboardTest, ReadLineShowsTheCursorDuringEntryAndRestoresIt) {
    bool shownDuringEntry = false;
    // Called once the queue is empty, which is in the middle of the entry; it looks at the cursor
    // and then types the Enter that lets readLine return.
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        shownDuringEntry = s.cursorVisible();
        p.type("\r");
    });
    EXPECT_FALSE(screen.cursorVisible());
    keyboard.readLine();
    EXPECT_TRUE(shownDuringEntry);
    EXPECT_FALSE(screen.cursorVisible());

    // Second half: a cursor that was visible before must stay so, which tells restoring apart from
    // simply hiding it at the end.
    screen.setCursorVisible(1);
    platform.type("\r");
    keyboard.readLine();
    EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(KeyboardTest, EscapeLeavesTheCursorWhereTypingBegan) {
    screen.moveCursor(5, 10);
    platform.type("ABC\x1b");
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        EXPECT_EQ(s.cursorRow(), 5);
        EXPECT_EQ(s.cursorColumn(), 12) << "after '? '";
        EXPECT_EQ(cellsText(s, 5, 10, 15), "?     ");
        // Removed after one call, because these checks describe only the moment just after Escape,
        // before Z is typed.
        p.onIdle(nullptr);
        p.type("Z\r");
    });
    EXPECT_EQ(keyboard.readLine(), "Z");
    EXPECT_EQ(cellsText(screen, 5, 10, 13), "? Z ");
}

TEST_F(KeyboardTest, BackspaceErasesAcrossAWrappedLine) {
    screen.moveCursor(5, 37);
    // The first backspace erases D, the second C at the start of row 6; both letters on row 5
    // stay.
    platform.type("ABCD\b\b\r");  // '? ' at 37-38, A B at 39-40, C D on row 6
    EXPECT_EQ(keyboard.readLine(), "AB");
    EXPECT_EQ(cellsText(screen, 5, 37, 40), "? AB");
    EXPECT_EQ(cellsText(screen, 6, 1, 2), "  ");
}

TEST_F(KeyboardTest, ReadLineKeepsAt255Characters) {
    // The line holds 255 characters, so the last x is lost and the backspace takes one of those
    // stored: 254. Had the 256th been kept, 255 would be left.
    platform.type(std::string(256, 'x'));
    platform.type("\b\r");
    const std::string line = keyboard.readLine();
    EXPECT_EQ(line, std::string(254, 'x')) << "the 256th key is dropped; backspace still works";
}

TEST_F(KeyboardTest, ReadLineControlCharactersTakeTheirEffect) {
    screen.moveCursor(5, 1);
    // The bell character is stored in the line like a letter, while its echo sounds instead of
    // showing a sign.
    platform.type("A\a\r");
    EXPECT_EQ(keyboard.readLine(), "A\a");
    EXPECT_EQ(platform.beeps(), 1);
}

// Ctrl+J is a character like any other: stored, and echoed, so that as the
// line-feed control it takes the echo to the start of the next row.
TEST_F(KeyboardTest, ReadLineStoresCtrlJAndItsEchoStartsANewRow) {
    screen.moveCursor(5, 10);
    // The line feed in the middle moves the echo from row 5 to column 1 of row 6, not under the
    // place where it was typed, and does not end the entry.
    platform.type("AB\nCD\r");
    EXPECT_EQ(keyboard.readLine(), "AB\nCD");
    EXPECT_EQ(cellsText(screen, 5, 10, 14), "? AB ") << dumpScreen(screen);
    EXPECT_EQ(cellsText(screen, 6, 1, 3), "CD ") << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 7) << "Enter's line end after the typed line feed";
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(KeyboardTest, DiscardTypedAheadEmptiesTheQueue) {
    platform.type("abc");
    EXPECT_EQ(keyboard.pending(), 3u);
    // Keys already queued are lost for good, so the poll that follows finds nothing.
    keyboard.discardTypedAhead();
    EXPECT_EQ(keyboard.pollKey(), "");
}

}  // namespace
}  // namespace orbeline
