#include "notebook/row.hpp"

#include <cstdio>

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

std::string hundredthsText(long long hundredths) {
    const int rest = static_cast<int>(hundredths % 100);
    const char cents[] = {static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10),
                          '\0'};
    return std::to_string(hundredths / 100) + "," + cents;
}

std::string secondsText(long polls, int pollsPerSecond) {
    // Hundredths, rounded half up, in whole numbers so no machine differs.
    return hundredthsText((static_cast<long long>(polls) * 200 + pollsPerSecond) /
                          (2LL * pollsPerSecond));
}

std::string dateText(const std::tm& local) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

std::string fileDate(const std::string& date) {
    if (date.size() != 19 || date[10] != 'T' || date[4] != '-' || date[13] != ':') return date;
    std::string text = date;
    text[10] = ' ';
    return text;
}

std::string utcOffsetText(long secondsEast) {
    const char sign = secondsEast < 0 ? '-' : '+';
    const long minutes = (secondsEast < 0 ? -secondsEast : secondsEast) / 60;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
    return buffer;
}

void stampDate(Row& row, const std::tm& local, long secondsEast) {
    row[kDate] = dateText(local);
    row[kUtcOffset] = utcOffsetText(secondsEast);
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
