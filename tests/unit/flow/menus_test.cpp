// The menus of a pupil's turn, the end of the run, and the main loop that
// joins them (with stand-in activities).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/main_loop.hpp"
#include "exercises/run_state.hpp"
#include "flow/screens.hpp"
#include "tests/unit/flow/flow_support.hpp"

namespace orbeline {
namespace {

using namespace flowtest;

// Runs the two menus, the end of the run and the main loop against a scripted keyboard, then
// compares the text screen cell by cell. Keys come either typed ahead or from an idle handler,
// which runs when the program waits with no key left, so that the handler sees the screen exactly
// as the pupil would. The two expect helpers describe a menu in full and are called from inside
// those handlers. The main loop tests swap the activities for recorders and check which pupil and
// level each call received.
class FlowMenuTest : public FlowTest {
protected:
    // The base set-up installs the idle handler for the steps given to atWaits; the 40 columns
    // come on top, as the expected rows are 40 characters long.
    void SetUp() override {
        FlowTest::SetUp();
        screen.setWidth(40);
    }
};

// Checks the whole screen, not just the menu's lines: outside rows 3, 10 and 12 any leftover
// character fails. Rows 10 and 12 are compared at full width, so their indentation counts too.
void expectActivityMenu(const TextScreen& s) {
    const std::string d = dumpScreen(s);
    for (int row = 1; row <= 25; ++row) {
        if (row == 3 || row == 10 || row == 12) continue;
        EXPECT_TRUE(rowBlank(s, row)) << "row " << row << "\n" << d;
    }
    EXPECT_EQ(rowTrimmed(s, 3), "TU VEUX:") << d;
    EXPECT_EQ(rowText(s, 10), "     1  EVALUER TON NIVEAU              ") << d;
    EXPECT_EQ(rowText(s, 12), "     2  T'ENTRAINER                     ") << d;
    EXPECT_EQ(s.cursorRow(), 24) << d;
    EXPECT_EQ(s.cursorColumn(), 1) << d;
    EXPECT_FALSE(s.cursorVisible()) << d;
}

TEST_F(FlowMenuTest, ActivityMenuScreenHidesTheCursor) {
    // A visible cursor and some text beforehand, so that the hidden cursor and the blank rows
    // checked later must be the menu's own work.
    screen.setCursorVisible(1);
    screen.printText("junk");
    atWaits({[](ScriptedPlatform& p, const TextScreen& s) {
        expectActivityMenu(s);
        p.type("2");
    }});
    EXPECT_EQ(activityMenu(console), 2.0f);
    // Without this count, a menu that returned before waiting would skip the checks inside the
    // step.
    EXPECT_EQ(stepsRun(), 1u);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowBlank(screen, row)) << "cleared on return";
}

TEST_F(FlowMenuTest, ActivityMenuAnswers) {
    struct Case {
        const char* key;
        float choice;
    };
    for (const Case c : {Case{"1", 1}, Case{"2", 2}}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.type(c.key);
        EXPECT_EQ(activityMenu(con), c.choice) << "key " << c.key;
    }
}

// Any key but 1 and 2 clears the menu and draws it again before the next key.
TEST_F(FlowMenuTest, ActivityMenuRedrawsOnAnyOtherKey) {
    // The length is given for the two-character key because its first character is NUL, which
    // would otherwise end the string at once. It must count as one key: read as two, it would
    // cause two redraws.
    for (const KeyText& key :
         std::vector<KeyText>{"0", "3", "9", "a", " ", "\r", std::string("\0P", 2), "\x1b"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        int waits = 0;
        int framesBefore = 0;
        // This handler belongs to the local platform, not the fixture's, so waits and frames start
        // afresh for each key.
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            expectActivityMenu(s);
            if (waits == 1) {
                // The frame count is taken before the key goes in, so the next wait must find
                // exactly one more: a menu that ignored the key would add none.
                framesBefore = pl.frames();
                pl.press(key);
            } else {
                EXPECT_EQ(pl.frames(), framesBefore + 1) << "drawn again, key code " << int(key[0]);
                pl.type("1");
            }
        });
        EXPECT_EQ(activityMenu(con), 1.0f) << "key code " << int(key[0]);
        EXPECT_EQ(waits, 2) << "key code " << int(key[0]);
    }
}

