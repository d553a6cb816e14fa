// The introduction screen and the pupil's sign-in: the name, the question
// OUI/NON, the control test and the school class, each refused answer asked
// again as the screen it belongs to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/run_state.hpp"
#include "flow/screens.hpp"
#include "tests/unit/flow/flow_support.hpp"

namespace orbeline {
namespace {

using namespace flowtest;

// Runs introScreen and signIn against a scripted platform and compares the screen, the cursor and
// the resulting pupil record with what a pupil should meet. Keys are queued before the call, or
// typed from a callback that runs when the screen waits with the script empty; that callback looks
// at the screen first and then gives the next answer. Tests that loop over cases build a new
// platform and console each time, so no key, colour or random draw passes from one case to the
// next. The width is set to 40 columns before each call, because the expected rows and cursor
// columns are counted on that width.
class FlowIntroTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        screen.setWidth(40);
    }
};

TEST_F(FlowIntroTest, Screen) {
    // Text already on the screen must be gone when the introduction waits, which the comparison of
    // all 25 rows below would show.
    screen.printText("junk");
    atWaits({[](ScriptedPlatform& p, const TextScreen& s) {
        const std::string d = dumpScreen(s);
        const std::vector<std::string> rows = {
            "",
            "  Ce logiciel va te permettre",
            "de vérifier et d'évaluer tes progrès",
            "en lecture rapide.",
            "",
            "",
            "  Il faudra retrouver un mot",
            "dans une liste",
            "et indiquer son numéro.",
            "",
            "",
            "",
            "",
            "  Tu pourras appuyer sur la barre",
            "'ESPACE' dès que tu auras trouvé le bon",
            "numéro.",
            "",
            "",
            "",
            "",
            "",
            "",
            "",
            " Appuie sur une touche pour continuer.",
            "",
        };
        // Screen rows count from 1 and the vector from 0, so the prompt on row 24 is compared with
        // rows[23].
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(rowTrimmed(s, row), rows[static_cast<std::size_t>(row - 1)])
                << "row " << row << "\n"
                << d;
        // rowTrimmed ignores blanks at the end of a row, so two rows are also compared at their
        // full width of 40 cells.
        EXPECT_EQ(rowText(s, 2), "  Ce logiciel va te permettre           ") << d;
        EXPECT_EQ(rowText(s, 15), "'ESPACE' dès que tu auras trouvé le bon ") << d;
        EXPECT_EQ(s.cursorRow(), 24);
        // The prompt is one blank and 37 characters, filling columns 1 to 38, so the cursor rests
        // on column 39.
        EXPECT_EQ(s.cursorColumn(), 39);
        p.type("x");
    }});
    introScreen(console);
    EXPECT_EQ(stepsRun(), 1u);
}

TEST_F(FlowIntroTest, LeavesTheCursorsVisibilityAlone) {
    // Both states are tried because a screen that forced the cursor on, or off, would still pass
    // with one of them.
    for (const bool visible : {false, true}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        con.screen.setCursorVisible(visible ? 1 : 0);
        // Two keys let introScreen run to its end without a callback to feed it.
        p.type("ab");
        introScreen(con);
        EXPECT_EQ(con.screen.cursorVisible(), visible);
    }
}

// The first key waiting when the screen is drawn is dropped; the next one
// ends the screen, and is consumed.
TEST_F(FlowIntroTest, OneKeyTypedAheadIsDroppedASecondEndsTheScreen) {
    struct Case {
        const char* name;
        const char* typedAhead;
        int waits;  // times the screen waits with the script empty
        std::size_t left;
    };
    // With "a", the key is dropped, the script is empty, and the callback's "z" ends the screen:
    // one wait, nothing left. With "abc", "a" is dropped, "b" ends the screen without a wait and
    // "c" is still pending.
    for (const Case c : {Case{"one key ahead: the screen still waits", "a", 1, 0},
                         Case{"two keys ahead: ended at once", "ab", 0, 0},
                         Case{"three keys ahead: the third stays queued", "abc", 0, 1}}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.setIdlePollLimit(50);
        int waits = 0;
        // Each wait is answered with one key, so the count would reach 2 if the screen dropped
        // that key as well.
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen&) {
            ++waits;
            pl.type("z");
        });
        p.type(c.typedAhead);
        introScreen(con);
        EXPECT_EQ(waits, c.waits) << c.name;
        EXPECT_EQ(con.keyboard.pending(), c.left) << c.name;
    }
}

