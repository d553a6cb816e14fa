#include "exercises/level_evaluation.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "exercises/trial_sink.hpp"

namespace orbeline {

namespace {
constexpr int kLeftColumnItems = 20;
constexpr int kBlankBeforeItem = 9;  // items 1-9 line their full stops up
}  // namespace

void showTwoColumnList(Console& console, const SearchList& list) {
    TextScreen& screen = console.screen;
    screen.moveCursor(4, 1);
    for (int k = 1; k <= list.size(); ++k) {
        // The left column runs on through its own line ends.
        if (k > kLeftColumnItems) screen.moveCursor(k - 17, 20);
        printListItem(screen, k, list.slot(k), k <= kBlankBeforeItem);
    }
}

ActivityProfile evaluationProfile() {
    ActivityProfile profile;
    profile.listSize = kEvaluationListSize;
    profile.budgetBase = kEvaluationBudgetBase;
    profile.budgetBeforeList = true;
    profile.answerStyle = AnswerStyle::Evaluation;
    profile.movesLevel = true;
    profile.verdictHidesCursor = false;
    profile.showList = showTwoColumnList;
    return profile;
}

void runEvaluationTrials(Console& console, const WordSource& words, float& level,
                         const TrialReporter& report, const Measures& measures) {
    ActivityProfile profile = evaluationProfile();
    profile.measures = measures;
    SearchList list(profile.listSize);
    for (int trialCount = 0; trialCount < kEvaluationTrials; ++trialCount) {
        TrialFacts facts;
        runSearchTrial(console, profile, words, list, level, &facts);
        if (!report) continue;
        facts.activity = TrialActivity::Evaluation;
        facts.trialNumber = trialCount + 1;
        report(facts);
    }
}

void showResultsScreen(Console& console, const std::string& studentName, float previousLevel,
                       float level, const std::function<void()>& showing) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    screen.printText("NOM:"_cp);
    screen.printText(studentName);
    screen.endLine();
    screen.endLine();
    screen.printText("ANCIEN  NIVEAU = "_cp);
    screen.printNumber(previousLevel);
    screen.endLine();
    screen.endLine();
    screen.printText("NOUVEAU NIVEAU = "_cp);
    screen.printNumber(level);
    screen.endLine();
    screen.endLine();
    screen.printText("NOTE TES RESULTATS PUIS"_cp);
    screen.endLine();
    screen.endLine();
    screen.printText("APPUIE SUR  ENTREE "_cp);
    screen.endLine();
    // This screen is the evaluation's only record: a key typed during the
    // last verdict's pause must not dismiss it unseen. The result is kept
    // before the screen shows it, so that a run ended the moment it shows
    // (a closed window, a kill) still has it; then it is shown, and what was
    // typed before is dropped, so only a key pressed while it is on the
    // screen counts.
    if (showing) showing();
    console.platform().present(console.screen);
    console.keyboard.discardTypedAhead();
    console.keyboard.waitKey();
}

}  // namespace orbeline