// The cursor's place is checked here but not its visibility, which this menu leaves as it found
// it; callers that care compare it with what they set.
void expectNextStepMenu(const TextScreen& s, const std::string& name) {
    const std::string d = dumpScreen(s);
    for (int row = 1; row <= 25; ++row) {
        if (row == 5 || row == 7 || row == 9) continue;
        EXPECT_TRUE(rowBlank(s, row)) << "row " << row << "\n" << d;
    }
    EXPECT_EQ(rowTrimmed(s, 5), "1  " + name + ", C 'EST ENCORE A TOI") << d;
    EXPECT_EQ(rowTrimmed(s, 7), "2  PASSAGE A UN NOUVEL ELEVE") << d;
    EXPECT_EQ(rowText(s, 9), "3  FIN                                  ") << d;
    EXPECT_EQ(s.cursorRow(), 15) << d;
    EXPECT_EQ(s.cursorColumn(), 5) << d;
}

TEST_F(FlowMenuTest, NextStepMenuAnswersKeepTheCursorsVisibility) {
    struct Case {
        const char* key;
        float choice;
        bool visible;
    };
    // Key 1 comes with the cursor both hidden and shown, so the visibility kept cannot depend on
    // the choice made.
    for (const Case c :
         {Case{"1", 1, false}, Case{"2", 2, true}, Case{"3", 3, false}, Case{"1", 1, true}}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        con.screen.setCursorVisible(c.visible ? 1 : 0);
        PupilRecord pupil{"LEA", 12, 10};
        bool seen = false;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            seen = true;
            expectNextStepMenu(s, "LEA");
            EXPECT_EQ(s.cursorVisible(), c.visible) << "key " << c.key;
            pl.type(c.key);
        });
        EXPECT_EQ(nextStepMenu(con, pupil), c.choice) << "key " << c.key;
        EXPECT_TRUE(seen);
        EXPECT_EQ(con.screen.cursorVisible(), c.visible) << "key " << c.key;
        for (int row = 1; row <= 25; ++row)
            EXPECT_TRUE(rowBlank(con.screen, row)) << "cleared, key " << c.key;
    }
}

TEST_F(FlowMenuTest, NextStepMenuRedrawsWithTheNameOnAnyOtherKey) {
    for (const KeyText& key : std::vector<KeyText>{"0", "4", "9", "x", " ", "\r", "\b"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        const PupilRecord pupil{"ABCDEFGHIJ", 3, 0};
        int waits = 0;
        int framesBefore = 0;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            expectNextStepMenu(s, "ABCDEFGHIJ");
            if (waits == 1) {
                framesBefore = pl.frames();
                pl.press(key);
            } else {
                EXPECT_EQ(pl.frames(), framesBefore + 1) << "drawn again, key code " << int(key[0]);
                EXPECT_EQ(cellsText(s, 5, 1, 34), "1  ABCDEFGHIJ, C 'EST ENCORE A TOI");
                pl.type("3");
            }
        });
        EXPECT_EQ(nextStepMenu(con, pupil), 3.0f) << "key code " << int(key[0]);
        EXPECT_EQ(waits, 2) << "key code " << int(key[0]);
    }
}

TEST_F(FlowMenuTest, EndOfRunLeavesAnEmpty80ColumnScreen) {
    // Colours, cursor and text all start away from their expected end values, so each check below
    // needs a real change.
    screen.setColors(15, 0);
    screen.moveCursor(12, 7);
    screen.printText("3  FIN ");
    endOfRun(console);
    EXPECT_EQ(screen.width(), 80);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowBlank(screen, row)) << dumpScreen(screen);
    EXPECT_EQ(attributeAt(screen, 1, 1), 7);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

// The main loop with stand-ins for the two activities, which record the
// pupil they are given and move the level as an evaluation would.
class FlowMainLoopTest : public FlowMenuTest {
protected:
    // Holds copies taken on entry, since the one state is changed by later calls and by the next
    // pupil's sign-in.
    struct Call {
        std::string activity;
        std::string name;
        float level;
        float previousLevel;
    };