// One value drawn per poll of the wait, the poll that finds the key
// included; the first poll, which drops a typed-ahead key, draws none.
TEST_F(FlowIntroTest, DrawsOneRandomValuePerPollWhileItWaits) {
    // The smallest case is 2, since a key found by the first poll would be dropped and not end the
    // screen.
    for (const std::uint64_t keyPoll : {2u, 3u, 10u, 777u, 5000u}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.typeAtPoll(keyPoll, "k");
        introScreen(con);
        EXPECT_EQ(p.polls(), keyPoll);
        // For a key at poll 3, poll 1 draws nothing and polls 2 and 3 draw one value each, which
        // makes 2 draws.
        EXPECT_EQ(con.random.draws(), p.polls() - 1) << "key at poll " << keyPoll;
        // A new generator advanced keyPoll - 1 times must end in the same state as the console's.
        // This ties the wait to the generator's ordinary sequence, so a change in the number of
        // polls also changes the random values that follow.
        RandomGenerator expected;
        for (std::uint64_t i = 0; i + 1 < keyPoll; ++i) expected.nextRandom();
        EXPECT_EQ(con.random.state(), expected.state()) << "key at poll " << keyPoll;
    }
}

class FlowSignInTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        screen.setWidth(40);
        // The record starts with an earlier pupil's values, so a field that signIn forgot to write
        // would show up as "ANCIEN", 42 or 41.
        pupil = PupilRecord{"ANCIEN", 42, 41};
    }
    PupilRecord pupil;
};

// One whole sign-in as typed keys, with the record it must leave. After OUI the control test
// number goes into both level and previousLevel; after NON the class gives level, from 5 for CP to
// 25 for CM2 in steps of 5, and previousLevel becomes 0.
struct SignInCase {
    const char* name;
    const char* keys;
    std::string studentName;
    float level;
    float previousLevel;
};

TEST_F(FlowSignInTest, AnswersGiveTheRecord) {
    // Each "\r" ends one answer. In the long refusal case the empty name is asked again, "B" is
    // taken, "YES" and "O" are refused before "OUI", then "123", "1A", an empty answer and "1:"
    // are refused before "7". A class matches in all capitals or all small letters, so "ce1"
    // passes and "Ce1" does not. Blanks before a class are skipped, while the one after it in "CP
    // " makes it a refusal.
    const std::vector<SignInCase> cases = {
        {"returning pupil", "LEA\rOUI\r12\r", "LEA", 12, 12},
        {"name in lower case stored in capitals", "lea\rOUI\r3\r", "LEA", 3, 3},
        {"twelve letters stored as ten", "abcdefghijkl\roui\r3\r", "ABCDEFGHIJ", 3, 3},
        {"oui in lower case", "ZOE\roui\r8\r", "ZOE", 8, 8},
        {"control test 5", "A\rOUI\r5\r", "A", 5, 5},
        {"control test 05", "A\rOUI\r05\r", "A", 5, 5},
        {"control test 0", "A\rOUI\r0\r", "A", 0, 0},
        {"control test 99", "A\rOUI\r99\r", "A", 99, 99},
        {"CP", "A\rNON\rCP\r", "A", 5, 0},
        {"cp", "A\rnon\rcp\r", "A", 5, 0},
        {"CE1", "A\rNON\rCE1\r", "A", 10, 0},
        {"ce1", "A\rNON\rce1\r", "A", 10, 0},
        {"CE2", "A\rNON\rCE2\r", "A", 15, 0},
        {"ce2", "A\rNON\rce2\r", "A", 15, 0},
        {"CM1", "A\rNON\rCM1\r", "A", 20, 0},
        {"cm1", "A\rNON\rcm1\r", "A", 20, 0},
        {"CM2", "A\rNON\rCM2\r", "A", 25, 0},
        {"cm2", "A\rNON\rcm2\r", "A", 25, 0},
        {"class after two blanks", "A\rNON\r  CP\r", "A", 5, 0},
        {"class CP,CE1 gives the field CP", "A\rNON\rCP,CE1\r", "A", 5, 0},
        {"refusals before the answers", "\rB\rYES\rO\rOUI\r123\r1A\r\r1:\r7\r", "B", 7, 7},
        {"refused classes before one in the table", "C\rNON\rCe1\rCE 1\rCM3\rCP \rCp\rcM2\rCM2\r",
         "C", 25, 0},
    };
    for (const SignInCase& c : cases) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        PupilRecord record{"ANCIEN", 42, 41};
        p.type(c.keys);
        signIn(con, record);
        EXPECT_EQ(record.studentName, c.studentName) << c.name;
        EXPECT_EQ(record.level, c.level) << c.name;
        EXPECT_EQ(record.previousLevel, c.previousLevel) << c.name;
        // Keys left over would mean that a question was skipped or an answer accepted too early,
        // even if the record happened to be right.
        EXPECT_EQ(con.keyboard.pending(), 0u) << c.name << ": every key read";
    }
}

