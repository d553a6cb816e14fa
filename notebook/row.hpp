// The class notebook's rows: one per trial and one per end of an evaluation,
// built from what the trial knew (polls, slots, the typed text, levels).
// Pure: the date is stamped by whoever stores the row.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orbeline {
struct PupilRecord;
struct TrialFacts;
}  // namespace orbeline

namespace orbeline::notebook {

enum Column : std::size_t {
    kDate,
    kSession,
    kPupil,
    kClassMax,
    kActivity,
    kTrial,
    kLayout,
    kWords,
    kSlot,
    kAnswer,
    kRight,
    kListSeconds,
    kFoundSeconds,
    kLevelBefore,
    kLevelAfter,
    kColumnCount
};

// The column names, in their order.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "date",  "seance",        "eleve",          "classe_max",   "activite",
    "essai", "disposition",   "mots",           "rang",         "reponse",
    "juste", "temps_liste_s", "temps_trouve_s", "niveau_avant", "niveau_apres"};

inline constexpr std::string_view kEvaluationActivity = "evaluation";
inline constexpr std::string_view kTrainingActivity = "entrainement";
inline constexpr std::string_view kEndActivity = "bilan";

// Every cell as UTF-8 text, exactly as written to the file.
struct Row {
    std::array<std::string, kColumnCount> cells;
    std::string& operator[](Column c) { return cells[c]; }
    const std::string& operator[](Column c) const { return cells[c]; }
    bool operator==(const Row&) const = default;
};

// "CP" ... "CM2" for the teacher's cap on the word bank; empty for another value.
std::string_view classOfLimit(float bankLimit);
// "deux colonnes" for the evaluation (0), else the training layout's name.
std::string_view layoutName(int layout);
// polls / pollsPerSecond with a decimal comma and two decimals, rounded half up.
std::string secondsText(long polls, int pollsPerSecond);
// A level as the results screen prints it, without the blanks around it.
std::string levelText(float level);

// One trial's row; the date is left empty.
Row trialRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             const TrialFacts& facts, int pollsPerSecond);
// The row that ends an evaluation: the results screen's two levels.
Row evaluationEndRow(std::string_view session, const PupilRecord& pupil, float bankLimit);

}  // namespace orbeline::notebook
