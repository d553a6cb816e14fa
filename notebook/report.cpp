#include "notebook/report.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "exercises/level_evaluation.hpp"
#include "exercises/measures.hpp"
#include "exercises/search_trial.hpp"
#include "exercises/training.hpp"
#include "platform/pacing.hpp"

namespace orbeline::notebook {

std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

std::string escaped(std::string_view text) {
    return htmlEscaped(text);
}

std::string decimal(double value, int decimals) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// One decimal at most, with a point, because the result also serves as an SVG coordinate, where a
// comma would separate two numbers. 5.0 gives "5" and 29.52 gives "29.5".
std::string number(double value) {
    if (value > -0.05 && value < 0.05) return "0";  // never "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    if (text.size() > 2 && text.substr(text.size() - 2) == ".0") text.resize(text.size() - 2);
    return text;
}

// A date cell as "YYYY-MM-DD HH:MM:SS", whichever of the forms the notebook
// has written it in ("2026-12-24T09:15:02+01:00", "2026-12-24 09:15:02"),
// so that text order is time order (local time, as the pupil saw it); a
// missing time counts as midnight. Anything else sorts after every date.
std::string dateKey(const std::string& cell) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        if (cell.size() < from + count) return false;
        for (std::size_t i = from; i < from + count; ++i)
            if (cell[i] < '0' || cell[i] > '9') return false;
        return true;
    };
    if (!digits(0, 4) || cell[4] != '-' || !digits(5, 2) || cell[7] != '-' || !digits(8, 2))
        return "~" + cell;
    std::string key = cell.substr(0, 10) + " 00:00:00";
    if (cell.size() >= 16 && (cell[10] == 'T' || cell[10] == ' ') && digits(11, 2) &&
        cell[13] == ':' && digits(14, 2)) {
        key.replace(11, 5, cell, 11, 5);
        if (cell.size() >= 19 && cell[16] == ':' && digits(17, 2)) key.replace(17, 2, cell, 17, 2);
    }
    return key;
}

bool dated(const std::string& key) {
    return !key.empty() && key[0] != '~';
}

// The date key's fields as one number in the same order, YYYYMMDDhhmmss;
// false for a cell that is no date.
bool stampOf(const std::string& cell, long long& stamp) {
    // As dateKey reads it, without making the text: this runs for every row.
    const auto digits = [&](std::size_t from, std::size_t count) {
        if (cell.size() < from + count) return false;
        for (std::size_t i = from; i < from + count; ++i)
            if (cell[i] < '0' || cell[i] > '9') return false;
        return true;
    };
    if (!digits(0, 4) || cell[4] != '-' || !digits(5, 2) || cell[7] != '-' || !digits(8, 2))
        return false;
    const auto field = [&](std::size_t from, std::size_t count) {
        long long n = 0;
        for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (cell[i] - '0');
        return n;
    };
    long long hh = 0, mm = 0, ss = 0;
    if (cell.size() >= 16 && (cell[10] == 'T' || cell[10] == ' ') && digits(11, 2) &&
        cell[13] == ':' && digits(14, 2)) {
        hh = field(11, 2);
        mm = field(14, 2);
        if (cell.size() >= 19 && cell[16] == ':' && digits(17, 2)) ss = field(17, 2);
    }
    stamp =
        ((((field(0, 4) * 100 + field(5, 2)) * 100 + field(8, 2)) * 100 + hh) * 100 + mm) * 100 +
        ss;
    return true;
}

// Seconds since 1970 of a date key, read as it is written (local time).
long long secondsOf(const std::string& key) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    if (!dated(key) ||
        std::sscanf(key.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &m, &d, &hh, &mm, &ss) != 6)
        return 0;
    // Days from the civil date (proleptic Gregorian).
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss;
}

// "24/12/2026" from a date key, or the cell as it was.
std::string dayOf(const std::string& key) {
    if (!dated(key)) return key.substr(1);
    return key.substr(8, 2) + "/" + key.substr(5, 2) + "/" + key.substr(0, 4);
}

// The extra time a mesures cell names ("temps majoré 1/3 + ...").
ExtraTime extraTimeOf(const std::string& measures) {
    if (measures.find("temps majoré 1/4") != std::string::npos) return ExtraTime::Quarter;
    if (measures.find("temps majoré 1/3") != std::string::npos) return ExtraTime::Third;
    if (measures.find("temps majoré 1/2") != std::string::npos) return ExtraTime::Half;
    return ExtraTime::None;
}

// The evaluation list's time at a level, in seconds, as the notebook writes
// it: the longer one of a pupil whose plan gave more time.
std::string listSecondsAt(double level, const std::string& measures = {}) {
    const float budget = budgetWithExtraTime(
        computePollBudget(kEvaluationBudgetBase, static_cast<float>(level)), extraTimeOf(measures));
    const long polls = std::max(1L, static_cast<long>(budget));
    return secondsText(polls, pacing::kPollsPerSecond);
}

