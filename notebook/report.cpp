/*
 * Builds the report in two passes. The first takes the rows in file order and gathers them by
 * pupil, keeping unfinished evaluations and training sets apart by session until something closes
 * them. The results are then sorted by date, which the class table and the charts rely on. The
 * second pass appends the HTML to one string: summary, unreadable rows, class table, then a
 * section with an SVG chart for each pupil. Nothing is kept between calls.
 */
#include "notebook/report.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "exercises/level_evaluation.hpp"
#include "exercises/search_trial.hpp"
#include "exercises/training.hpp"
#include "platform/pacing.hpp"

namespace orbeline::notebook {

namespace {

// Goes byte by byte; the bytes of a UTF-8 accented letter are all above 0x7F, so they pass through
// whole. The apostrophe is not replaced, so an attribute holding this text must use double quotes.
std::string escaped(std::string_view text) {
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

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SS", read as it is written (local
// time); -1 when the date is not of that form.
long long secondsOf(const std::string& date) {
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    // Three fields are enough: a date without its time counts as midnight, since hh, mm and ss
    // keep their 0.
    if (std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &m, &d, &hh, &mm, &ss) < 3)
        return -1;
    // Days from the civil date (proleptic Gregorian).
    y -= m <= 2;
    // The year now starts in March, so a leap day falls at its end. An era is 400 years;
    // subtracting 399 first makes the division round down for negative years too.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March: that day itself gives 0 and 1 January gives 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days. 1 January 1970 gives 4 * 146097 + 135080 - 719468 = 0.
    const long long days = era * 146097 + doe - 719468;
    return days * 86400 + hh * 3600 + mm * 60 + ss;
}

// "24/12" from the ISO date, or the text as it is.
std::string dayOf(const std::string& date) {
    // Gives the year too: "2024-12-24T10:00:00" becomes "24/12/2024", which chartOf cuts to its
    // first five characters under the points.
    if (date.size() >= 10 && date[4] == '-' && date[7] == '-')
        return date.substr(8, 2) + "/" + date.substr(5, 2) + "/" + date.substr(0, 4);
    return date;
}

// The evaluation list's time at a level, in seconds, as the notebook writes it.
std::string listSecondsAt(double level) {
    const float budget = computePollBudget(kEvaluationBudgetBase, static_cast<float>(level));
    const long polls = std::max(1L, static_cast<long>(budget));
    return secondsText(polls, pacing::kPollsPerSecond);
}

// The counts come from the trial rows, the date and levels from the row that ends the evaluation.
// trials stays 0 when that row comes without trials before it, and the class table then shows a
// dash.
struct Evaluation {
    std::string date;
    double levelBefore = 0;
    double levelAfter = 0;
    int right = 0;
    int trials = 0;
};

struct TrainingSet {
    std::string date;
    int right = 0;
    int trials = 0;
};

// openEvaluation and openSet are work space for pupilsOf, keyed by session so that interleaved
// sessions do not mix. Sets still open at the end are kept as short sets; an evaluation without
// its end row never reaches evaluations.
struct Pupil {
    std::string name;
    std::set<std::string> sessions;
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

// Does nothing when the session has no open set. session may refer to the map's own key, as in the
// last loop of pupilsOf, so the erase has to come after its last use.
void closeSet(Pupil& pupil, const std::string& session) {
    auto it = pupil.openSet.find(session);
    if (it == pupil.openSet.end()) return;
    if (it->second.trials > 0) pupil.sets.push_back(it->second);
    pupil.openSet.erase(it);
}

// A pupil is the exact text of the name cell, so two spellings make two pupils. Row order within a
// session matters, as trial numbers and end rows mark where things begin and end.
std::vector<Pupil> pupilsOf(const std::vector<Row>& rows) {
    std::vector<Pupil> pupils;
    std::map<std::string, std::size_t> index;
    for (const Row& row : rows) {
        // emplace keeps an index already there; a new name gets pupils.size(), the place push_back
        // is about to fill. Places are stored, not pointers, because the vector may move its
        // elements as it grows.
        auto [it, fresh] = index.emplace(row[kPupil], pupils.size());
        if (fresh) pupils.push_back(Pupil{row[kPupil], {}, {}, {}, {}, {}, {}});
        Pupil& pupil = pupils[it->second];
        const std::string& session = row[kSession];
        pupil.sessions.insert(session);
        double value = 0;
        if (row[kActivity] == kEndActivity) {
            // operator[] gives a blank Evaluation when no trial was counted, so the levels are
            // still recorded. Erasing it lets the session's next evaluation start from zero.
            Evaluation done = pupil.openEvaluation[session];
            pupil.openEvaluation.erase(session);
            done.date = row[kDate];
            if (parseDecimal(row[kLevelBefore], value)) done.levelBefore = value;
            if (parseDecimal(row[kLevelAfter], value)) done.levelAfter = value;
            pupil.evaluations.push_back(done);
            continue;
        }
        // Comes before the split by activity, so that evaluation and training times both count
        // towards the median.
        if (parseDecimal(row[kFoundSeconds], value)) pupil.foundTimes.push_back(value);
        const bool right = row[kRight] == "oui";
        if (row[kActivity] == kEvaluationActivity) {
            Evaluation& open = pupil.openEvaluation[session];
            // A first trial wipes the counts of an evaluation left unfinished earlier in the same
            // session.
            if (row[kTrial] == "1") open = Evaluation{};
            open.right += right ? 1 : 0;
            ++open.trials;
            continue;
        }
        // Any activity other than the ones above is treated as training. A new first trial closes
        // a set left short: four trials, then a trial 1, give a set out of 4.
        if (row[kTrial] == "1") closeSet(pupil, session);
        TrainingSet& set = pupil.openSet[session];
        // Overwritten by each row, so a set bears the date of its last trial.
        set.date = row[kDate];
        set.right += right ? 1 : 0;
        ++set.trials;
        // A full set closes at once, so the next row opens another even if it is not numbered 1.
        if (set.trials == kTrainingSetTrials) closeSet(pupil, session);
    }
    for (Pupil& pupil : pupils) {
        while (!pupil.openSet.empty()) closeSet(pupil, pupil.openSet.begin()->first);
        // ISO dates sort correctly as text, and equal dates keep their order. Sets may close out
        // of date order when sessions overlap or files are put end to end.
        std::stable_sort(
            pupil.sets.begin(), pupil.sets.end(),
            [](const TrainingSet& a, const TrainingSet& b) { return a.date < b.date; });
        // reportHtml takes the first and last levels from the two ends of this vector, so it must
        // be in date order.
        std::stable_sort(pupil.evaluations.begin(), pupil.evaluations.end(),
                         [](const Evaluation& a, const Evaluation& b) { return a.date < b.date; });
    }
    std::sort(pupils.begin(), pupils.end(),
              [](const Pupil& a, const Pupil& b) { return a.name < b.name; });
    return pupils;
}

// The selectors must match the class names that chartOf and reportHtml write; par-eleve is set on
// body only for pagePerPupil.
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

// The pupil's chart: the level after each evaluation by date, with the list
// time it gives, and each training set as a mark (right answers out of 10).
std::string chartOf(const Pupil& pupil) {
    // SVG's y grows downwards. The levels take y 34 to 176, the dates sit at 190, and the training
    // marks stand on 226 with their counts at 240.
    constexpr int kWidth = 640, kHeight = 260;
    constexpr int kLeft = 48, kRight = 24, kTop = 34, kBottom = 84;  // room for the sets' band
    // The first and last marks stand this far inside, so their labels fit.
    constexpr int kInside = 44;
    constexpr int kBand = kHeight - 40;  // the training marks' row
    const int plotBottom = kHeight - kBottom;

    std::vector<long long> times;
    for (const Evaluation& e : pupil.evaluations) times.push_back(secondsOf(e.date));
    for (const TrainingSet& s : pupil.sets) times.push_back(secondsOf(s.date));
    long long first = -1, last = -1;
    for (long long t : times) {
        // Unreadable dates are left out, or their -1 would disturb the range.
        if (t < 0) continue;
        if (first < 0 || t < first) first = t;
        if (last < 0 || t > last) last = t;
    }
    // Marks lie between x 92 and 572, and a date halfway through the range gives 332. With an
    // unreadable date, or no two different dates, the place follows the order instead: three marks
    // stand at 92, 332 and 572, a lone one at 332.
    const auto xAt = [&](const std::string& date, std::size_t order, std::size_t count) {
        const long long t = secondsOf(date);
        const double from = kLeft + kInside;
        const double span = kWidth - kLeft - kRight - 2 * kInside;
        if (t >= 0 && last > first)
            return from + span * static_cast<double>(t - first) / static_cast<double>(last - first);
        if (count <= 1) return from + span / 2;
        return from + span * static_cast<double>(order) / static_cast<double>(count - 1);
    };

    // Starting from 0 to 10 keeps high - low, which yAt divides by, above zero even without
    // evaluations.
    double low = 0, high = 10;
    for (const Evaluation& e : pupil.evaluations) {
        low = std::min(low, e.levelAfter);
        high = std::max(high, e.levelAfter);
    }
    // The cast truncates, so adding 4.999 first rounds up to a multiple of 5: 12 gives 16.999 / 5,
    // cut to 3, hence 15, while 10 stays 10. The next line does the same downwards, -3 giving -5.
    high = 5 * static_cast<double>(static_cast<long long>((high + 4.999) / 5));
    low = -5 * static_cast<double>(static_cast<long long>((-low + 4.999) / 5));
    // The lowest level sits at plotBottom, the highest at kTop: on a 0 to 10 axis, level 5 gives
    // 176 - 142 * 0.5 = 105.
    const auto yAt = [&](double level) {
        return plotBottom - (plotBottom - kTop) * (level - low) / (high - low);
    };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                      std::to_string(kWidth) + " " + std::to_string(kHeight) + "\" width=\"" +
                      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                      "\" role=\"img\" aria-label=\"Niveaux de " + escaped(pupil.name) + "\">\n";
    for (double level = low; level <= high + 0.001; level += 5) {
        const std::string y = number(yAt(level));
        svg += "<line class=\"grille\" x1=\"" + std::to_string(kLeft) + "\" y1=\"" + y +
               "\" x2=\"" + std::to_string(kWidth - kRight) + "\" y2=\"" + y + "\"/>";
        svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + number(yAt(level) + 4) +
               "\" text-anchor=\"end\">" + number(level) + "</text>\n";
    }
    svg += "<line class=\"axe\" x1=\"" + std::to_string(kLeft) + "\" y1=\"" +
           std::to_string(plotBottom) + "\" x2=\"" + std::to_string(kWidth - kRight) + "\" y2=\"" +
           std::to_string(plotBottom) + "\"/>\n";
    svg += "<text x=\"4\" y=\"14\">niveau</text>\n";

    const std::size_t count = pupil.evaluations.size();
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        const Evaluation& e = pupil.evaluations[i];
        path +=
            (i == 0 ? "M" : " L") + number(xAt(e.date, i, count)) + " " + number(yAt(e.levelAfter));
    }
    if (count > 1) svg += "<path class=\"niveau\" d=\"" + path + "\"/>\n";
    for (std::size_t i = 0; i < count; ++i) {
        const Evaluation& e = pupil.evaluations[i];
        const std::string x = number(xAt(e.date, i, count));
        const double y = yAt(e.levelAfter);
        svg += "<circle class=\"point\" cx=\"" + x + "\" cy=\"" + number(y) + "\" r=\"4\"><title>" +
               escaped(dayOf(e.date)) + " : niveau " + number(e.levelAfter) + ", liste " +
               listSecondsAt(e.levelAfter) + " s</title></circle>";
        svg += "<text x=\"" + x + "\" y=\"" + number(y - 8) + "\" text-anchor=\"middle\">" +
               number(e.levelAfter) + " (" + listSecondsAt(e.levelAfter) + " s)</text>\n";
        svg += "<text x=\"" + x + "\" y=\"" + std::to_string(plotBottom + 14) +
               "\" text-anchor=\"middle\">" + escaped(dayOf(e.date).substr(0, 5)) + "</text>\n";
    }
    svg += "<text x=\"4\" y=\"" + std::to_string(kBand + 4) + "\">entraîn.</text>\n";
    const std::size_t sets = pupil.sets.size();
    for (std::size_t i = 0; i < sets; ++i) {
        const TrainingSet& s = pupil.sets[i];
        const double x = xAt(s.date, i, sets);
        // The mark's height tells the right answers.
        const double h = 2 + 18.0 * s.right / std::max(1, s.trials);
        // The bottom edge stays at 226 while the height changes: 7 right out of 10 give h = 14.6
        // and y = 211.4. A set with none right is still 2 high, so it stays visible.
        svg += "<rect class=\"serie\" x=\"" + number(x - 3) + "\" y=\"" + number(kBand + 6 - h) +
               "\" width=\"6\" height=\"" + number(h) + "\"><title>" + escaped(dayOf(s.date)) +
               " : entraînement, " + std::to_string(s.right) + " sur " + std::to_string(s.trials) +
               "</title></rect>";
        svg += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(kBand + 20) +
               "\" text-anchor=\"middle\">" + std::to_string(s.right) + "/" +
               std::to_string(s.trials) + "</text>\n";
    }
    if (count == 0 && sets == 0)
        svg += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"" + std::to_string(kHeight / 2) +
               "\" text-anchor=\"middle\">aucune activité</text>\n";
    svg += "</svg>\n";
    return svg;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n <= 1 ? one : many);
}

}  // namespace

