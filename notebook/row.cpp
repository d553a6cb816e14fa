#include "notebook/row.hpp"

#include "console/cp437.hpp"
#include "console/text_screen.hpp"
#include "exercises/run_state.hpp"
#include "exercises/trial_sink.hpp"

namespace orbeline::notebook {

std::string_view classOfLimit(float bankLimit) {
    if (bankLimit == 75) return "CP";
    if (bankLimit == 324) return "CE1";
    if (bankLimit == 690) return "CE2";
    if (bankLimit == 1290) return "CM1";
    if (bankLimit == 1450) return "CM2";
    return "";
}

std::string_view layoutName(int layout) {
    switch (layout) {
        case 0:
            return "deux colonnes";
        case 1:
            return "colonne";
        case 2:
            return "diagonale vers la droite";
        case 3:
            return "diagonale vers la gauche";
        case 4:
            return "escalier";
        default:
            return "";
    }
}

std::string secondsText(long polls, int pollsPerSecond) {
    // Hundredths, rounded half up, in whole numbers so no machine differs.
    const long long hundredths =
        (static_cast<long long>(polls) * 200 + pollsPerSecond) / (2LL * pollsPerSecond);
    const int rest = static_cast<int>(hundredths % 100);
    const char cents[] = {static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10),
                          '\0'};
    return std::to_string(hundredths / 100) + "," + cents;
}

std::string levelText(float level) {
    std::string text = formatNumber(level);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

namespace {
Row pupilRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             std::string_view activity) {
    Row row;
    row[kSession] = std::string(session);
    row[kPupil] = cp437::toUtf8(pupil.studentName);
    row[kClassMax] = std::string(classOfLimit(bankLimit));
    row[kActivity] = std::string(activity);
    return row;
}
}  // namespace

Row trialRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             const TrialFacts& facts, int pollsPerSecond) {
    const bool evaluation = facts.activity == TrialActivity::Evaluation;
    Row row =
        pupilRow(session, pupil, bankLimit, evaluation ? kEvaluationActivity : kTrainingActivity);
    row[kTrial] = std::to_string(facts.trialNumber);
    row[kLayout] = std::string(layoutName(evaluation ? 0 : facts.layout));
    row[kWords] = std::to_string(facts.listSize);
    row[kSlot] = std::to_string(facts.targetIndex);
    row[kAnswer] = cp437::toUtf8(facts.answerText);
    row[kRight] = facts.right ? "oui" : "non";
    row[kListSeconds] = secondsText(facts.budgetPolls, pollsPerSecond);
    if (facts.pollsUntilSpace)
        row[kFoundSeconds] = secondsText(*facts.pollsUntilSpace, pollsPerSecond);
    row[kLevelBefore] = levelText(facts.levelBefore);
    row[kLevelAfter] = levelText(facts.levelAfter);
    return row;
}

Row evaluationEndRow(std::string_view session, const PupilRecord& pupil, float bankLimit) {
    Row row = pupilRow(session, pupil, bankLimit, kEndActivity);
    row[kLevelBefore] = levelText(pupil.previousLevel);
    row[kLevelAfter] = levelText(pupil.level);
    return row;
}

}  // namespace orbeline::notebook
