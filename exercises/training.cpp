#include "exercises/training.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "exercises/trial_sink.hpp"

namespace orbeline {

namespace {
constexpr int kRaggedColumns = 25;
constexpr int kBlankBeforeItem = 9;
}  // namespace

Layout drawLayoutChoice(Console& console) {
    return static_cast<Layout>(static_cast<int>(1 + floor(4 * console.nextRandom())));
}

void showLayout(Console& console, const SearchList& list, Layout layout) {
    TextScreen& screen = console.screen;
    for (int k = 1; k <= list.size(); ++k) {
        int row = k + 3;
        int column = 1;
        bool leadingBlank = false;
        switch (layout) {
            case Layout::ColumnLayout:
                column = 15;
                leadingBlank = k <= kBlankBeforeItem;
                break;
            case Layout::DiagonalLayout:
                row = k + 2;
                column = k + 3;
                break;
            case Layout::MirrorDiagonalLayout:
                column = 25 - k;
                break;
            case Layout::RaggedLayout:
                column = static_cast<int>(1 + floor(kRaggedColumns * console.nextRandom()));
                break;
        }
        screen.moveCursor(row, column);
        printListItem(screen, k, list.slot(k), leadingBlank);
    }
}

ActivityProfile trainingProfile(int& setTrialCount, Layout* drawnLayout) {
    ActivityProfile profile;
    profile.listSize = kTrainingListSize;
    profile.budgetBase = kTrainingBudgetBase;
    profile.budgetBeforeList = false;
    profile.answerStyle = AnswerStyle::Training;
    profile.movesLevel = false;
    profile.verdictHidesCursor = true;
    profile.showList = [&setTrialCount, drawnLayout](Console& console, const SearchList& list) {
        const Layout layoutChoice = drawLayoutChoice(console);
        if (drawnLayout != nullptr) *drawnLayout = layoutChoice;
        ++setTrialCount;
        showLayout(console, list, layoutChoice);
    };
    return profile;
}

bool showContinueScreen(Console& console) {
    TextScreen& screen = console.screen;
    for (;;) {
        screen.clearScreen();
        screen.moveCursor(5, 2);
        screen.printText("ON CONTINUE L'ENTRAINEMENT"_cp);
        screen.endLine();
        screen.endLine();
        screen.moveCursor(9, 7);
        screen.setCursorVisible(1);
        screen.printText("   OUI"_cp);
        screen.endLine();
        screen.endLine();
        screen.moveCursor(11, 7);
        screen.printText("   NON"_cp);
        screen.endLine();
        screen.moveCursor(15, 16);
        const std::string answer = console.keyboard.readLine();
        screen.clearScreen();
        if (answer == "OUI"_cp || answer == "oui"_cp) return true;
        if (answer == "NON"_cp || answer == "non"_cp) return false;
    }
}

void runTrainingSets(Console& console, const WordSource& words, float& level,
                     const TrialReporter& report, const Measures& measures) {
    int setTrialCount = 0;
    Layout layout = Layout::ColumnLayout;
    ActivityProfile profile = trainingProfile(setTrialCount, &layout);
    profile.measures = measures;
    SearchList list(profile.listSize);
    do {
        setTrialCount = 0;
        while (setTrialCount != kTrainingSetTrials) {
            TrialFacts facts;
            runSearchTrial(console, profile, words, list, level, &facts);
            if (!report) continue;
            facts.activity = TrialActivity::Training;
            facts.trialNumber = setTrialCount;
            facts.layout = static_cast<int>(layout);
            report(facts);
        }
    } while (showContinueScreen(console));
}

}  // namespace orbeline
