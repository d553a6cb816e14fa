// A pupil on the class list and one not, in the same session on the
// scripted platform: each lets every list run out. The listed pupil's lists
// stay a third longer, in the evaluation and in training, and their cue and
// words are marked to be drawn spaced; every screen both see is the one they
// would see without a class list, cell for cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "flow/program.hpp"
#include "notebook/class_list.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"

namespace orbeline {
namespace {

using testing::rowTrimmed;
using testing::ScriptedPlatform;

// Every cell's code and attribute, the cursor and the width.
std::string frameOf(const TextScreen& s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string frame = testing::dumpScreen(s);
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= s.width(); ++column) {
            const unsigned attribute = s.cell(row, column).attribute;
            frame += kHex[attribute >> 4];
            frame += kHex[attribute & 15];
        }
        frame += '\n';
    }
    return frame;
}

// Of a frame: whether it shows a cue, its cells drawn spaced, the letters
// that are not, and the numbers' digits and full stops that are.
struct Spacing {
    bool cue = false;
    int spaced = 0;
    int plainLetters = 0;
    int spacedNumbers = 0;
};
Spacing spacingOf(const TextScreen& s) {
    Spacing spacing{testing::cueRow(s) != 0, 0, 0, 0};
    for (int row = 1; row <= TextScreen::kRows; ++row)
        for (int column = 1; column <= s.width(); ++column) {
            const Cell& cell = s.cell(row, column);
            const bool number = cell.code == '.' || (cell.code >= '0' && cell.code <= '9');
            spacing.spaced += cell.spaced;
            spacing.plainLetters += !cell.spaced && !number && cell.code != ' ';
            spacing.spacedNumbers += cell.spaced && number;
        }
    return spacing;
}

// Keeps every frame shown, and the polls each list stayed on the screen:
// from the frame that first shows it to the answer screen's.
class WatchingPlatform : public ScriptedPlatform {
public:
    // While the intro and the fields wait, this many polls in a row count
    // as waiting for a key; a list is left to run out.
    static constexpr std::uint64_t kIdle = 1000;
    WatchingPlatform() { setIdlePollLimit(kIdle); }

    void present(const TextScreen& s) override {
        const std::uint64_t revision = s.revision();
        ScriptedPlatform::present(s);
        if (revision != lastRevision_) {
            frames.push_back(frameOf(s));
            spacing.push_back(spacingOf(s));
        }
        lastRevision_ = revision;
        if (testing::cueRow(s) != 0 && !listSince_) {
            listSince_ = polls();
            cue = testing::findCueNumber(s);
            setIdlePollLimit(UINT64_MAX / 2);
        } else if (listSince_ && testing::startsWith(rowTrimmed(s, 1), "TON NUMERO :")) {
            listPolls.push_back(polls() - *listSince_);
            listSince_.reset();
            setIdlePollLimit(kIdle);
        }
    }

    std::vector<std::string> frames;
    std::vector<Spacing> spacing;
    std::vector<std::uint64_t> listPolls;
    std::optional<int> cue;

private:
    std::optional<std::uint64_t> listSince_;
    std::uint64_t lastRevision_ = 0;
};

// Two pupils, LEA (new, CP) then TOM (back, level 5): each an evaluation
// answered right throughout (levels 5 to 24), then a training set at 25.
struct Session {
    WatchingPlatform platform;
    Console console{platform};
    std::vector<std::string> trace;

    void run(const MeasuresLookup* classList) {
        // After each activity: the same pupil, the next one, the same, the end.
        std::vector<std::string> steps = {"1", "2", "1", "3"};
        std::vector<std::string> activities = {"1", "2", "1", "2"};
        std::string pupil = "lea";
        platform.onIdle([&](ScriptedPlatform& p, const TextScreen& s) {
            const auto step = [&](const std::string& name, const std::string& keys) {
                trace.push_back(name);
                p.type(keys);
            };
            const auto next = [](std::vector<std::string>& from) {
                // Past the script: the end, so that a wrong turn stops the run.
                const std::string first = from.empty() ? "3" : from.front();
                if (!from.empty()) from.erase(from.begin());
                return first;
            };
            if (s.width() == 80 &&
                rowTrimmed(s, 24).find("Pressez une touche") != std::string::npos)
                return step("title", "t");
            if (rowTrimmed(s, 10) == "          ║  LIRE PLUS VITE  ║") return step("splash", " ");
            if (rowTrimmed(s, 6) == "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES")
                return step("teacher", "1");
            if (rowTrimmed(s, 2) == "  Ce logiciel va te permettre") return step("intro", "\r");
            if (rowTrimmed(s, 2) == "TON NOM:") return step("name", pupil + "\r");
            if (rowTrimmed(s, 7) == "OUI/NON:")
                return step("used before", pupil == "lea" ? "NON\r" : "OUI\r");
            if (rowTrimmed(s, 14) == "DANS QUELLE CLASSE ES-TU") return step("class", "CP\r");
            if (rowTrimmed(s, 10) == "QUEL EST TON NIVEAU") return step("control", "5\r");
            if (rowTrimmed(s, 3) == "TU VEUX:") return step("activity", next(activities));
            if (testing::startsWith(rowTrimmed(s, 1), "TON NUMERO :"))
                return step("answer", std::to_string(platform.cue.value_or(0)) + "\r");
            if (testing::startsWith(rowTrimmed(s, 1), "NOM:")) return step("results", "\r");
            if (rowTrimmed(s, 5) == " ON CONTINUE L'ENTRAINEMENT") return step("continue", "NON\r");
            if (rowTrimmed(s, 9) == "3  FIN") {
                const std::string choice = next(steps);
                if (choice == "2") pupil = "tom";
                return step("next " + choice, choice);
            }
            ADD_FAILURE() << "a screen the session does not know:\n" << testing::dumpScreen(s);
        });
        runProgram(console, NotebookLink{{}, nullptr, classList, {}});
    }
};

