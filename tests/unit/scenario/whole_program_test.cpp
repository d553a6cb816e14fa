// The whole program as a class uses it: the title, the teacher's limit, a
// new pupil's evaluation, the same pupil's training, a second pupil's
// evaluation, and the end on "3  FIN" with an empty 80-column screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "flow/program.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"

namespace orbeline {
namespace {

using testing::cellsText;
using testing::dumpScreen;
using testing::rowBlank;
using testing::rowTrimmed;
using testing::ScriptedPlatform;

// Plays the program from title to end inside a single runProgram call, with the keys supplied from
// the platform's idle callback. That callback notes the results screens and prepares the second
// pupil, then hands the screen to the robot; the robot plays the exercises and passes other
// screens to programScreen, which recognises each one, logs it and types its answer. The answers
// come from the fixture's members, some of which change during the run. The logs are compared only
// after the program has returned.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class WholeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The introduction and the field editor poll until a key comes: this
        // many polls in a row count as waiting. Every list stays up for more.
        platform.setIdlePollLimit(1000);
        robot.attach(platform);
        robot.otherScreen = [this](ScriptedPlatform& p, const TextScreen& s) {
            return programScreen(p, s);
        };
    }

    // One answer per screen of the program outside the exercises; each is
    // named in the trace.
    bool programScreen(ScriptedPlatform& p, const TextScreen& s) {
        // Logs the screen before typing, so the trace shows the screens in the order they were
        // answered.
        const auto seen = [&](const std::string& name, const std::string& keys) {
            trace.push_back(name);
            p.type(keys);
            return true;
        };
        // The title is the one 80-column screen that gets an answer; testing it first lets
        // everything after it require 40 columns. rowTrimmed keeps leading blanks, hence the 33 in
        // the expected text.
        if (s.width() == 80 &&
            rowTrimmed(s, 24) == std::string(33, ' ') + "Pressez une touche pour continuer") {
            EXPECT_EQ(cellsText(s, 15, 9, 16), "ORBELINE") << dumpScreen(s);
            return seen("title", "t");
        }
        EXPECT_EQ(s.width(), 40) << dumpScreen(s);
        if (rowTrimmed(s, 10) == "          ║  LIRE PLUS VITE  ║") {
            EXPECT_EQ(rowTrimmed(s, 19), "Pense à régler la luminosité de l'écran.");
            EXPECT_EQ(rowTrimmed(s, 24), " Appuie sur une touche pour continuer.");
            return seen("splash", " ");
        }
        if (rowTrimmed(s, 6) == "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES") {
            EXPECT_EQ(rowTrimmed(s, 14), "             1....CP");
            return seen("teacher", "1");
        }
        if (rowTrimmed(s, 2) == "  Ce logiciel va te permettre") {
            EXPECT_EQ(rowTrimmed(s, 16), "numéro.");
            return seen("intro", "\r");
        }
        // The cursor must stand on the prompt's row too, since the text alone does not show that
        // this question is the one waiting. pupil is read at this moment, so a change made earlier
        // in the run takes effect here.
        if (rowTrimmed(s, 2) == "TON NOM:" && s.cursorRow() == 2) return seen("name", pupil + "\r");
        if (rowTrimmed(s, 7) == "OUI/NON:" && s.cursorRow() == 7)
            return seen("used before", usedBefore + "\r");
        if (rowTrimmed(s, 14) == "DANS QUELLE CLASSE ES-TU")
            return seen("class", schoolClass + "\r");
        if (rowTrimmed(s, 10) == "QUEL EST TON NIVEAU") return seen("control test", control + "\r");
        if (rowTrimmed(s, 3) == "TU VEUX:") {
            EXPECT_EQ(rowTrimmed(s, 10), "     1  EVALUER TON NIVEAU");
            EXPECT_EQ(rowTrimmed(s, 12), "     2  T'ENTRAINER");
            // When the scripted choices are used up, "?" is logged and typed, so a menu shown once
            // too often turns up in the trace instead of front() being called on an empty vector.
            // The choice is a copy because the erase would invalidate a reference.
            const std::string choice = activities.empty() ? "?" : activities.front();
            if (!activities.empty()) activities.erase(activities.begin());
            return seen("activity " + choice, choice);
        }
        if (rowTrimmed(s, 9) == "3  FIN") {
            EXPECT_EQ(rowTrimmed(s, 7), "2  PASSAGE A UN NOUVEL ELEVE");
            // The cursor's state is kept with the row because it depends on what went before:
            // shown after the training, hidden after the evaluations.
            nextStepRows.push_back(rowTrimmed(s, 5) + (s.cursorVisible() ? " (cursor shown)" : ""));
            const std::string choice = nextSteps.empty() ? "?" : nextSteps.front();
            if (!nextSteps.empty()) nextSteps.erase(nextSteps.begin());
            return seen("next " + choice, choice);
        }
        ADD_FAILURE() << "a screen the scenario does not know:\n" << dumpScreen(s);
        return false;
    }