// Each measure of a mesures cell once, added to `names` in the order met.
void addMeasures(std::vector<std::string>& names, const std::string& cell) {
    std::size_t at = 0;
    while (at < cell.size()) {
        std::size_t end = cell.find(kMeasureSeparator, at);
        if (end == std::string::npos) end = cell.size();
        const std::string name = cell.substr(at, end - at);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        at = end + kMeasureSeparator.size();
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

struct Evaluation {
    std::string when;                   // a date key
    const std::string* date = nullptr;  // its last row's, while it is open
    bool startKnown = false;
    double levelBefore = 0;  // before its first trial
    double levelAfter = 0;
    int right = 0;
    int trials = 0;
    std::string measures;  // the learning plan's, as its rows name them
};

struct TrainingSet {
    std::string when;
    const std::string* date = nullptr;  // its last row's, while it is open
    int right = 0;
    int trials = 0;
    std::string measures;
};

struct Pupil {
    std::string name;
    std::set<std::string> sessions;
    std::vector<std::string> classes;  // the caps met, in their order
    std::string first, last;           // date keys of the first and last row
    const std::string* firstDate = nullptr;
    const std::string* lastDate = nullptr;
    const std::string* lastSession = nullptr;
    bool startKnown = false;
    double startLevel = 0;  // before the first trial
    std::string startWhen;
    std::string startMeasures;          // the first trial's
    std::vector<std::string> measures;  // each measure met in the period, once
    std::vector<Evaluation> evaluations;
    std::vector<TrainingSet> sets;
    std::vector<double> foundTimes;
    // Per session: the evaluation's answers so far, the training set open.
    std::map<std::string, Evaluation> openEvaluation;
    std::map<std::string, TrainingSet> openSet;
};

// Takes a copy, as it sorts. The list must not be empty, or the even branch would read before its
// start. {3, 1, 10, 2} sorts to 1, 2, 3, 10 and gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void closeSet(Pupil& pupil, const std::string& session) {
    auto it = pupil.openSet.find(session);
    if (it == pupil.openSet.end()) return;
    if (it->second.trials > 0) {
        pupil.sets.push_back(it->second);
        pupil.sets.back().when = dateKey(*it->second.date);
    }
    pupil.openSet.erase(it);
}

// An evaluation whose every trial is there counts even without its `bilan`
// row: its result was final on the last answer.
void closeFinishedEvaluation(Pupil& pupil, const std::string& session) {
    auto it = pupil.openEvaluation.find(session);
    if (it == pupil.openEvaluation.end()) return;
    if (it->second.trials >= kEvaluationTrials) {
        pupil.evaluations.push_back(it->second);
        pupil.evaluations.back().when = dateKey(*it->second.date);
    }
    pupil.openEvaluation.erase(it);
}

// A row with what orders it: the pupil, the time, the session, then within
// one second of one session the evaluation before the training, the k-th
// run of trial numbers before the (k+1)-th, trial before trial and the
// `bilan` after its trials; the cells decide what is left, so the order is
// the rows' own and never the file's.
struct Ordered {
    const Row* row;
    std::uint32_t pupil, session;  // ranks of their texts
    long long stamp;               // stampOf, or after every date
    int stream;                    // 0 the evaluation and its `bilan`, 1 the training
    long trial;                    // the `bilan` after every trial
    std::size_t run = 0;
};

constexpr long long kUndated = std::numeric_limits<long long>::max();

bool sameSecond(const Ordered& a, const Ordered& b) {
    return a.pupil == b.pupil && a.stamp == b.stamp &&
           (a.stamp != kUndated || (*a.row)[kDate] == (*b.row)[kDate]) && a.session == b.session;
}

// Each row's cell in column c as its rank among the column's texts, so the
// sort compares numbers (a year of a class is 100,000 rows).
std::vector<std::uint32_t> ranksOf(const std::vector<Row>& rows, Column c) {
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> out(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [it, fresh] = ids.emplace(rows[i][c], static_cast<std::uint32_t>(texts.size()));
        if (fresh) texts.push_back(rows[i][c]);
        out[i] = it->second;
    }
    std::vector<std::uint32_t> byText(texts.size());
    for (std::uint32_t id = 0; id < byText.size(); ++id) byText[id] = id;
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
    std::vector<std::uint32_t> rank(texts.size());
    for (std::uint32_t k = 0; k < byText.size(); ++k) rank[byText[k]] = k;
    for (std::uint32_t& id : out) id = rank[id];
    return out;
}

std::vector<Ordered> ordered(const std::vector<Row>& rows) {
    const std::vector<std::uint32_t> pupils = ranksOf(rows, kPupil);
    const std::vector<std::uint32_t> sessions = ranksOf(rows, kSession);
    std::vector<Ordered> out;
    out.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const bool end = row[kActivity] == kEndActivity;
        long trial = end ? std::numeric_limits<long>::max() : 0;
        if (!end) {
            const std::string& cell = row[kTrial];
            const auto [rest, error] =
                std::from_chars(cell.data(), cell.data() + cell.size(), trial);
            if (error != std::errc{} || rest != cell.data() + cell.size()) trial = 0;
        }
        long long stamp = kUndated;
        if (!stampOf(row[kDate], stamp)) stamp = kUndated;
        out.push_back(Ordered{&row, pupils[i], sessions[i], stamp,
                              row[kActivity] == kTrainingActivity, trial});
    }
    const auto byKey = [](const Ordered& a, const Ordered& b) {
        if (a.pupil != b.pupil) return a.pupil < b.pupil;
        if (a.stamp != b.stamp) return a.stamp < b.stamp;
        if (a.stamp == kUndated)
            if (int c = (*a.row)[kDate].compare((*b.row)[kDate]); c != 0) return c < 0;
        if (a.session != b.session) return a.session < b.session;
        if (a.stream != b.stream) return a.stream < b.stream;
        if (a.trial != b.trial) return a.trial < b.trial;
        return a.row->cells < b.row->cells;
    };
    std::sort(out.begin(), out.end(), byKey);
    // Within one second of one session (a notebook written faster than the
    // clock turns), the sets follow one another: number each trial's runs.
    for (std::size_t from = 0; from < out.size();) {
        std::size_t to = from + 1;
        while (to < out.size() && sameSecond(out[from], out[to])) ++to;
        if (to - from > 1) {
            for (std::size_t i = from + 1; i < to; ++i)
                if (out[i].stream == out[i - 1].stream && out[i].trial == out[i - 1].trial)
                    out[i].run = out[i - 1].run + 1;
            std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(from),
                             out.begin() + static_cast<std::ptrdiff_t>(to),
                             [](const Ordered& a, const Ordered& b) {
                                 if (a.stream != b.stream) return a.stream < b.stream;
                                 if (a.run != b.run) return a.run < b.run;
                                 return a.trial < b.trial;
                             });
        }
        from = to;
    }
    return out;
}