// The evaluation's budgets from level 5 to 24, whole polls, and a third
// longer; then the training's at level 25.
const std::vector<std::uint64_t> kEvaluation = {59049, 53144, 47829, 43046, 38742, 34867, 31381,
                                                28242, 25418, 22876, 20589, 18530, 16677, 15009,
                                                13508, 12157, 10941, 9847,  8862,  7976};
const std::vector<std::uint64_t> kEvaluationThirdLonger = {
    78732, 70858, 63772, 57395, 51656, 46490, 41841, 37657, 33891, 30502,
    27452, 24706, 22236, 20012, 18011, 16210, 14589, 13130, 11817, 10635};
constexpr std::uint64_t kTraining = 4738, kTrainingThirdLonger = 6317;

std::vector<std::uint64_t> pupilsLists(const std::vector<std::uint64_t>& evaluation,
                                       std::uint64_t training) {
    std::vector<std::uint64_t> lists = evaluation;
    lists.insert(lists.end(), 10, training);
    return lists;
}

TEST(LearningPlanSession, TheListedPupilsListsStayAThirdLongerAndNoScreenShowsIt) {
    const notebook::ClassList classList = notebook::readClassList(
        "\xEF\xBB\xBF"
        "eleve;temps_majore;lettres_espacees\nLéa;oui;oui\nZoé;1/2;oui\n");
    ASSERT_TRUE(classList.unreadable.empty());

    Session listed;
    listed.run(&classList);
    Session without;
    without.run(nullptr);

    std::vector<std::uint64_t> expected = pupilsLists(kEvaluationThirdLonger, kTrainingThirdLonger);
    const std::vector<std::uint64_t> tom = pupilsLists(kEvaluation, kTraining);
    expected.insert(expected.end(), tom.begin(), tom.end());
    EXPECT_EQ(listed.platform.listPolls, expected);
    std::vector<std::uint64_t> everyone = pupilsLists(kEvaluation, kTraining);
    everyone.insert(everyone.end(), tom.begin(), tom.end());
    EXPECT_EQ(without.platform.listPolls, everyone);

    // The same steps, the same draws, the same screens: only time differs.
    EXPECT_EQ(listed.trace, without.trace);
    ASSERT_EQ(listed.platform.frames.size(), without.platform.frames.size());
    for (std::size_t i = 0; i < listed.platform.frames.size(); ++i)
        if (listed.platform.frames[i] != without.platform.frames[i]) {
            ADD_FAILURE() << "frame " << i << " differs:\n"
                          << listed.platform.frames[i] << "\nwithout the list:\n"
                          << without.platform.frames[i];
            break;
        }
    // Both results screens as for everyone: levels move by one per answer.
    int results = 0;
    for (const std::string& frame : listed.platform.frames)
        if (frame.find(" 1|NOM:LEA") != std::string::npos ||
            frame.find(" 1|NOM:TOM") != std::string::npos) {
            EXPECT_NE(frame.find(" 5|NOUVEAU NIVEAU =  25 "), std::string::npos) << frame;
            ++results;
        }
    EXPECT_EQ(results, 2);

    // Lettres espacées: in LEA's thirty lists the cue and every word are
    // marked spaced, the numbers not; nowhere else, for no one else.
    int listsSpaced = 0, lists = 0;
    for (std::size_t i = 0; i < listed.platform.spacing.size(); ++i) {
        const Spacing& f = listed.platform.spacing[i];
        lists += f.cue;
        if (f.cue && lists <= 30) {
            EXPECT_GT(f.spaced, 0) << "LEA's list " << lists;
            EXPECT_EQ(f.plainLetters, 0) << "LEA's list " << lists << listed.platform.frames[i];
            EXPECT_EQ(f.spacedNumbers, 0) << "LEA's list " << lists << listed.platform.frames[i];
            ++listsSpaced;
        } else {
            EXPECT_EQ(f.spaced, 0) << "frame " << i << ":\n" << listed.platform.frames[i];
        }
    }
    EXPECT_EQ(lists, 60);
    EXPECT_EQ(listsSpaced, 30);
    for (const Spacing& f : without.platform.spacing) EXPECT_EQ(f.spaced, 0);
}

}  // namespace
}  // namespace orbeline