// Checks that the name question stands alone on the screen. "TON NOM:" takes columns 1 to 8 and a
// blank follows, so typing starts at column 10.
void expectNameQuestion(const TextScreen& s) {
    const std::string d = dumpScreen(s);
    EXPECT_EQ(rowTrimmed(s, 2), "TON NOM:") << d;
    for (int row = 1; row <= 25; ++row)
        if (row != 2) {
            EXPECT_TRUE(rowBlank(s, row)) << "row " << row << "\n" << d;
        }
    EXPECT_EQ(s.cursorRow(), 2) << d;
    EXPECT_EQ(s.cursorColumn(), 10) << d;
    EXPECT_TRUE(s.cursorVisible()) << d;
}

TEST_F(FlowSignInTest, EmptyNameClearsTheScreenAndAsksAgain) {
    int framesBefore = 0;
    atWaits({
        [&](ScriptedPlatform& p, const TextScreen& s) {
            expectNameQuestion(s);
            // The question looks the same both times, so the frame count is kept to prove that it
            // was drawn again and not just left standing.
            framesBefore = p.frames();
            p.type("a\b\r");  // typed and erased: still empty
        },
        [&](ScriptedPlatform& p, const TextScreen& s) {
            expectNameQuestion(s);
            EXPECT_GT(p.frames(), framesBefore) << "asked again";
            p.type("JO\r");
        },
        [&](ScriptedPlatform& p, const TextScreen& s) {
            const std::string d = dumpScreen(s);
            EXPECT_EQ(rowTrimmed(s, 2), "TON NOM: JO") << d;
            EXPECT_EQ(rowText(s, 6), "AS-TU DEJA UTILISE CE LOGICIEL?         ") << d;
            EXPECT_EQ(rowTrimmed(s, 7), "OUI/NON:") << d;
            EXPECT_EQ(s.cursorRow(), 7) << d;
            EXPECT_EQ(s.cursorColumn(), 10) << d;
            EXPECT_TRUE(s.cursorVisible()) << d;
            // The last two answers go in together, so no further wait occurs and the step count
            // below stays at 3.
            p.type("NON\rCP\r");
        },
    });
    signIn(console, pupil);
    EXPECT_EQ(stepsRun(), 3u);
    EXPECT_EQ(pupil.studentName, "JO");
}

// A wrong answer is erased with the rest of row 7 and the question printed
// again, the name above staying in place.
TEST_F(FlowSignInTest, AnswerOtherThanOuiOrNonErasesRow7AndAsksAgain) {
    // The list holds beginnings of the right words, longer words that start with them and both
    // words joined, so a comparison of the first letters alone would fail.
    for (const char* wrong : {"O", "OUII", "YES", "N", "NONE", "OUINON", "1"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.setIdlePollLimit(1000);
        PupilRecord record;
        // The name is typed ahead, which makes the first wait fall on the OUI/NON question.
        p.type("MAX\r");
        int waits = 0;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            const std::string d = dumpScreen(s);
            if (waits == 1) {
                pl.type(std::string(wrong) + "\r");
                return;
            }
            if (waits == 2) {
                EXPECT_EQ(rowTrimmed(s, 2), "TON NOM: MAX") << wrong << "\n" << d;
                EXPECT_EQ(rowText(s, 6), "AS-TU DEJA UTILISE CE LOGICIEL?         ") << d;
                // The full row is compared so that any letter left over from a longer answer such
                // as OUINON is noticed.
                EXPECT_EQ(rowText(s, 7), "OUI/NON:                                ")
                    << wrong << ": the old answer erased\n"
                    << d;
                EXPECT_TRUE(rowBlank(s, 8)) << d;
                EXPECT_EQ(s.cursorRow(), 7) << d;
                EXPECT_EQ(s.cursorColumn(), 10) << d;
                pl.type("oui\r");
                return;
            }
            // The third wait belongs to the control test question; row 7 still shows the accepted
            // answer, in capitals although it was typed as "oui".
            EXPECT_EQ(rowTrimmed(s, 7), "OUI/NON: OUI") << wrong << "\n" << d;
            pl.type("4\r");
        });
        signIn(con, record);
        EXPECT_EQ(waits, 3) << wrong;
        EXPECT_EQ(record.level, 4.0f) << wrong;
    }
}