// The rows of the period's days, in their order. An evaluation is of the
// day its result was given (its `bilan` row, else its last trial), so one
// that ran past midnight is wholly in or wholly out, never cut in two; an
// undated row is in no period but the whole notebook.
std::vector<Ordered> inPeriod(std::vector<Ordered> rows, const Period& period) {
    if (period.whole()) return rows;
    std::vector<char> kept(rows.size(), 0);
    // Per session of the pupil, the day of the evaluation read backwards.
    std::map<std::uint32_t, std::string> ending;
    for (std::size_t i = rows.size(); i-- > 0;) {
        const Ordered& o = rows[i];
        if (i + 1 == rows.size() || rows[i + 1].pupil != o.pupil) ending.clear();
        std::string day = o.stamp == kUndated ? std::string() : (*o.row)[kDate].substr(0, 10);
        if (o.stream == 0) {
            const bool end = (*o.row)[kActivity] == kEndActivity;
            const auto [it, fresh] = ending.emplace(o.session, day);
            if (end) it->second = day;
            day = it->second;
            if (!end && o.trial == 1) ending.erase(it);
        }
        kept[i] = !day.empty() && period.holds(day);
    }
    std::vector<Ordered> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (kept[i]) out.push_back(rows[i]);
    return out;
}

std::vector<Pupil> pupilsOf(const std::vector<Row>& rows, const Period& period,
                            std::size_t& inThePeriod) {
    std::vector<Pupil> pupils;
    const std::vector<Ordered> chosen = inPeriod(ordered(rows), period);
    inThePeriod = chosen.size();
    for (const Ordered& o : chosen) {
        const Row& row = *o.row;
        if (pupils.empty() || pupils.back().name != row[kPupil]) {
            pupils.emplace_back();
            pupils.back().name = row[kPupil];
        }
        Pupil& pupil = pupils.back();
        const std::string& session = row[kSession];
        if (pupil.sessions.empty() || *pupil.lastSession != session)
            pupil.lastSession = &*pupil.sessions.insert(session).first;
        if (!row[kClassMax].empty() && std::find(pupil.classes.begin(), pupil.classes.end(),
                                                 row[kClassMax]) == pupil.classes.end())
            pupil.classes.push_back(row[kClassMax]);
        if (o.stamp != kUndated) {
            if (pupil.firstDate == nullptr) pupil.firstDate = &row[kDate];
            pupil.lastDate = &row[kDate];
        }
        addMeasures(pupil.measures, row[kMeasures]);
        double value = 0;
        if (row[kActivity] == kEndActivity) {
            Evaluation done = pupil.openEvaluation[session];
            pupil.openEvaluation.erase(session);
            done.when = dateKey(row[kDate]);
            if (done.measures.empty()) done.measures = row[kMeasures];
            // Its "before" is the results screen's former level (0 for a new
            // pupil), not where the evaluation started: that one is trial 1's.
            if (parseDecimal(row[kLevelAfter], value)) done.levelAfter = value;
            pupil.evaluations.push_back(done);
            continue;
        }
        if (!pupil.startKnown && parseDecimal(row[kLevelBefore], value)) {
            pupil.startKnown = true;
            pupil.startLevel = value;
            pupil.startWhen = dateKey(row[kDate]);
            pupil.startMeasures = row[kMeasures];
        }
        if (parseDecimal(row[kFoundSeconds], value)) pupil.foundTimes.push_back(value);
        const bool right = row[kRight] == "oui";
        if (row[kActivity] == kEvaluationActivity) {
            if (o.trial == 1) closeFinishedEvaluation(pupil, session);
            Evaluation& open = pupil.openEvaluation[session];
            if (o.trial == 1) open = Evaluation{};
            if (open.trials == 0 && parseDecimal(row[kLevelBefore], value)) {
                open.startKnown = true;
                open.levelBefore = value;
            }
            if (parseDecimal(row[kLevelAfter], value)) open.levelAfter = value;
            open.date = &row[kDate];
            if (open.measures.empty()) open.measures = row[kMeasures];
            open.right += right ? 1 : 0;
            ++open.trials;
            continue;
        }
        if (o.trial == 1) closeSet(pupil, session);
        TrainingSet& set = pupil.openSet[session];
        set.date = &row[kDate];
        if (set.measures.empty()) set.measures = row[kMeasures];
        set.right += right ? 1 : 0;
        ++set.trials;
        if (set.trials == kTrainingSetTrials) closeSet(pupil, session);
    }
    for (Pupil& pupil : pupils) {
        if (pupil.firstDate != nullptr) {
            pupil.first = dateKey(*pupil.firstDate);
            pupil.last = dateKey(*pupil.lastDate);
        }
        while (!pupil.openSet.empty()) closeSet(pupil, pupil.openSet.begin()->first);
        while (!pupil.openEvaluation.empty())
            closeFinishedEvaluation(pupil, pupil.openEvaluation.begin()->first);
        // Sets and evaluations of sessions that overlap close out of turn.
        std::stable_sort(
            pupil.sets.begin(), pupil.sets.end(),
            [](const TrainingSet& a, const TrainingSet& b) { return a.when < b.when; });
        std::stable_sort(pupil.evaluations.begin(), pupil.evaluations.end(),
                         [](const Evaluation& a, const Evaluation& b) { return a.when < b.when; });
    }
    return pupils;
}

constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; color: #111; margin: 2em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin: 1.2em 0 0.4em; }
p.source { color: #444; margin-top: 0; }
table.classe { border-collapse: collapse; width: 100%; font-size: 0.9em; }
table.classe th, table.classe td { border: 1px solid #999; padding: 0.25em 0.5em; }
table.classe th { background: #eee; text-align: left; vertical-align: bottom; }
table.classe td.n { text-align: right; white-space: nowrap; }
section.eleve { margin-top: 1.5em; break-inside: avoid; page-break-inside: avoid; }
section.eleve p { margin: 0.2em 0; }
svg { display: block; max-width: 100%; height: auto; margin: 0.5em 0; }
svg text { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 11px; fill: #222; }
svg .axe { stroke: #777; stroke-width: 1; }
svg .grille { stroke: #ddd; stroke-width: 1; }
svg .niveau { fill: none; stroke: #1f5fa8; stroke-width: 2; }
svg .point { fill: #1f5fa8; }
svg .serie { fill: #e39b1b; }
svg .depart { fill: #fff; stroke: #1f5fa8; stroke-width: 2; }
svg .mesure { fill: #fff; stroke: #7a2f9e; stroke-width: 2; }
svg .niveau-mesure { fill: none; stroke: #7a2f9e; stroke-width: 2; stroke-dasharray: 5 3; }
svg .serie-mesure { fill: #fff; stroke: #b5700a; stroke-width: 1.5; }
svg .mois { stroke: #bbb; stroke-width: 1; stroke-dasharray: 2 3; }
p.entete { color: #444; margin: 0 0 0.3em; border-bottom: 1px solid #bbb; }
p.periode { color: #333; }
section.eleve p.evaluations { font-size: 0.85em; margin-top: 0.5em; }
p.note { font-size: 0.85em; color: #333; border-top: 1px solid #bbb; padding-top: 0.5em; }
.illisibles { border: 1px solid #c33; padding: 0.3em 1em; background: #fff4f4; }
@page { size: A4; margin: 15mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  table.classe { page-break-inside: auto; }
  table.classe tr { break-inside: avoid; page-break-inside: avoid; }
  body.par-eleve section.eleve { break-before: page; page-break-before: always; }
}
)";

// Added to the page as it stands, so it must hold no character that needs escaping. Its seconds
// are typed in, not computed: they have to follow the evaluation budget and the poll rate if those
// change.
constexpr std::string_view kNote =
    "Le niveau règle le temps pendant lequel la liste de mots reste à l'écran : chaque niveau de "
    "plus le réduit d'un dixième (50 s au niveau 0, 29,5 s au niveau 5, 6,1 s au niveau 20 pour "
    "une évaluation). Le niveau mesure la vitesse à retrouver un mot dans une liste ; ce n'est "
    "pas une mesure de la fluence de lecture en mots par minute.";

constexpr std::string_view kMeasuresNote =
    "◇ : niveau atteint avec une mesure du plan d'accompagnement de l'élève (temps majoré : "
    "chaque liste reste plus longtemps ; lettres espacées). Ces niveaux sont sur la même échelle "
    "mais ne se comparent pas à ceux atteints sans mesure : le tableau ne les classe pas, et "
    "les graphiques les marquent à part (losange creux, série d'entraînement creuse).";

// Where marks and labels go on the chart. A label is drawn only where it
// does not run into another label or a mark; its size is reckoned from the
// widest character of the chart's font at its size (11 px: 7 px across, 9
// above the baseline and 3 below), so the page draws no wider than this.
struct Box {
    double x0, y0, x1, y1;
    bool meets(const Box& o, double gap) const {
        return x0 < o.x1 + gap && o.x0 < x1 + gap && y0 < o.y1 + gap && o.y0 < y1 + gap;
    }
};

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The box of a text drawn at x (its middle, or its start with `start`) on
// the baseline y.
Box textBox(std::string_view text, double x, double y, bool start = false) {
    const double width = 7.0 * static_cast<double>(characters(text));
    const double from = start ? x : x - width / 2;
    return Box{from, y - 9, from + width, y + 3};
}

class Layout {
public:
    Layout(double left, double right) : left_(left), right_(right) {}
    void block(const Box& box) { taken_.push_back(box); }
    // The text's box when it fits there, kept taken.
    bool place(std::string_view text, double x, double y, double gap = 3) {
        Box box = textBox(text, x, y);
        if (box.x0 < left_) box = textBox(text, left_, y, true);
        if (box.x1 > right_) box = textBox(text, right_ - (box.x1 - box.x0), y, true);
        if (box.x0 < left_) return false;
        for (const Box& other : taken_)
            if (box.meets(other, gap)) return false;
        taken_.push_back(box);
        placedX_ = (box.x0 + box.x1) / 2;
        return true;
    }
    double placedX() const { return placedX_; }

private:
    double left_, right_;
    double placedX_ = 0;
    std::vector<Box> taken_;
};

// Positions as near as can be to `wanted` (in order), at least `pitch`
// apart and within [lo, hi]: the closest in least squares (pooling adjacent
// violators), so marks of one day stand side by side around it.
std::vector<double> spread(const std::vector<double>& wanted, double pitch, double lo, double hi) {
    const std::size_t n = wanted.size();
    if (n == 0) return {};
    if (n > 1) pitch = std::min(pitch, (hi - lo) / static_cast<double>(n - 1));
    std::vector<double> sums, counts;
    for (std::size_t i = 0; i < n; ++i) {
        sums.push_back(wanted[i] - static_cast<double>(i) * pitch);
        counts.push_back(1);
        while (sums.size() > 1 &&
               sums[sums.size() - 2] / counts[counts.size() - 2] > sums.back() / counts.back()) {
            sums[sums.size() - 2] += sums.back();
            counts[counts.size() - 2] += counts.back();
            sums.pop_back();
            counts.pop_back();
        }
    }
    std::vector<double> out;
    const double top = hi - static_cast<double>(n - 1) * pitch;
    for (std::size_t block = 0; block < sums.size(); ++block)
        for (int k = 0; k < static_cast<int>(counts[block]); ++k) {
            const double base = std::clamp(sums[block] / counts[block], lo, std::max(lo, top));
            out.push_back(base + static_cast<double>(out.size()) * pitch);
        }
    return out;
}

constexpr std::string_view kMonths[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                        "juil.", "août",  "sept.", "oct.", "nov.", "déc."};

// Seconds of the first of a month (local time), months counted from year 0.
long long monthStart(long long months) {
    char key[64];
    std::snprintf(key, sizeof key, "%04lld-%02lld-01 00:00:00", months / 12, months % 12 + 1);
    return secondsOf(key);
}

// The pupil's chart: the level the pupil started from and the level after
// each evaluation over a time axis by month, with the list time it gives;
// each training set as a mark of its own (its height: right answers out of
// 10). Marks of one day stand side by side; labels are shown where they do
// not run into one another (the start, the last, the highest first).
std::string chartOf(const Pupil& pupil) {
    constexpr double kWidth = 640;
    constexpr double kLeft = 64, kRight = 616;  // the plot's edges
    constexpr double kTop = 36, kPlotBottom = 168;
    constexpr double kMonthRow = 182, kDayRow = 196;  // baselines under the axis
    constexpr double kBand = 240;                     // the training marks' foot
    constexpr double kSetRow = 254;
    constexpr double kInside = 14;  // the first and last marks stand this far in
    const double from = kLeft + kInside, to = kRight - kInside;

    struct Mark {
        std::string when;
        double level = 0;
        bool start = false;
        const Evaluation* evaluation = nullptr;
        std::string measures;  // reached with these: a mark of its own
    };
    std::vector<Mark> points;
    if (pupil.startKnown)
        points.push_back(
            Mark{pupil.startWhen, pupil.startLevel, true, nullptr, pupil.startMeasures});
    for (const Evaluation& e : pupil.evaluations)
        points.push_back(Mark{e.when, e.levelAfter, false, &e, e.measures});

    // The time axis: the pupil's first to last day, a week at the least.
    long long first = 0, last = 0;
    bool any = false;
    for (const std::string* when : {&pupil.first, &pupil.last})
        if (dated(*when)) {
            const long long t = secondsOf(*when);
            first = any ? std::min(first, t) : t;
            last = any ? std::max(last, t) : t;
            any = true;
        }
    constexpr long long kWeek = 7 * 86400;
    if (last - first < kWeek) {
        const long long middle = first + (last - first) / 2;
        first = middle - kWeek / 2;
        last = middle + kWeek / 2;
    }
    const auto xOf = [&](const std::string& when) {
        if (!dated(when)) return (from + to) / 2;
        return from + (to - from) * static_cast<double>(secondsOf(when) - first) /
                          static_cast<double>(last - first);
    };

    double low = 0, high = 10;
    for (const Mark& m : points) {
        low = std::min(low, m.level);
        high = std::max(high, m.level);
    }
    // Grid lines far enough apart for their numbers.
    double step = 5;
    for (double s : {5.0, 10.0, 20.0, 25.0, 50.0, 100.0, 250.0, 500.0, 1000.0, 2500.0, 5000.0}) {
        step = s;
        const double lo = -s * std::ceil(-low / s), hi = s * std::ceil(high / s);
        if ((kPlotBottom - kTop) * s / (hi - lo) >= 16) break;
    }
    low = -step * std::ceil(-low / step);
    high = step * std::ceil(high / step);
    const auto yAt = [&](double level) {
        return kPlotBottom - (kPlotBottom - kTop) * (level - low) / (high - low);
    };

    // The training band only for a pupil who trained.
    const double height = pupil.sets.empty() ? kDayRow + 8 : 262;
    bool measured = false;
    for (const Mark& m : points) measured = measured || !m.measures.empty();
    for (const TrainingSet& t : pupil.sets) measured = measured || !t.measures.empty();
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kWidth) +
                      " " + number(height) + "\" width=\"" + number(kWidth) + "\" height=\"" +
                      number(height) + "\" role=\"img\" aria-label=\"Niveaux de " +
                      escaped(pupil.name) + "\">\n";
    const auto text = [](double x, double y, std::string_view anchor, const std::string& content) {
        return "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" text-anchor=\"" +
               std::string(anchor) + "\">" + escaped(content) + "</text>\n";
    };
    for (double level = low; level <= high + 0.001; level += step) {
        const std::string y = number(yAt(level));
        svg += "<line class=\"grille\" x1=\"" + number(kLeft) + "\" y1=\"" + y + "\" x2=\"" +
               number(kRight) + "\" y2=\"" + y + "\"/>";
        svg += text(kLeft - 6, yAt(level) + 4, "end", number(level));
    }
    svg += "<line class=\"axe\" x1=\"" + number(kLeft) + "\" y1=\"" + number(kPlotBottom) +
           "\" x2=\"" + number(kRight) + "\" y2=\"" + number(kPlotBottom) + "\"/>\n";
    svg += text(4, 14, "start", "niveau");
    // What the marks drawn hollow in their own colour mean.
    Box legend{0, 0, 0, 0};
    if (measured) {
        const std::string label = "avec une mesure du plan : " + joined(pupil.measures);
        const Box box = textBox(label, kRight, 14);
        const double width = box.x1 - box.x0;
        const double x = kRight - width;
        svg += "<path class=\"mesure\" d=\"M" + number(x - 10) + " 6 L" + number(x - 6) + " 10 L" +
               number(x - 10) + " 14 L" + number(x - 14) + " 10 Z\"/>";
        svg += "<rect class=\"serie-mesure\" x=\"" + number(x - 26) +
               "\" y=\"5\" width=\"6\" height=\"10\"/>";
        svg += text(x, 14, "start", label);
        legend = Box{x - 28, 4, kRight, 17};
    }

    // The months: a tick where one begins, its name over the part it covers.
    Layout months(kLeft, kRight);
    {
        const auto monthOf = [](long long t) {
            const long long days = t / 86400;  // back to the civil date
            const long long z = days + 719468;
            const long long era = (z >= 0 ? z : z - 146096) / 146097;
            const long long doe = z - era * 146097;
            const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
            const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            const long long mp = (5 * doy + 2) / 153;
            const long long m = mp < 10 ? mp + 3 : mp - 9;
            return (yoe + era * 400 + (m <= 2)) * 12 + (m - 1);
        };
        const double span = static_cast<double>(last - first);
        const auto xAt = [&](long long t) {
            return from + (to - from) * static_cast<double>(t - first) / span;
        };
        bool yearShown = false;
        // Months of the years 1 to 9999 over ten years at the most: beyond,
        // the dates are not a class's.
        const long long firstMonth = monthOf(first), lastMonth = monthOf(last);
        const bool sensible =
            firstMonth >= 12 && lastMonth < 10000 * 12 && lastMonth - firstMonth <= 120;
        for (long long m = firstMonth; sensible && m <= lastMonth; ++m) {
            const long long begin = monthStart(m), end = monthStart(m + 1);
            const double x0 = std::max(kLeft, xAt(begin)), x1 = std::min(kRight, xAt(end));
            if (begin > first)
                svg += "<line class=\"mois\" x1=\"" + number(x0) + "\" y1=\"" + number(kTop) +
                       "\" x2=\"" + number(x0) + "\" y2=\"" + number(kPlotBottom + 4) + "\"/>";
            // The year with the first month named and with January, room given.
            const std::string name(kMonths[m % 12]);
            const std::string withYear = name + " " + std::to_string(m / 12);
            for (const std::string& label : {withYear, name}) {
                if (label == withYear && yearShown && m % 12 != 0) continue;
                const Box box = textBox(label, 0, 0);
                if (box.x1 - box.x0 > x1 - x0 + 8) continue;
                if (months.place(label, (x0 + x1) / 2, kMonthRow, 6)) {
                    svg += text(months.placedX(), kMonthRow, "middle", label);
                    yearShown = true;
                    break;
                }
            }
        }
        svg += "\n";
    }

    // The points: the start and each evaluation's result, a line through them.
    std::vector<double> wanted;
    for (const Mark& m : points) wanted.push_back(xOf(m.when));
    const std::vector<double> xs = spread(wanted, 40, from, to);
    const double pitch =
        xs.size() > 1 ? (xs.back() - xs.front()) / static_cast<double>(xs.size() - 1) : 40;
    const double radius = std::clamp(pitch / 2 - 1, 1.5, 4.0);
    // A line joins levels reached alike only: none from a level reached
    // without a measure to one reached with one.
    for (std::size_t i = 0; i + 1 < points.size();) {
        std::size_t j = i + 1;
        while (j < points.size() && points[j].measures.empty() == points[i].measures.empty()) ++j;
        if (j - i > 1) {
            std::string path;
            for (std::size_t k = i; k < j; ++k)
                path += (k == i ? "M" : " L") + number(xs[k]) + " " + number(yAt(points[k].level));
            svg += "<path class=\"" +
                   std::string(points[i].measures.empty() ? "niveau" : "niveau-mesure") +
                   "\" d=\"" + path + "\"/>\n";
        }
        i = j;
    }
    Layout labels(kLeft, kWidth - 2);
    if (measured) labels.block(legend);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Mark& m = points[i];
        const double y = yAt(m.level);
        labels.block(Box{xs[i] - radius, y - radius, xs[i] + radius, y + radius});
        std::string title = dayOf(m.when) + " : ";
        if (m.start)
            title += "niveau de départ " + number(m.level);
        else if (m.evaluation->startKnown)
            title +=
                "évaluation, niveau " + number(m.evaluation->levelBefore) + " → " + number(m.level);
        else
            title += "évaluation, niveau " + number(m.level);
        title += ", liste " + listSecondsAt(m.level, m.measures) + " s";
        if (!m.measures.empty()) {
            // A hollow diamond a little larger than the dots, so it reads as
            // a shape of its own.
            title += ", avec " + m.measures;
            const double r = radius + 1.5;
            svg += "<path class=\"mesure\" d=\"M" + number(xs[i]) + " " + number(y - r) + " L" +
                   number(xs[i] + r) + " " + number(y) + " L" + number(xs[i]) + " " +
                   number(y + r) + " L" + number(xs[i] - r) + " " + number(y) + " Z\"><title>" +
                   escaped(title) + "</title></path>";
            continue;
        }
        svg += "<circle class=\"" + std::string(m.start ? "depart" : "point") + "\" cx=\"" +
               number(xs[i]) + "\" cy=\"" + number(y) + "\" r=\"" + number(radius) + "\"><title>" +
               escaped(title) + "</title></circle>";
    }
    svg += "\n";
    // Which labels first: the start, the last, the highest, then the others.
    std::vector<std::size_t> order;
    if (!points.empty()) {
        order.push_back(0);
        order.push_back(points.size() - 1);
        std::size_t highest = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].level >= points[highest].level) highest = i;
        order.push_back(highest);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) order.push_back(i);
    }
    std::set<std::size_t> labelled;
    Layout dayLabels(kLeft, kRight);
    std::set<std::string> days;
    for (std::size_t i : order) {
        if (!labelled.insert(i).second) continue;
        const Mark& m = points[i];
        const double y = yAt(m.level);
        const std::string label = (m.start ? "départ " : "") + number(m.level) + " (" +
                                  listSecondsAt(m.level, m.measures) + " s)";
        bool shown = false;
        // The start is mostly the lowest point: its label goes under it.
        const double above = y - radius - 6, below = y + radius + 12;
        for (double baseline : {m.start ? below : above, m.start ? above : below}) {
            if (baseline - 9 < 14 || baseline + 3 > kPlotBottom - 1) continue;
            if (labels.place(label, xs[i], baseline, 2)) {
                svg += text(labels.placedX(), baseline, "middle", label);
                shown = true;
                break;
            }
        }
        // A labelled point's day under the axis, once a day.
        const std::string day = dayOf(m.when).substr(0, 5);
        if (shown && dated(m.when) && !days.count(day) && dayLabels.place(day, xs[i], kDayRow, 6)) {
            days.insert(day);
            svg += text(dayLabels.placedX(), kDayRow, "middle", day);
        }
    }

    // The training sets, each its own mark, in the band under the axis.
    const std::size_t sets = pupil.sets.size();
    if (sets > 0) {
        svg += text(4, kBand - 28, "start", "entraînement : justes sur 10");
        // The foot and the height of 10 out of 10.
        for (double y : {kBand, kBand - 20})
            svg += "<line class=\"grille\" x1=\"" + number(kLeft) + "\" y1=\"" + number(y) +
                   "\" x2=\"" + number(kRight) + "\" y2=\"" + number(y) + "\"/>";
    }
    wanted.clear();
    for (const TrainingSet& s : pupil.sets) wanted.push_back(xOf(s.when));
    const std::vector<double> setXs = spread(wanted, 40, from, to);
    const double setPitch =
        sets > 1 ? (setXs.back() - setXs.front()) / static_cast<double>(sets - 1) : 40;
    const double barWidth = std::clamp(setPitch * 0.6, 1.0, 8.0);
    Layout setLabels(kLeft, kWidth - 2);
    for (std::size_t i = 0; i < sets; ++i) {
        const TrainingSet& s = pupil.sets[i];
        const double h = 2 + 18.0 * s.right / std::max(1, s.trials);
        svg += "<rect class=\"" + std::string(s.measures.empty() ? "serie" : "serie-mesure") +
               "\" x=\"" + number(setXs[i] - barWidth / 2) + "\" y=\"" + number(kBand - h) +
               "\" width=\"" + number(barWidth) + "\" height=\"" + number(h) + "\"><title>" +
               escaped(dayOf(s.when)) + " : entraînement, " + std::to_string(s.right) + " sur " +
               std::to_string(s.trials) +
               (s.measures.empty() ? std::string() : ", avec " + escaped(s.measures)) +
               "</title></rect>";
    }
    svg += "\n";
    // Each set's "7/10" under it when every one has room; else none, the
    // heights tell (a few labels at random would only mislead).
    std::string setText;
    for (std::size_t i = 0; i < sets; ++i) {
        const TrainingSet& s = pupil.sets[i];
        const std::string label = std::to_string(s.right) + "/" + std::to_string(s.trials);
        if (!setLabels.place(label, setXs[i], kSetRow)) {
            setText.clear();
            break;
        }
        setText += text(setLabels.placedX(), kSetRow, "middle", label);
    }
    svg += setText;
    if (points.empty() && sets == 0)
        svg += text(kWidth / 2, kPlotBottom / 2, "middle", "aucune activité");
    svg += "</svg>\n";
    return svg;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n <= 1 ? one : many);
}

// "du 02/11/2026 au 06/11/2026", "tout le carnet".
std::string periodText(const Period& period) {
    const auto day = [](const std::string& d) { return dayOf(dateKey(d)); };
    if (period.whole()) return "tout le carnet";
    if (period.to.empty()) return "depuis le " + day(period.from);
    if (period.from.empty()) return "jusqu'au " + day(period.to);
    if (period.from == period.to) return "le " + day(period.from);
    return "du " + day(period.from) + " au " + day(period.to);
}

}  // namespace

std::string reportHtml(const ReadResult& read, const ReportOptions& options) {
    std::size_t inThePeriod = 0;
    const std::vector<Pupil> pupils = pupilsOf(read.rows, options.period, inThePeriod);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>ORBELINE — bilan du carnet de la classe</title>\n<style>" +
        std::string(kStyle) + "</style>\n</head>\n<body" +
        (options.pagePerPupil ? " class=\"par-eleve\"" : "") + ">\n";
    html += "<h1>ORBELINE — bilan du carnet de la classe</h1>\n<p class=\"source\">";
    if (!options.source.empty()) html += "Carnet : " + escaped(options.source) + ". ";
    html += plural(read.rows.size(), "ligne lue", "lignes lues") +
            (options.period.whole() ? std::string()
                                    : ", dont " + std::to_string(inThePeriod) + " de la période") +
            ", " + plural(pupils.size(), "élève", "élèves") + ".</p>\n";
    html += "<p class=\"periode\">Période : " + periodText(options.period) + ".</p>\n";

    if (!read.unreadable.empty()) {
        html += "<section class=\"illisibles\">\n<p>" +
                plural(read.unreadable.size(), "ligne n'a pas pu être lue",
                       "lignes n'ont pas pu être lues") +
                " (elles sont laissées de côté) :</p>\n<ul>\n";
        constexpr std::size_t kNamed = 50;
        for (std::size_t i = 0; i < read.unreadable.size() && i < kNamed; ++i)
            html += "<li>ligne " + std::to_string(read.unreadable[i].line) + " : " +
                    escaped(read.unreadable[i].reason) + "</li>\n";
        if (read.unreadable.size() > kNamed)
            html += "<li>et " + std::to_string(read.unreadable.size() - kNamed) + " autres</li>\n";
        html += "</ul>\n</section>\n";
    }

    // The measures' column only in a class where a pupil has some: the
    // page of a class without is as it always was.
    const bool anyMeasures = std::any_of(pupils.begin(), pupils.end(),
                                         [](const Pupil& p) { return !p.measures.empty(); });
    html += "<h2>La classe</h2>\n<table class=\"classe\">\n<thead><tr><th>Élève</th>" +
            std::string(anyMeasures ? "<th>Mesures du plan d'accompagnement</th>" : "") +
            "<th>Séances</th><th>Évaluations</th><th>Niveau de départ</th><th>Dernier niveau</th>"
            "<th>Liste au dernier niveau</th><th>Justes à la dernière évaluation</th>"
            "<th>Temps médian pour trouver le mot</th></tr></thead>\n<tbody>\n";
    const auto cell = [](const std::string& text) { return "<td class=\"n\">" + text + "</td>"; };
    // A level reached with a measure carries the diamond of the charts.
    const auto levelCell = [&](double level, const std::string& measures) {
        return cell(measures.empty() ? number(level)
                                     : "<span title=\"avec " + escaped(measures) + "\">◇ " +
                                           number(level) + "</span>");
    };
    for (const Pupil& p : pupils) {
        html += "<tr><td>" + escaped(p.name) + "</td>";
        if (anyMeasures)
            html += "<td>" + (p.measures.empty() ? "—" : escaped(joined(p.measures))) + "</td>";
        html += cell(std::to_string(p.sessions.size())) +
                cell(std::to_string(p.evaluations.size())) +
                (p.startKnown ? levelCell(p.startLevel, p.startMeasures) : cell("—"));
        if (!p.evaluations.empty()) {
            const Evaluation& last = p.evaluations.back();
            html += levelCell(last.levelAfter, last.measures) +
                    cell(listSecondsAt(last.levelAfter, last.measures) + " s") +
                    cell(last.trials > 0
                             ? std::to_string(last.right) + " sur " + std::to_string(last.trials)
                             : "—");
        } else {
            html += cell("—") + cell("—") + cell("—");
        }
        html += cell(p.foundTimes.empty() ? "—" : decimal(median(p.foundTimes), 2) + " s");
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    if (anyMeasures) html += "<p class=\"note\">" + std::string(kMeasuresNote) + "</p>\n";
    html += "<p class=\"note\">" + std::string(kNote) + "</p>\n";

    for (const Pupil& p : pupils) {
        html += "<section class=\"eleve\">\n";
        // A page that can be handed to a family says whose and when.
        if (options.pagePerPupil)
            html += "<p class=\"entete\">ORBELINE — bilan de l'élève" +
                    (options.printedOn.empty()
                         ? std::string()
                         : ", imprimé le " + escaped(dayOf(dateKey(options.printedOn)))) +
                    "</p>\n";
        html += "<h2>" + escaped(p.name) + "</h2>\n<p class=\"periode\">";
        std::string classes;
        for (const std::string& c : p.classes) classes += (classes.empty() ? "" : ", ") + c;
        if (!classes.empty()) html += "Classe : " + escaped(classes) + ". ";
        if (dated(p.first))
            html += "Période : " +
                    (dayOf(p.first) == dayOf(p.last)
                         ? "le " + dayOf(p.first)
                         : "du " + dayOf(p.first) + " au " + dayOf(p.last)) +
                    ".";
        html += "</p>\n";
        if (!p.measures.empty())
            html += "<p class=\"mesures\">Mesures du plan d'accompagnement : " +
                    escaped(joined(p.measures)) + ".</p>\n";
        html += "<p>" + plural(p.sessions.size(), "séance", "séances") + ", " +
                plural(p.evaluations.size(), "évaluation", "évaluations") + ", " +
                plural(p.sets.size(), "série d'entraînement", "séries d'entraînement") + ".";
        if (p.startKnown)
            html += " Niveau de départ : " + number(p.startLevel) + " (liste de " +
                    listSecondsAt(p.startLevel, p.startMeasures) + " s" +
                    (p.startMeasures.empty() ? "" : ", avec " + escaped(p.startMeasures)) + ").";
        html += "</p>\n";
        html += chartOf(p);
        if (!p.evaluations.empty()) {
            html += "<p class=\"evaluations\">Évaluations : ";
            for (std::size_t i = 0; i < p.evaluations.size(); ++i) {
                const Evaluation& e = p.evaluations[i];
                if (i > 0) html += " ; ";
                html +=
                    escaped(dayOf(e.when)) + " niveau " +
                    (e.startKnown ? number(e.levelBefore) + " → " : std::string()) +
                    number(e.levelAfter) +
                    (e.measures.empty() ? std::string() : " (◇ avec " + escaped(e.measures) + ")");
            }
            html += ".</p>\n";
        }
        html += "</section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace orbeline::notebook