// Names, dates, reasons and the source go through escaped() before they join the markup; numbers
// and fixed texts are added directly. Any new text taken from a row needs the same.
std::string reportHtml(const ReadResult& read, const ReportOptions& options) {
    const std::vector<Pupil> pupils = pupilsOf(read.rows);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>ORBELINE — bilan du carnet de la classe</title>\n<style>" +
        std::string(kStyle) + "</style>\n</head>\n<body" +
        (options.pagePerPupil ? " class=\"par-eleve\"" : "") + ">\n";
    html += "<h1>ORBELINE — bilan du carnet de la classe</h1>\n<p class=\"source\">";
    if (!options.source.empty()) html += "Carnet : " + escaped(options.source) + ". ";
    html += plural(read.rows.size(), "ligne lue", "lignes lues") + ", " +
            plural(pupils.size(), "élève", "élèves") + ".</p>\n";

    if (!read.unreadable.empty()) {
        html += "<section class=\"illisibles\">\n<p>" +
                plural(read.unreadable.size(), "ligne n'a pas pu être lue",
                       "lignes n'ont pas pu être lues") +
                " (elles sont laissées de côté) :</p>\n<ul>\n";
        // The heading counts every unreadable row but the list stops at 50: with 53, it ends with
        // "et 3 autres".
        constexpr std::size_t kNamed = 50;
        for (std::size_t i = 0; i < read.unreadable.size() && i < kNamed; ++i)
            html += "<li>ligne " + std::to_string(read.unreadable[i].line) + " : " +
                    escaped(read.unreadable[i].reason) + "</li>\n";
        if (read.unreadable.size() > kNamed)
            html += "<li>et " + std::to_string(read.unreadable.size() - kNamed) + " autres</li>\n";
        html += "</ul>\n</section>\n";
    }

    html +=
        "<h2>La classe</h2>\n<table class=\"classe\">\n<thead><tr><th>Élève</th>"
        "<th>Séances</th><th>Évaluations</th><th>Premier niveau</th><th>Dernier niveau</th>"
        "<th>Liste au dernier niveau</th><th>Justes à la dernière évaluation</th>"
        "<th>Temps médian pour trouver le mot</th></tr></thead>\n<tbody>\n";
    for (const Pupil& p : pupils) {
        const bool evaluated = !p.evaluations.empty();
        // Does not escape its text, so give it only numbers and fixed texts.
        const auto cell = [](const std::string& text) {
            return "<td class=\"n\">" + text + "</td>";
        };
        html += "<tr><td>" + escaped(p.name) + "</td>" + cell(std::to_string(p.sessions.size())) +
                cell(std::to_string(p.evaluations.size()));
        if (evaluated) {
            const Evaluation& last = p.evaluations.back();
            // The first of these cells is the level after the first evaluation, not the one before
            // it.
            html += cell(number(p.evaluations.front().levelAfter)) + cell(number(last.levelAfter)) +
                    cell(listSecondsAt(last.levelAfter) + " s") +
                    cell(last.trials > 0
                             ? std::to_string(last.right) + " sur " + std::to_string(last.trials)
                             : "—");
        } else {
            // One dash for each cell of the other branch, so the columns stay in line.
            html += cell("—") + cell("—") + cell("—") + cell("—");
        }
        // median needs at least one value, hence the test first.
        html += cell(p.foundTimes.empty() ? "—" : decimal(median(p.foundTimes), 2) + " s");
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    html += "<p class=\"note\">" + std::string(kNote) + "</p>\n";

    for (const Pupil& p : pupils) {
        html += "<section class=\"eleve\">\n<h2>" + escaped(p.name) + "</h2>\n<p>" +
                plural(p.sessions.size(), "séance", "séances") + ", " +
                plural(p.evaluations.size(), "évaluation", "évaluations") + ", " +
                plural(p.sets.size(), "série d'entraînement", "séries d'entraînement") + ".</p>\n";
        html += chartOf(p);
        if (!p.evaluations.empty()) {
            html += "<p>Évaluations : ";
            for (std::size_t i = 0; i < p.evaluations.size(); ++i) {
                const Evaluation& e = p.evaluations[i];
                if (i > 0) html += " ; ";
                html += escaped(dayOf(e.date)) + " niveau " + number(e.levelBefore) + " → " +
                        number(e.levelAfter);
            }
            html += ".</p>\n";
        }
        // Repeated for each pupil because a section may print on a page of its own.
        html += "<p class=\"note\">" + std::string(kNote) + "</p>\n</section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace orbeline::notebook