    Activities standIns() {
        return Activities{
            [this](Console&, RunState& st) {
                calls.push_back(
                    {"evaluation", st.pupil.studentName, st.pupil.level, st.pupil.previousLevel});
                st.pupil.level += 3;
            },
            [this](Console&, RunState& st) {
                calls.push_back(
                    {"training", st.pupil.studentName, st.pupil.level, st.pupil.previousLevel});
            },
        };
    }

    RunState state;
    std::vector<Call> calls;
};

// Typed ahead, the introduction drops one key and takes the next; then the
// name, the answer and the level or the class.
const char* const kLeaSignsIn = "kkLEA\rOUI\r12\r";
// The class CE2 gives level 15 and a previous level of 0, where Lea's typed 12 fills both.
const char* const kTomSignsIn = "kkTOM\rNON\rCE2\r";
// Typed while the introduction waits: one key ends it.
const char* const kTomSignsInOnTheIntro = "kTOM\rNON\rCE2\r";

// The typed keys alternate between the activity menu and the next-step menu. Lea enters at 12, the
// first evaluation makes it 15, and the second call sees 15 with previousLevel still 12.
TEST_F(FlowMainLoopTest, SamePupilAgainGoesStraightToTheActivityMenu) {
    platform.type(kLeaSignsIn);
    platform.type("1");  // evaluation
    platform.type("1");  // same pupil again
    platform.type("1");  // evaluation
    platform.type("3");  // end
    mainLoop(console, state, standIns());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].level, 12.0f);
    EXPECT_EQ(calls[1].name, "LEA");
    EXPECT_EQ(calls[1].level, 15.0f) << "the second evaluation starts where the first ended";
    EXPECT_EQ(calls[1].previousLevel, 12.0f);
    EXPECT_EQ(console.random.draws(), 1u) << "one introduction only";
    EXPECT_EQ(console.keyboard.pending(), 0u);
}

TEST_F(FlowMainLoopTest, NewPupilShowsTheIntroductionAndSignsInAgain) {
    platform.type(kLeaSignsIn);
    platform.type("2");  // training
    platform.type("2");  // new pupil
    bool introShown = false;
    // Tom's keys wait for the introduction to be on screen; typed ahead, they would need a second
    // k, as one key is dropped.
    atWaits({[&](ScriptedPlatform& p, const TextScreen& s) {
        introShown = rowTrimmed(s, 2) == "  Ce logiciel va te permettre";
        EXPECT_TRUE(introShown) << dumpScreen(s);
        p.type(kTomSignsInOnTheIntro);
        p.type("1");  // evaluation
        p.type("3");  // end
    }});
    mainLoop(console, state, standIns());
    EXPECT_TRUE(introShown);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].activity, "training");
    EXPECT_EQ(calls[0].name, "LEA");
    EXPECT_EQ(calls[1].activity, "evaluation");
    EXPECT_EQ(calls[1].name, "TOM");
    // Training left Lea at 12, so this 15 can only come from Tom's class, and the 0 below shows
    // her previous level was replaced.
    EXPECT_EQ(calls[1].level, 15.0f);
    EXPECT_EQ(calls[1].previousLevel, 0.0f);
}

// Each menu gets one refused key, 0 then 4. A single recorded call and no pending key show that
// both were used up without starting an activity or ending the run.
TEST_F(FlowMainLoopTest, EndChoiceClearsAndSets80Columns) {
    platform.type(kTomSignsIn);
    platform.type("0");  // refused: the menu is drawn again
    platform.type("2");  // training
    platform.type("4");  // refused
    platform.type("3");  // end
    mainLoop(console, state, standIns());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].activity, "training");
    EXPECT_EQ(calls[0].name, "TOM");
    EXPECT_EQ(screen.width(), 80);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowBlank(screen, row)) << dumpScreen(screen);
    EXPECT_EQ(console.keyboard.pending(), 0u);
}

}  // namespace
}  // namespace orbeline
