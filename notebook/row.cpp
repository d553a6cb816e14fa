#include "notebook/row.hpp"

#include <algorithm>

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

namespace {
// `value` as `width` digits at the end of `out` (the notebook reads many).
void appendDigits(std::string& out, long value, int width) {
    char digits[12];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits, static_cast<std::size_t>(width));
}
}  // namespace

std::string dateText(const std::tm& local) {
    // The year as four digits: rows stamped by a clock set before year 1000
    // or after 9999 are not ours to mend.
    const long year = std::min(9999, std::max(0, local.tm_year + 1900));
    std::string text;
    text.reserve(19);
    appendDigits(text, year, 4);
    text += '-';
    appendDigits(text, local.tm_mon + 1, 2);
    text += '-';
    appendDigits(text, local.tm_mday, 2);
    text += 'T';
    appendDigits(text, local.tm_hour, 2);
    text += ':';
    appendDigits(text, local.tm_min, 2);
    text += ':';
    appendDigits(text, local.tm_sec, 2);
    return text;
}

namespace {
// "2026-12-24T09:15:02": digits and separators where a row's date has them.
bool isRowDate(const std::string& d) {
    if (d.size() != 19) return false;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? d[i] < '0' || d[i] > '9' : d[i] != want) return false;
    }
    return true;
}
}  // namespace

std::string fileDate(const std::string& date) {
    if (!isRowDate(date)) return date;
    std::string text = date;
    text[10] = ' ';
    return text;
}

std::string utcOffsetText(long secondsEast) {
    const long minutes = (secondsEast < 0 ? -secondsEast : secondsEast) / 60 % (100 * 60);
    std::string text(1, secondsEast < 0 ? '-' : '+');
    appendDigits(text, minutes / 60, 2);
    text += ':';
    appendDigits(text, minutes % 60, 2);
    return text;
}

long long rowSeconds(const Row& row) {
    const std::string& d = row[kDate];
    if (!isRowDate(d)) return -1;
    const auto at = [&](std::size_t i, std::size_t n) {
        long long v = 0;
        for (std::size_t k = i; k < i + n; ++k) v = v * 10 + (d[k] - '0');
        return v;
    };
    const long long y0 = at(0, 4), m = at(5, 2), day = at(8, 2);
    // Days from the civil date (proleptic Gregorian).
    const long long y = m <= 2 ? y0 - 1 : y0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468;
    long long seconds = days * 86400 + at(11, 2) * 3600 + at(14, 2) * 60 + at(17, 2);
    const std::string& o = row[kUtcOffset];
    const auto digit = [&](std::size_t i) { return o[i] >= '0' && o[i] <= '9'; };
    if (o.size() == 6 && (o[0] == '+' || o[0] == '-') && o[3] == ':' && digit(1) && digit(2) &&
        digit(4) && digit(5)) {
        const long long east =
            ((o[1] - '0') * 10 + (o[2] - '0')) * 3600 + ((o[4] - '0') * 10 + (o[5] - '0')) * 60;
        seconds -= o[0] == '-' ? -east : east;
    }
    return seconds;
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

std::string measuresText(const Measures& measures, bool spacedLettersDrawn) {
    std::string text;
    switch (measures.extraTime) {
        case ExtraTime::None:
            break;
        case ExtraTime::Quarter:
            text = "temps majoré 1/4";
            break;
        case ExtraTime::Third:
            text = "temps majoré 1/3";
            break;
        case ExtraTime::Half:
            text = "temps majoré 1/2";
            break;
    }
    if (measures.spacedLetters && spacedLettersDrawn) {
        if (!text.empty()) text += kMeasureSeparator;
        text += kSpacedLettersName;
    }
    return text;
}

namespace {
Row pupilRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             std::string_view activity, bool spacedLettersDrawn) {
    Row row;
    row[kMeasures] = measuresText(pupil.measures, spacedLettersDrawn);
    row[kSession] = std::string(session);
    row[kPupil] = cp437::toUtf8(pupil.studentName);
    row[kClassMax] = std::string(classOfLimit(bankLimit));
    row[kActivity] = std::string(activity);
    if (pupil.levelGiven == LevelGiven::Confirmed) row[kLevelGiven] = "confirme";
    if (pupil.levelGiven == LevelGiven::Typed) row[kLevelGiven] = "tape";
    return row;
}
}  // namespace

Row trialRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             const TrialFacts& facts, int pollsPerSecond, bool spacedLettersDrawn) {
    const bool evaluation = facts.activity == TrialActivity::Evaluation;
    Row row = pupilRow(session, pupil, bankLimit,
                       evaluation ? kEvaluationActivity : kTrainingActivity, spacedLettersDrawn);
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

Row evaluationEndRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
                     bool spacedLettersDrawn) {
    Row row = pupilRow(session, pupil, bankLimit, kEndActivity, spacedLettersDrawn);
    row[kLevelBefore] = levelText(pupil.previousLevel);
    row[kLevelAfter] = levelText(pupil.level);
    return row;
}

}  // namespace orbeline::notebook