// The name and the OUI answer must still be on the screen, unlike at the class question. "AU TEST
// DE CONTROLE:" is 20 characters and a blank follows, so typing starts at column 22.
void expectControlTestQuestion(const TextScreen& s, const char* context) {
    const std::string d = dumpScreen(s);
    EXPECT_EQ(rowTrimmed(s, 2), "TON NOM: EVA") << context << "\n" << d;
    EXPECT_EQ(rowTrimmed(s, 7), "OUI/NON: OUI") << context << "\n" << d;
    EXPECT_EQ(rowText(s, 10), "QUEL EST TON NIVEAU                     ") << context << "\n" << d;
    EXPECT_EQ(rowText(s, 11), "AU TEST DE CONTROLE:                    ") << context << "\n" << d;
    EXPECT_EQ(s.cursorRow(), 11) << context;
    EXPECT_EQ(s.cursorColumn(), 22) << context;
    EXPECT_TRUE(s.cursorVisible()) << context;
}

TEST_F(FlowSignInTest, RefusedControlTestAnswersPrintRows10And11Again) {
    // One or two digits are accepted, so "100" fails on its length alone. The colon in "1:" comes
    // right after 9 in ASCII, which catches a digit test that reaches one character too far.
    for (const char* wrong : {"123", "1A", "1:", "", "A", "100", "123456789012345678"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.setIdlePollLimit(1000);
        PupilRecord record;
        p.type("EVA\rOUI\r");
        int waits = 0;
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            // The same check serves both waits, so on the second one the refused answer must have
            // vanished from row 11.
            expectControlTestQuestion(s, wrong);
            pl.type(waits == 1 ? std::string(wrong) + "\r" : std::string("07\r"));
        });
        signIn(con, record);
        EXPECT_EQ(waits, 2) << "refused: " << wrong;
        EXPECT_EQ(record.level, 7.0f) << wrong;
        EXPECT_EQ(record.previousLevel, 7.0f) << wrong;
        EXPECT_EQ(record.studentName, "EVA");
    }
}

// Only rows 14 and 15 may hold text, so the name and the OUI/NON rows must have been cleared. The
// second line is 24 characters and a blank follows, which puts the cursor at column 26.
void expectClassQuestion(const TextScreen& s, const std::string& context) {
    const std::string d = dumpScreen(s);
    for (int row = 1; row <= 25; ++row)
        if (row != 14 && row != 15) {
            EXPECT_TRUE(rowBlank(s, row)) << context << ", row " << row << "\n" << d;
        }
    EXPECT_EQ(rowTrimmed(s, 14), "DANS QUELLE CLASSE ES-TU") << context << "\n" << d;
    EXPECT_EQ(rowTrimmed(s, 15), "(CP CE1 CE2 CM1 CM2) : ?") << context << "\n" << d;
    EXPECT_EQ(s.cursorRow(), 15) << context;
    EXPECT_EQ(s.cursorColumn(), 26) << context;
    EXPECT_TRUE(s.cursorVisible()) << context;
}

TEST_F(FlowSignInTest, RefusedClassesClearTheScreenAndAskAgain) {
    // These are near misses of the table: mixed case, a blank inside or after, an unknown number,
    // a cut-off name, quotes, and "5", which is the level CP gives but not a class.
    for (const char* wrong : {"Ce1", "CE 1", "CM3", "CP ", "Cp", "", "CE", "\"CM\"", "5"}) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.setIdlePollLimit(1000);
        // Both levels start at 9, so the 0 expected in previousLevel has to be written by signIn.
        PupilRecord record{"X", 9, 9};
        p.type("UGO\rNON\r");
        int waits = 0;
        const std::string context = std::string("refused \"") + wrong + "\"";
        p.onIdle([&](ScriptedPlatform& pl, const TextScreen& s) {
            ++waits;
            expectClassQuestion(s, context);
            pl.type(waits == 1 ? std::string(wrong) + "\r" : std::string("ce1\r"));
        });
        signIn(con, record);
        EXPECT_EQ(waits, 2) << context;
        EXPECT_EQ(record.level, 10.0f) << context;
        EXPECT_EQ(record.previousLevel, 0.0f) << context;
        // expectClassQuestion saw the cursor visible during the question, so this checks that it
        // is hidden again after the answer.
        EXPECT_FALSE(con.screen.cursorVisible()) << "readLine gives back the hidden cursor";
    }
}

TEST_F(FlowSignInTest, ClassQuestionFollowsAClearedScreen) {
    // Name and NON are typed ahead, so the one wait falls on the first showing of the class
    // question, before any refusal could have cleared the screen.
    platform.type("NINA\rNON\r");
    atWaits({[](ScriptedPlatform& p, const TextScreen& s) {
        expectClassQuestion(s, "first question");
        p.type("CM1\r");
    }});
    signIn(console, pupil);
    EXPECT_EQ(stepsRun(), 1u);
    EXPECT_EQ(pupil.level, 20.0f);
    EXPECT_EQ(pupil.previousLevel, 0.0f);
    EXPECT_EQ(pupil.studentName, "NINA");
}

}  // namespace
}  // namespace orbeline
