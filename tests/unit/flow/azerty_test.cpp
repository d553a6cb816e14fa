// A French or Belgian AZERTY keyboard: the number row without Shift counts
// as digits wherever a screen waits for a number, and nowhere else; accented
// letters of a name become plain capitals instead of vanishing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/field_editor.hpp"
#include "console/number_keys.hpp"
#include "exercises/run_state.hpp"
#include "exercises/search_trial.hpp"
#include "flow/program.hpp"
#include "flow/screens.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"
#include "tests/unit/flow/flow_support.hpp"

namespace orbeline {
namespace {

using namespace flowtest;

struct RowKey {
    const char* name;
    KeyText key;  // CP437, as every front-end hands it to the core
    char digit;
};

// Unshifted, the French row is & é " ' ( - è _ ç à; the Belgian one (and a
// Mac's French one) has § for 6 and ! for 8.
const std::vector<RowKey> kRowKeys = {
    {"&", "&", '1'}, {"é", "\x82", '2'}, {"\"", "\"", '3'},  {"'", "'", '4'},
    {"(", "(", '5'}, {"-", "-", '6'},    {"§", "\x15", '6'}, {"è", "\x8a", '7'},
    {"_", "_", '8'}, {"!", "!", '8'},    {"ç", "\x87", '9'}, {"à", "\x85", '0'},
};

// What a menu does with one key: its answer, and whether the key after it
// (a 1, an answer everywhere) is still waiting, so it was not needed.
using Menu = std::function<float(Console&)>;
std::pair<float, std::size_t> menuOutcome(const Menu& menu, const KeyText& key) {
    testing::ScriptedPlatform p;
    Console con{p};
    con.screen.setWidth(40);
    p.press(key);
    p.type("1");
    const float answer = menu(con);
    return {answer, con.keyboard.pending()};
}

const std::vector<std::pair<const char*, Menu>>& numberMenus() {
    static const std::vector<std::pair<const char*, Menu>> menus = {
        {"teacher's limit",
         [](Console& con) {
             RunState state;
             state.bankLimit = 1450;
             teacherLimitScreen(con, state);
             return state.bankLimit;
         }},
        {"activity menu", [](Console& con) { return activityMenu(con); }},
        {"next-step menu",
         [](Console& con) {
             return nextStepMenu(con, PupilRecord{"LEA", 5, 0});
         }},
    };
    return menus;
}

TEST(AzertyKeys, NumberRowKeysAnswerEveryMenuAsTheirDigits) {
    for (const auto& [menuName, menu] : numberMenus()) {
        for (const RowKey& k : kRowKeys) {
            const auto asRowKey = menuOutcome(menu, k.key);
            const auto asDigit = menuOutcome(menu, KeyText(1, k.digit));
            EXPECT_EQ(asRowKey, asDigit) << menuName << ", key " << k.name;
        }
    }
}

TEST(AzertyKeys, NumberRowKeysChooseTheTeachersLimitAndTheMenus) {
    struct Case {
        std::size_t menu;
        const char* key;
        float answer;
    };
    const Case cases[] = {
        {0, "&", 75}, {0, "\x82", 324}, {0, "\"", 690}, {0, "'", 1290}, {0, "(", 1450},
        {1, "&", 1},  {1, "\x82", 2},   {2, "&", 1},    {2, "\x82", 2}, {2, "\"", 3},
    };
    for (const Case& c : cases) {
        const auto& [menuName, menu] = numberMenus()[c.menu];
        const auto [answer, pending] = menuOutcome(menu, c.key);
        EXPECT_EQ(answer, c.answer) << menuName << ", key code " << int(c.key[0] & 0xff);
        EXPECT_EQ(pending, 1u) << menuName << ": the key alone answered";
    }
    // Keys that are no choice leave the teacher's screen waiting, the menus
    // drawn again: the 1 typed after them answers.
    for (const char* key : {"-", "\x15", "\x8a", "_", "!", "\x87", "\x85"}) {
        const auto [answer, pending] = menuOutcome(numberMenus()[0].second, key);
        EXPECT_EQ(answer, 75) << "key code " << int(key[0] & 0xff);
        EXPECT_EQ(pending, 0u);
    }
}

TEST(AzertyKeys, NumberRowKeysAreDigitsAtTheControlTest) {
    for (const RowKey& k : kRowKeys) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        PupilRecord record{"", 0, 0};
        p.type("LEA\rOUI\r");
        p.press(k.key);
        p.type("\r");
        signIn(con, record);
        const float digit = static_cast<float>(k.digit - '0');
        EXPECT_EQ(record.level, digit) << k.name;
        EXPECT_EQ(record.previousLevel, digit) << k.name;
        EXPECT_EQ(cellsText(con.screen, 11, 22, 23), std::string(1, k.digit) + " ") << k.name;
        EXPECT_EQ(con.keyboard.pending(), 0u) << k.name;
    }
    // A pupil who reached level 20 types é à.
    testing::ScriptedPlatform p;
    Console con{p};
    con.screen.setWidth(40);
    PupilRecord record{"", 0, 0};
    p.type("LEA\rOUI\r\x82\x85\r");
    signIn(con, record);
    EXPECT_EQ(record.level, 20);
    EXPECT_EQ(rowTrimmed(con.screen, 11), "AU TEST DE CONTROLE: 20") << dumpScreen(con.screen);
}

TEST(AzertyKeys, NumberRowKeysAreDigitsAtTonNumero) {
    for (AnswerStyle style : {AnswerStyle::Evaluation, AnswerStyle::Training}) {
        const char* styleName = style == AnswerStyle::Evaluation ? "evaluation" : "training";
        for (const RowKey& k : kRowKeys) {
            testing::ScriptedPlatform p;
            Console con{p};
            con.screen.setWidth(40);
            p.press(k.key);
            p.type("\r");
            EXPECT_EQ(readAnswer(con, style), static_cast<float>(k.digit - '0'))
                << styleName << ", " << k.name;
        }
        // Word 20, typed é à; word 37, typed " è.
        for (const auto& [keys, number] :
             {std::pair<const char*, float>{"\x82\x85", 20}, {"\"\x8a", 37}}) {
            testing::ScriptedPlatform p;
            Console con{p};
            con.screen.setWidth(40);
            p.type(std::string(keys) + "\r");
            EXPECT_EQ(readAnswer(con, style), number) << styleName;
            const std::string shown = std::to_string(static_cast<int>(number));
            if (style == AnswerStyle::Evaluation)
                EXPECT_EQ(rowTrimmed(con.screen, 1), "TON NUMERO : " + shown)
                    << dumpScreen(con.screen);
            else
                EXPECT_EQ(rowTrimmed(con.screen, 2), shown) << dumpScreen(con.screen);
        }
    }
}

// The name keeps what these keys gave it before: the signs are dropped, and
// é è ç à are letters (now their plain capitals), never digits.
TEST(AzertyKeys, NumberRowKeysInTheNameAreNoDigits) {
    testing::ScriptedPlatform p;
    Console con{p};
    con.screen.setWidth(40);
    PupilRecord record{"", 0, 0};
    std::string name = "z";
    for (const RowKey& k : kRowKeys) name += k.key;
    p.type(name + "\rOUI\r5\r");
    signIn(con, record);
    EXPECT_EQ(record.studentName, "ZEECA");
    EXPECT_EQ(rowTrimmed(con.screen, 2), "TON NOM: ZEECA") << dumpScreen(con.screen);
    // OUI and NON as well: the & before OUI is dropped as it always was.
    testing::ScriptedPlatform q;
    Console con2{q};
    con2.screen.setWidth(40);
    q.type("A\r&oui\r'\r");
    signIn(con2, record);
    EXPECT_EQ(record.level, 4);
}

struct NameCase {
    const char* typed;  // UTF-8
    const char* name;
};

TEST(AccentedNames, FoldToPlainCapitalsInTheNameField) {
    const NameCase cases[] = {
        {"Léa", "LEA"},           {"Noé", "NOE"},           {"Chloé", "CHLOE"},
        {"Anaïs", "ANAIS"},       {"Maëlle", "MAELLE"},     {"Jérôme", "JEROME"},
        {"François", "FRANCOIS"}, {"Loïc", "LOIC"},         {"Hélène", "HELENE"},
        {"Raphaël", "RAPHAEL"},   {"Zoë", "ZOE"},           {"Inès", "INES"},
        {"Benoît", "BENOIT"},     {"Gaëtan", "GAETAN"},     {"Aurélien", "AURELIEN"},
        {"Noël", "NOEL"},         {"Joël", "JOEL"},         {"Anaëlle", "ANAELLE"},
        {"Ülrich", "ULRICH"},     {"ÿves", "YVES"},         {"Iñés", "INES"},
        {"ÉLODIE", "ELODIE"},     {"àâäçèéêë", "AAACEEEE"}, {"îïôöùûü", "IIOOUUU"},
    };
    for (const NameCase& c : cases) {
        testing::ScriptedPlatform p;
        Console con{p};
        con.screen.setWidth(40);
        p.type(testing::cp437Of(c.typed) + "\r");
        con.screen.moveCursor(2, 10);
        EXPECT_EQ(fieldEditor(con), c.name) << c.typed;
    }
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A whole run on an AZERTY keyboard: the teacher presses &, Chloé signs in
// as a returning pupil at level é (2) and answers every list with the number
// row's keys; her name is whole on the results screen and the next-step menu.
TEST(AzertyRun, ChloeOnAnAzertyKeyboard) {
    testing::ScriptedPlatform platform;
    platform.setIdlePollLimit(1000);
    Console console{platform};
    std::vector<std::string> trace;
    std::vector<std::string> results;
    std::vector<std::string> nextStepRows;
    std::string name;
    int lists = 0;
    const auto azerty = [](int number) {
        std::string keys;
        for (char digit : std::to_string(number))
            for (const RowKey& k : kRowKeys)
                if (k.digit == digit) {
                    keys += k.key;
                    break;
                }
        return keys;
    };
    platform.onIdle([&](ScriptedPlatform& p, const TextScreen& s) {
        const auto seen = [&](const char* what, const std::string& keys) {
            trace.emplace_back(what);
            p.type(keys);
        };
        if (testing::cueRow(s) != 0) {
            const std::optional<int> number = testing::findCueNumber(s);
            ASSERT_TRUE(number.has_value()) << dumpScreen(s);
            ++lists;
            p.type(" " + azerty(*number) + "\r");
            return;
        }
        if (s.width() == 80) return seen("title", "t");
        if (rowTrimmed(s, 24) == " Appuie sur une touche pour continuer." &&
            rowTrimmed(s, 2).empty() && rowTrimmed(s, 10).find("LIRE") != std::string::npos)
            return seen("splash", " ");
        if (rowTrimmed(s, 6) == "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES")
            return seen("teacher", "&");
        if (rowTrimmed(s, 2) == "  Ce logiciel va te permettre") return seen("intro", "\r");
        if (rowTrimmed(s, 2) == "TON NOM:") return seen("name", testing::cp437Of("Chloé\r"));
        if (rowTrimmed(s, 7) == "OUI/NON:") {
            name = rowTrimmed(s, 2);
            return seen("used before", "oui\r");
        }
        if (rowTrimmed(s, 10) == "QUEL EST TON NIVEAU") return seen("control test", "\x82\r");
        if (rowTrimmed(s, 3) == "TU VEUX:") return seen("activity", "&");
        if (startsWith(rowTrimmed(s, 1), "NOM:")) {
            std::string rows;
            for (int row = 1; row <= 5; row += 2) rows += rowTrimmed(s, row) + "|";
            results.push_back(rows);
            return seen("results", "\r");
        }
        if (rowTrimmed(s, 9) == "3  FIN") {
            nextStepRows.push_back(rowTrimmed(s, 5));
            return seen("next", "\"");
        }
        ADD_FAILURE() << "a screen this run does not know:\n" << dumpScreen(s);
    });

    runProgram(console);

    const std::vector<std::string> expectedTrace = {
        "title",       "splash",       "teacher",  "intro",   "name",
        "used before", "control test", "activity", "results", "next",
    };
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_EQ(lists, 20);
    EXPECT_EQ(name, "TON NOM: CHLOE");
    // Twenty right answers from level 2.
    const std::vector<std::string> expectedResults = {
        "NOM:CHLOE|ANCIEN  NIVEAU =  2|NOUVEAU NIVEAU =  22|"};
    EXPECT_EQ(results, expectedResults);
    EXPECT_EQ(nextStepRows, std::vector<std::string>{"1  CHLOE, C 'EST ENCORE A TOI"});
    EXPECT_EQ(console.screen.width(), 80);
}

}  // namespace
}  // namespace orbeline
