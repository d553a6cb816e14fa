// The row the native program writes for a trial, for the page's export to
// be compared with: `notebook_row NAME BANKLIMIT evaluation|training TRIAL
// LAYOUT WORDS BUDGETLEVEL CUE TYPED LEVELBEFORE LEVELAFTER`, with the date,
// the session and the found time left empty (the machine's own).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "exercises/run_state.hpp"
#include "exercises/search_trial.hpp"
#include "exercises/trial_sink.hpp"
#include "notebook/csv.hpp"
#include "platform/pacing.hpp"

int main(int argc, char** argv) {
    using namespace orbeline;
    if (argc != 12) {
        std::fprintf(stderr,
                     "usage: notebook_row NAME BANKLIMIT ACTIVITY TRIAL LAYOUT WORDS LEVEL CUE "
                     "TYPED BEFORE AFTER\n");
        return 2;
    }
    const PupilRecord pupil{argv[1], 0, 0};
    TrialFacts facts;
    const bool evaluation = std::string(argv[3]) == "evaluation";
    facts.activity = evaluation ? TrialActivity::Evaluation : TrialActivity::Training;
    facts.trialNumber = std::atoi(argv[4]);
    facts.layout = std::atoi(argv[5]);
    facts.listSize = std::atoi(argv[6]);
    facts.budgetPolls = static_cast<long>(
        computePollBudget(evaluation ? 5000 : 3300, static_cast<float>(std::atof(argv[7]))));
    facts.targetIndex = std::atoi(argv[8]);
    facts.answerText = argv[9];
    facts.right = facts.targetIndex == std::atoi(argv[9]);
    facts.levelBefore = static_cast<float>(std::atof(argv[10]));
    facts.levelAfter = static_cast<float>(std::atof(argv[11]));
    const notebook::Row row = notebook::trialRow("", pupil, static_cast<float>(std::atof(argv[2])),
                                                 facts, pacing::kPollsPerSecond, true);
    std::fputs(notebook::csvLine(row).c_str(), stdout);
    return 0;
}
