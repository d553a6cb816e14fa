// The class notebook's rows: one per trial and one per end of an evaluation,
// built from what the trial knew (polls, slots, the typed text, levels).
// Pure: the date is stamped by whoever stores the row.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace orbeline {
struct Measures;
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
    // Added after the others, so files written before it still read.
    kUtcOffset,
    // Columns added later still: a file whose header lacks them gets them
    // as cells after its own (see csv.hpp).
    kMeasures,
    // Whether the control test's level was the one the notebook gave back
    // ("confirme") or typed ("tape"); empty when none was given back.
    kLevelGiven,
    kColumnCount
};

// The column names, in their order.
inline constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "date",           "seance",       "eleve",        "classe_max",   "activite", "essai",
    "disposition",    "mots",         "rang",         "reponse",      "juste",    "temps_liste_s",
    "temps_trouve_s", "niveau_avant", "niveau_apres", "decalage_utc", "mesures",  "niveau_repris"};

inline constexpr std::string_view kEvaluationActivity = "evaluation";
inline constexpr std::string_view kTrainingActivity = "entrainement";
inline constexpr std::string_view kEndActivity = "bilan";

// Every cell as UTF-8 text, exactly as written to the file, but the date:
// ISO 8601 here ("2026-12-24T09:15:02", local time, its offset from UTC in
// its own cell), with a blank for the "T" in the file, the form spreadsheets
// recognise as a date and time.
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
// A count of hundredths as "29,52": the one form of a time in the notebook.
std::string hundredthsText(long long hundredths);
// A level as the results screen prints it, without the blanks around it.
std::string levelText(float level);

// The local date and time of a row: "2026-12-24T09:15:02".
std::string dateText(const std::tm& local);
// A row's date as the file holds it: "2026-12-24 09:15:02"; any other text
// as it is.
std::string fileDate(const std::string& date);
// The offset from UTC, east positive: "+01:00", "-03:30".
std::string utcOffsetText(long secondsEast);
// Stamps the date and its offset from UTC on a row.
void stampDate(Row& row, const std::tm& local, long secondsEast);
// When the row was written, in seconds since 1970 in universal time (local
// time when the row has no offset); -1 when its date is not one of ours.
// Rows compare by it across a change of clocks in autumn.
long long rowSeconds(const Row& row);

// The measures of a learning plan that applied, for the mesures cell:
// "temps majoré 1/3", "lettres espacées", joined by " + "; empty for none.
// The letters count only where the front-end drew them apart
// (`spacedLettersDrawn`): a terminal cannot.
inline constexpr std::string_view kSpacedLettersName = "lettres espacées";
inline constexpr std::string_view kMeasureSeparator = " + ";
std::string measuresText(const Measures& measures, bool spacedLettersDrawn);

// One trial's row; the date is left empty.
Row trialRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
             const TrialFacts& facts, int pollsPerSecond, bool spacedLettersDrawn);
// The row that ends an evaluation: the results screen's two levels.
Row evaluationEndRow(std::string_view session, const PupilRecord& pupil, float bankLimit,
                     bool spacedLettersDrawn);

}  // namespace orbeline::notebook