    ScriptedPlatform platform;
    Console console{platform};
    testing::ExerciseRobot robot;
    // Also read while the program runs, to find the moment just after the control test.
    std::vector<std::string> trace;
    std::vector<std::string> nextStepRows;
    std::vector<std::string> results;
    // Typed in small letters; the screens show the name in capitals.
    std::string pupil = "lea";
    std::string usedBefore = "non";
    std::string schoolClass = "CE1";
    std::string control = "7";
    // Used up from the front: evaluation and training for the first pupil, evaluation for the
    // second. nextSteps works the same way: same pupil again, new pupil, end.
    std::vector<std::string> activities = {"1", "2", "1"};
    std::vector<std::string> nextSteps = {"1", "2", "3"};
};

TEST_F(WholeProgramTest, TitleToFinThroughTwoPupils) {
    robot.continueAnswers = {"oui", "NON"};
    // The second pupil's evaluation answers wrong throughout.
    platform.onIdle([this](ScriptedPlatform& p, const TextScreen& s) {
        // Only the start is compared, as the pupil's name follows it. The rows are copied before
        // robot.act can send the key that leaves this screen.
        if (startsWith(rowTrimmed(s, 1), "NOM:")) {
            std::string rows;
            for (int row = 1; row <= 9; row += 2) rows += rowTrimmed(s, row) + "|";
            results.push_back(rows);
            // The first pupil's name is already entered, so the new answers touch only the
            // questions asked after "next 2". There "oui" leads to the control test, where "non"
            // led to the class.
            if (results.size() == 1) {
                // The same pupil's training next, then a second pupil.
                pupil = "tom";
                usedBefore = "oui";
            }
        }
        // The size test keeps back() off an empty trace. "control test" is the last entry only
        // until the activity menu is answered, so the switch falls just before the second pupil's
        // evaluation. The first pupil never meets that screen.
        if (trace.size() >= 2 && trace.back() == "control test")
            robot.answers = testing::ExerciseRobot::Answers::Wrong;
        robot.act(p, s);
    });

    runProgram(console);

    // Title, splash and teacher come once: the second pupil starts at the introduction, and the
    // limit chosen at the beginning is not asked again.
    const std::vector<std::string> expectedTrace = {
        "title", "splash",      "teacher",      "intro",      "name",   "used before",
        "class", "activity 1",  "next 1",       "activity 2", "next 2", "intro",
        "name",  "used before", "control test", "activity 1", "next 3",
    };
    EXPECT_EQ(trace, expectedTrace);
    const std::string set(10, 'T');
    // T stands for a trial, R for the results and C for the question whether to go on: twenty
    // trials, two sets of ten, then twenty more.
    EXPECT_EQ(robot.trace,
              std::string(20, 'T') + "R" + set + "C" + set + "C" + std::string(20, 'T') + "R");
    // LEA's twenty right answers end at 30, so her trials began at 10 although the old level shown
    // is 0. TOM starts at the 7 given for the control test and loses twenty: 7 - 20 = -13.
    const std::vector<std::string> expectedResults = {
        "NOM:LEA|ANCIEN  NIVEAU =  0|NOUVEAU NIVEAU =  30|NOTE TES RESULTATS PUIS|"
        "APPUIE SUR  ENTREE|",
        "NOM:TOM|ANCIEN  NIVEAU =  7|NOUVEAU NIVEAU = -13|NOTE TES RESULTATS PUIS|"
        "APPUIE SUR  ENTREE|",
    };
    EXPECT_EQ(results, expectedResults);
    const std::vector<std::string> expectedNextSteps = {
        "1  LEA, C 'EST ENCORE A TOI",
        "1  LEA, C 'EST ENCORE A TOI (cursor shown)",
        "1  TOM, C 'EST ENCORE A TOI",
    };
    EXPECT_EQ(nextStepRows, expectedNextSteps);
    // The first set's lists with the cursor hidden, the first list after
    // "oui" with it shown.
    std::vector<bool> cursorAtLists(60, false);
    // Lists count from 0 over the whole run: 20 of the evaluation and 10 of the first set come
    // before this one.
    cursorAtLists[30] = true;
    EXPECT_EQ(robot.cursorShownAtList, cursorAtLists);

    const TextScreen& screen = console.screen;
    EXPECT_EQ(screen.width(), 80);
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowBlank(screen, row)) << dumpScreen(screen);
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // A key left over would mean that the script typed more than the program read, which the
    // traces alone would not show.
    EXPECT_EQ(platform.keysNotDelivered(), 0u);
}

}  // namespace
}  // namespace orbeline
