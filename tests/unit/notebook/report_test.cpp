// The teacher's report: the page for a class's notebook (three pupils over a
// term, a row a spreadsheet could not make sense of, a torn last row) is
// compared with the page checked in (scripts/update-bilan writes it anew
// after a change that was looked at in a browser), and it stands alone (no
// script, no request). The same rows in any order, with the dates in either
// of the notebook's forms, give the same page; a pupil's chart stays
// readable from one session (annee.csv's NINA) to a school year (its CLARA;
// annee.py writes the file).
#include "notebook/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace orbeline::notebook {
namespace {

const std::string kData = std::string(ORBELINE_SOURCE_DIR) + "/tests/unit/notebook/data/";

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ReadResult notebookOf(const std::string& name) {
    return readNotebook(fileText(kData + name));
}

std::string classReport(bool pagePerPupil) {
    ReportOptions options;
    options.source = "carnet.csv";
    options.pagePerPupil = pagePerPupil;
    return reportHtml(notebookOf("carnet.csv"), options);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The pupils' sections, in their order.
std::vector<std::string> sections(const std::string& page) {
    std::vector<std::string> out;
    for (std::size_t at = page.find("<section class=\"eleve\">"); at != std::string::npos;
         at = page.find("<section class=\"eleve\">", at + 1))
        out.push_back(page.substr(at, page.find("</section>", at) - at));
    return out;
}

TEST(NotebookReport, TheClassPageIsTheOneCheckedIn) {
    EXPECT_EQ(classReport(false), fileText(kData + "bilan.html"));
}

TEST(NotebookReport, ThePageStandsAlone) {
    const std::string page = classReport(false);
    for (const char* never : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe"})
        EXPECT_EQ(page.find(never), std::string::npos) << never;
    EXPECT_NE(page.find("@page { size: A4"), std::string::npos);
    EXPECT_NE(page.find("<svg"), std::string::npos);
}

TEST(NotebookReport, WhatTheTeacherReadsInIt) {
    const std::string page = classReport(false);
    // Each pupil's row of the class table: sessions, evaluations, the level
    // started from (before the first trial), the last level, the list's time
    // at it, rights in the last evaluation.
    // LEA: from 10, 10 + 16 - 4 = 22, + 17 - 3 = 36, + 15 - 5 = 46, whose
    // list is 100000 x 0.9^46 = 786 polls; three evaluations, three sets.
    EXPECT_NE(page.find("<tr><td>LEA</td><td class=\"n\">6</td><td class=\"n\">3</td>"
                        "<td class=\"n\">10</td><td class=\"n\">46</td>"
                        "<td class=\"n\">0,39 s</td><td class=\"n\">15 sur 20</td>"),
              std::string::npos);
    // TOM: 10 + 10 - 10; the session of the torn row does not count.
    EXPECT_NE(page.find("<tr><td>TOM</td><td class=\"n\">2</td><td class=\"n\">1</td>"
                        "<td class=\"n\">10</td><td class=\"n\">10</td>"
                        "<td class=\"n\">17,43 s</td><td class=\"n\">10 sur 20</td>"),
              std::string::npos);
    // ZOÉ: from 15, 15 + 18 - 2 = 31, then + 19 - 1 = 49.
    EXPECT_NE(page.find("<tr><td>ZOÉ</td><td class=\"n\">2</td><td class=\"n\">2</td>"
                        "<td class=\"n\">15</td><td class=\"n\">49</td>"),
              std::string::npos);
    // The unreadable rows, named.
    EXPECT_NE(page.find("2 lignes n'ont pas pu être lues"), std::string::npos);
    EXPECT_NE(page.find("<li>ligne 122 : activité inconnue « dictee »</li>"), std::string::npos);
    EXPECT_NE(page.find("<li>ligne 169 : ligne incomplète"), std::string::npos);
    // The training sets as marks, right answers out of ten.
    EXPECT_NE(page.find(">7/10</text>"), std::string::npos);
    EXPECT_NE(page.find(">9/10</text>"), std::string::npos);
    EXPECT_NE(page.find("pas une mesure de la fluence de lecture en mots par minute"),
              std::string::npos);
}

// A new pupil's `bilan` row says 0 before (the results screen's former
// level): each evaluation reads from where its first trial started.
TEST(NotebookReport, EachEvaluationFromWhereItStartedToWhereItEnded) {
    const std::string page = classReport(false);
    EXPECT_NE(page.find("Évaluations : 15/09/2026 niveau 10 → 22 ; 13/10/2026 niveau 22 → 36 ; "
                        "15/12/2026 niveau 36 → 46."),
              std::string::npos);
    EXPECT_NE(page.find("Niveau de départ : 10 (liste de 17,43 s)."), std::string::npos);
    // ZOÉ: her `bilan` row says 12 before, her first trial started at 15.
    EXPECT_NE(page.find("Évaluations : 16/09/2026 niveau 15 → 31 ; "), std::string::npos);
    EXPECT_EQ(page.find("niveau 0 →"), std::string::npos);
    EXPECT_EQ(page.find("Premier niveau"), std::string::npos);
    // One evaluation in the week still shows where the pupil came from.
    const std::string nina = sections(reportHtml(notebookOf("annee.csv"), {})).at(1);
    EXPECT_NE(nina.find("Évaluations : 14/06/2027 niveau 15 → 23."), std::string::npos);
}

// An evaluation whose 20 trials are there but whose `bilan` row is not
// (the program stopped on the results screen) still counts.
TEST(NotebookReport, AnEvaluationWithoutItsEndRowStillCounts) {
    ReadResult read = notebookOf("carnet.csv");
    std::erase_if(read.rows, [](const Row& row) { return row[kActivity] == kEndActivity; });
    const std::string page = reportHtml(read, {});
    EXPECT_NE(page.find("<tr><td>LEA</td><td class=\"n\">6</td><td class=\"n\">3</td>"
                        "<td class=\"n\">10</td><td class=\"n\">46</td>"),
              std::string::npos);
    EXPECT_NE(page.find("niveau 36 → 46."), std::string::npos);
}

// The rows as a spreadsheet may leave them: sorted newest first, shuffled,
// the dates in the form new rows have ("2026-12-24 09:15:02", the offset in
// a column of its own) or a mix of both.
std::vector<std::pair<std::string, ReadResult>> reorderings(const ReadResult& read) {
    std::vector<std::pair<std::string, ReadResult>> out;
    ReadResult r = read;
    std::reverse(r.rows.begin(), r.rows.end());
    out.emplace_back("reversed", r);
    r = read;
    std::stable_sort(r.rows.begin(), r.rows.end(),
                     [](const Row& a, const Row& b) { return a[kDate] > b[kDate]; });
    out.emplace_back("newest first", r);
    r = read;
    std::stable_sort(r.rows.begin(), r.rows.end(),
                     [](const Row& a, const Row& b) { return a[kPupil] > b[kPupil]; });
    out.emplace_back("by pupil", r);
    for (unsigned seed : {1u, 2u, 3u}) {
        r = read;
        std::shuffle(r.rows.begin(), r.rows.end(), std::mt19937(seed));
        out.emplace_back("shuffled " + std::to_string(seed), r);
    }
    const auto newForm = [](Row row) {
        std::string& date = row[kDate];
        if (date.size() > 19) date.resize(19);
        if (date.size() > 10 && date[10] == 'T') date[10] = ' ';
        return row;
    };
    r = read;
    for (Row& row : r.rows) row = newForm(row);
    out.emplace_back("new date form", r);
    r = read;
    for (std::size_t i = 0; i < r.rows.size(); i += 2) r.rows[i] = newForm(r.rows[i]);
    std::shuffle(r.rows.begin(), r.rows.end(), std::mt19937(4));
    out.emplace_back("both forms, shuffled", r);
    return out;
}

TEST(NotebookReport, TheSameRowsInAnyOrderGiveTheSamePage) {
    for (const char* file : {"carnet.csv", "annee.csv"}) {
        const ReadResult read = notebookOf(file);
        for (bool perPupil : {false, true}) {
            ReportOptions options;
            options.pagePerPupil = perPupil;
            const std::string page = reportHtml(read, options);
            for (const auto& [how, rows] : reorderings(read))
                EXPECT_EQ(reportHtml(rows, options), page) << file << ", " << how;
        }
    }
}

// The pupil's training sets, each with its height and place.
std::vector<std::string> setMarks(const std::string& svg) {
    std::vector<std::string> out;
    const std::regex mark("<rect class=\"serie\" [^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator();
         ++it)
        out.push_back(it->str());
    return out;
}

TEST(NotebookReport, TwoTrainingSetsOfOneSessionAreTwoMarks) {
    // NINA's one session: an evaluation, then two sets.
    const std::string nina = sections(reportHtml(notebookOf("annee.csv"), {})).at(1);
    const std::vector<std::string> marks = setMarks(nina);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_NE(marks[0].substr(0, marks[0].find(" y=")), marks[1].substr(0, marks[1].find(" y=")));
    // A notebook written faster than its clock: three sets of one session
    // with one date, in either order, are three sets of their own.
    ReadResult read;
    for (int set = 0; set < 3; ++set)
        for (int trial = 1; trial <= 10; ++trial)
            read.rows.push_back(
                Row{{"2026-12-24T09:15:02+01:00", "S1", "INES", "CE1", "entrainement",
                     std::to_string(trial), "colonne", "20", "4", trial <= 7 + set ? "4" : "5",
                     trial <= 7 + set ? "oui" : "non", "3,00", "1,00", "12", "12"}});
    for (bool reversed : {false, true}) {
        if (reversed) std::reverse(read.rows.begin(), read.rows.end());
        const std::string page = reportHtml(read, {});
        EXPECT_NE(page.find("3 séries d'entraînement"), std::string::npos) << reversed;
        EXPECT_EQ(setMarks(page).size(), 3u) << reversed;
        for (const char* label : {">7/10</text>", ">8/10</text>", ">9/10</text>"})
            EXPECT_NE(page.find(label), std::string::npos) << reversed << label;
    }
}

// What the chart draws, read back from its SVG: each text's box (11 px
// DejaVu Sans, whose widest digit is 7 px across, 9 px above the baseline
// and 3 below), each training mark's and each point's box.
struct Shape {
    std::string what;
    double x0, y0, x1, y1;
};

std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

double attribute(const std::string& tag, const std::string& name) {
    std::smatch m;
    const std::regex value(" " + name + "=\"([-0-9.]+)\"");
    if (!std::regex_search(tag, m, value)) ADD_FAILURE() << name << " in " << tag;
    return std::stod(m[1]);
}

std::vector<Shape> shapesOf(const std::string& svg) {
    std::vector<Shape> out;
    const std::regex text("<text ([^>]*)>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
         ++it) {
        const std::string tag = " " + (*it)[1].str(), content = (*it)[2].str();
        const double x = attribute(tag, "x"), y = attribute(tag, "y");
        const double width = 7.0 * static_cast<double>(characters(content));
        double from = x - width / 2;
        if (tag.find("text-anchor=\"start\"") != std::string::npos) from = x;
        if (tag.find("text-anchor=\"end\"") != std::string::npos) from = x - width;
        out.push_back(Shape{"text «" + content + "»", from, y - 9, from + width, y + 3});
    }
    for (const std::string& mark : setMarks(svg)) {
        const double x = attribute(mark, "x"), y = attribute(mark, "y");
        out.push_back(Shape{"set " + mark, x, y, x + attribute(mark, "width"),
                            y + attribute(mark, "height")});
    }
    const std::regex point("<circle [^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), point);
         it != std::sregex_iterator(); ++it) {
        const std::string tag = it->str();
        const double x = attribute(tag, "cx"), y = attribute(tag, "cy"), r = attribute(tag, "r");
        out.push_back(Shape{"point " + tag, x - r, y - r, x + r, y + r});
    }
    return out;
}

bool overlap(const Shape& a, const Shape& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Nothing on the chart runs into anything else but a point into a point
// (the line goes through them), and it all stays inside the picture.
void expectReadable(const std::string& svg, const std::string& who) {
    const std::vector<Shape> shapes = shapesOf(svg);
    const double width = attribute(svg, "width"), height = attribute(svg, "height");
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& a = shapes[i];
        EXPECT_TRUE(a.x0 >= 0 && a.y0 >= 0 && a.x1 <= width && a.y1 <= height)
            << who << ": " << a.what << " leaves the chart";
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            const Shape& b = shapes[j];
            if (a.what.starts_with("point") && b.what.starts_with("point")) continue;
            EXPECT_FALSE(overlap(a, b)) << who << ": " << a.what << " meets " << b.what;
        }
    }
}

TEST(NotebookReport, AChartStaysReadableFromOneSessionToASchoolYear) {
    const std::string page = reportHtml(notebookOf("annee.csv"), {});
    const std::vector<std::string> pupils = sections(page);
    ASSERT_EQ(pupils.size(), 2u);
    const std::string& year = pupils[0];  // CLARA: 36 weeks, 72 evaluations, 180 sets
    const std::string& once = pupils[1];  // NINA: one session
    expectReadable(year, "CLARA");
    expectReadable(once, "NINA");
    for (const std::string& p : sections(classReport(false))) expectReadable(p, p.substr(0, 40));
    // Every set a mark of its own, side by side.
    for (const std::string* pupil : {&year, &once}) {
        std::vector<Shape> marks;
        for (const Shape& s : shapesOf(*pupil))
            if (s.what.starts_with("set")) marks.push_back(s);
        EXPECT_EQ(marks.size(), pupil == &year ? 180u : 2u);
    }
    // The year's axis by month; the start, the last and the highest level
    // labelled, with their days; no set labelled where they cannot all be.
    for (const char* month : {">sept.</text>", ">janv.</text>", ">juin</text>"})
        EXPECT_NE(year.find(month), std::string::npos) << month;
    EXPECT_NE(year.find(">départ 15 (10,29 s)</text>"), std::string::npos);
    EXPECT_NE(year.find(">59 (0,10 s)</text>"), std::string::npos);
    EXPECT_NE(year.find(">07/09</text>"), std::string::npos);
    EXPECT_NE(year.find(">08/07</text>"), std::string::npos);
    EXPECT_EQ(year.find("/10</text>"), std::string::npos);
    // One session: its month, its day, both levels, both sets' answers.
    for (const char* label : {">juin 2027</text>", ">14/06</text>", ">départ 15 (10,29 s)</text>",
                              ">23 (4,43 s)</text>"})
        EXPECT_NE(once.find(label), std::string::npos) << label;
    EXPECT_EQ(occurrences(once, "/10</text>"), 2u);
}

// Dates no class has (year 0, year 9999, a word) still give a page, its
// chart readable, the rows of each in their order.
TEST(NotebookReport, DatesNoClassHasStillGiveAReadablePage) {
    ReadResult read;
    const char* dates[] = {"0000-00-00T00:00:00+01:00", "9999-12-31 23:59:59", "hier"};
    for (const char* date : dates)
        for (int trial = 1; trial <= 10; ++trial)
            read.rows.push_back(Row{{date, std::string("S") + date, "INES", "CE1", "entrainement",
                                     std::to_string(trial), "colonne", "20", "4", "4", "oui",
                                     "3,00", "1,00", "12", "12"}});
    const std::string page = reportHtml(read, {});
    EXPECT_NE(page.find("3 séries d'entraînement"), std::string::npos);
    const std::vector<std::string> pupils = sections(page);
    ASSERT_EQ(pupils.size(), 1u);
    expectReadable(pupils[0], "INES");
    EXPECT_EQ(setMarks(pupils[0]).size(), 3u);
}

constexpr const char* kLevelNote = "pas une mesure de la fluence de lecture en mots par minute";

TEST(NotebookReport, OnePupilPerPrintedPageOnRequest) {
    EXPECT_EQ(classReport(false).find("<body class=\"par-eleve\">"), std::string::npos);
    EXPECT_NE(classReport(true).find("<body class=\"par-eleve\">"), std::string::npos);
}

// Each pupil's page can be handed to a family: whose it is, the class, the
// period and the day it was printed (given, so the page is the same for the
// same rows); what a level means is said once, not under every pupil.
TEST(NotebookReport, EachPupilsPageSaysWhoseWhatAndWhen) {
    ReportOptions options;
    options.pagePerPupil = true;
    options.printedOn = "2027-06-30";
    const std::string page = reportHtml(notebookOf("carnet.csv"), options);
    const std::vector<std::string> pupils = sections(page);
    ASSERT_EQ(pupils.size(), 3u);
    const char* expected[][3] = {
        {"<h2>LEA</h2>", "Classe : CE1.", "Période : du 15/09/2026 au 15/12/2026."},
        {"<h2>TOM</h2>", "Classe : CE1.", "Période : du 15/09/2026 au 06/10/2026."},
        {"<h2>ZOÉ</h2>", "Classe : CE1.", "Période : du 16/09/2026 au 16/11/2026."}};
    for (std::size_t i = 0; i < pupils.size(); ++i) {
        EXPECT_NE(pupils[i].find("ORBELINE — bilan de l'élève, imprimé le 30/06/2027"),
                  std::string::npos)
            << i;
        for (const char* part : expected[i])
            EXPECT_NE(pupils[i].find(part), std::string::npos) << part;
    }
    EXPECT_EQ(occurrences(page, kLevelNote), 1u);
    EXPECT_EQ(occurrences(classReport(false), kLevelNote), 1u);
    // The day given is the day shown, in either form of a date.
    options.printedOn = "2027-01-04 08:30:00";
    EXPECT_NE(reportHtml(notebookOf("carnet.csv"), options).find("imprimé le 04/01/2027"),
              std::string::npos);
    // The class page is the same whatever the day.
    ReportOptions later;
    later.source = "carnet.csv";
    later.printedOn = "2030-01-01";
    EXPECT_EQ(reportHtml(notebookOf("carnet.csv"), later), classReport(false));
}

// A report of some days: the class table, the pupils and their charts from
// those days' rows only; each pupil's start is the level before its first
// trial of the period. Before, inside, across the end of and after the
// rows, and open on either side.
TEST(NotebookReport, APeriodCoversItsDaysOnly) {
    struct Case {
        Period period;
        const char* said;
        std::size_t rows;
        std::vector<std::string> table;  // each pupil's name, sessions, evaluations, start, last
    };
    const Case cases[] = {
        {{"2026-01-01", "2026-08-31"}, "Période : du 01/01/2026 au 31/08/2026.", 0, {}},
        // LEA: the set of 06/10 (from 22), the evaluation of 13/10; TOM's set.
        {{"2026-10-01", "2026-10-31"},
         "Période : du 01/10/2026 au 31/10/2026.",
         41,
         {"LEA 2 1 22 36", "TOM 1 0 10 —"}},
        // The torn row of TOM's last session is no row: TOM is not there.
        {{"2026-11-16", "2027-01-31"},
         "Période : du 16/11/2026 au 31/01/2027.",
         52,
         {"LEA 2 1 36 46", "ZOÉ 1 1 31 49"}},
        {{"2027-01-01", ""}, "Période : depuis le 01/01/2027.", 0, {}},
        {{"", "2026-09-15"},
         "Période : jusqu'au 15/09/2026.",
         42,
         {"LEA 1 1 10 22", "TOM 1 1 10 10"}},
        {{"2026-09-16", "2026-09-16"}, "Période : le 16/09/2026.", 21, {"ZOÉ 1 1 15 31"}},
    };
    const std::regex pupilRow(
        "<tr><td>([^<]*)</td><td class=\"n\">([^<]*)</td><td class=\"n\">([^<]*)</td>"
        "<td class=\"n\">([^<]*)</td><td class=\"n\">([^<]*)</td>");
    for (const Case& c : cases) {
        ReportOptions options;
        options.period = c.period;
        const std::string page = reportHtml(notebookOf("carnet.csv"), options);
        const std::string where = c.period.from + " " + c.period.to;
        EXPECT_NE(page.find("<p class=\"periode\">" + std::string(c.said) + "</p>"),
                  std::string::npos)
            << where;
        EXPECT_NE(page.find("lignes lues, dont " + std::to_string(c.rows) + " de la période, " +
                            std::to_string(c.table.size()) +
                            (c.table.size() > 1 ? " élèves." : " élève.")),
                  std::string::npos)
            << where;
        std::vector<std::string> table;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), pupilRow);
             it != std::sregex_iterator(); ++it)
            table.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " +
                            (*it)[4].str() + " " + (*it)[5].str());
        EXPECT_EQ(table, c.table) << where;
        EXPECT_EQ(sections(page).size(), c.table.size()) << where;
    }
    // Each pupil's chart and dates are the period's.
    ReportOptions october;
    october.period = {"2026-10-01", "2026-10-31"};
    const std::string lea = sections(reportHtml(notebookOf("carnet.csv"), october)).at(0);
    EXPECT_NE(lea.find("Période : du 06/10/2026 au 13/10/2026."), std::string::npos);
    EXPECT_NE(lea.find("Évaluations : 13/10/2026 niveau 22 → 36."), std::string::npos);
    EXPECT_NE(lea.find("06/10/2026 : niveau de départ 22"), std::string::npos);
    EXPECT_EQ(lea.find("15/09/2026"), std::string::npos);
}

// A period that holds every row gives the page of the whole notebook, but
// for the heading, which says which it is.
TEST(NotebookReport, APeriodOverEveryRowLosesNothing) {
    ReportOptions all;
    all.period = {"2026-09-01", "2026-12-31"};
    const std::string whole = classReport(false);
    const std::string period = reportHtml(notebookOf("carnet.csv"), all);
    EXPECT_NE(whole.find("<p class=\"periode\">Période : tout le carnet.</p>"), std::string::npos);
    const auto body = [](const std::string& page) { return page.substr(page.find("<h2>")); };
    EXPECT_EQ(body(period), body(whole));
}

// An evaluation that runs past midnight belongs to the day of its result:
// wholly in the next day's report, with the level it started from, and
// wholly out of the first day's. Rows in the form new rows have.
TEST(NotebookReport, AnEvaluationIsNeverCutByThePeriod) {
    std::string csv =
        "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
        "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc\n";
    const auto at = [](int day, int seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:%02d", day, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
        return std::string(text);
    };
    const auto line = [&](const std::string& date, const std::string& session,
                          const std::string& activity, int trial, bool right, int before,
                          int after) {
        return date + ";" + session + ";ANA;CE1;" + activity + ";" +
               (trial > 0 ? std::to_string(trial) : "") + ";" +
               (trial > 0
                    ? (activity == "evaluation" ? "deux colonnes;40;3;3;" : "colonne;20;3;3;") +
                          std::string(right ? "oui" : "non") + ";10,00;2,00;"
                    : ";;;;;;;") +
               std::to_string(before) + ";" + std::to_string(after) + ";+01:00\n";
    };
    // Monday evening a set at 12, then an evaluation from 23:59:50 whose
    // trials run into Tuesday; Tuesday morning a set at the new level.
    int level = 12;
    for (int t = 1; t <= 10; ++t)
        csv += line(at(7, 23 * 3600 + 40 * 60 + t), "S1", "entrainement", t, true, 12, 12);
    for (int t = 1; t <= 20; ++t) {
        const int second = 23 * 3600 + 59 * 60 + 50 + t * 2;
        const std::string date = second < 86400 ? at(7, second) : at(8, second - 86400);
        const bool right = t % 5 != 0;
        csv += line(date, "S1", "evaluation", t, right, level, level + (right ? 1 : -1));
        level += right ? 1 : -1;
    }
    csv += line(at(8, 35), "S1", "bilan", 0, true, 12, level);
    for (int t = 1; t <= 10; ++t)
        csv += line(at(8, 9 * 3600 + t), "S2", "entrainement", t, true, level, level);
    const ReadResult read = readNotebook(csv);
    ASSERT_TRUE(read.unreadable.empty());
    ASSERT_EQ(read.rows.size(), 41u);
    const std::string cells = "<td class=\"n\">";
    const std::pair<Period, std::string> cases[] = {
        {{"2026-12-07", "2026-12-07"},
         "<tr><td>ANA</td>" + cells + "1</td>" + cells + "0</td>" + cells + "12</td>" + cells +
             "—</td>"},
        {{"2026-12-08", "2026-12-08"},
         "<tr><td>ANA</td>" + cells + "2</td>" + cells + "1</td>" + cells + "12</td>" + cells +
             "24</td>" + cells + "3,99 s</td>" + cells + "16 sur 20</td>"},
        {{"2026-12-07", "2026-12-08"},
         "<tr><td>ANA</td>" + cells + "2</td>" + cells + "1</td>" + cells + "12</td>" + cells +
             "24</td>"},
    };
    for (const auto& [period, row] : cases) {
        ReportOptions options;
        options.period = period;
        const std::string page = reportHtml(read, options);
        EXPECT_NE(page.find(row), std::string::npos) << period.from << " " << period.to;
    }
}

// A pupil with a learning plan beside one without: the class table names
// the measures and marks the levels reached with them, the list times are
// the longer ones, the chart draws them hollow in their own mark with a
// legend and never joins them by a line to levels reached without.
TEST(NotebookReport, LevelsReachedWithAMeasureAreMarkedApart) {
    const std::string header =
        "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
        "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc;mesures\n";
    const auto trial = [](const std::string& date, const std::string& pupil,
                          const std::string& activity, int number, int before, int after,
                          const std::string& measures) {
        return date + ";S;" + pupil + ";CP;" + activity + ";" + std::to_string(number) +
               ";colonne;20;3;3;oui;10,00;1,00;" + std::to_string(before) + ";" +
               std::to_string(after) + ";+01:00;" + measures + "\n";
    };
    const auto end = [](const std::string& date, const std::string& pupil, int before, int after,
                        const std::string& measures) {
        return date + ";S;" + pupil + ";CP;bilan;;;;;;;;;" + std::to_string(before) + ";" +
               std::to_string(after) + ";+01:00;" + measures + "\n";
    };
    const std::string plan = "temps majoré 1/3 + lettres espacées";
    std::string text = header;
    // LEA: one evaluation before the class list named her, one after, and a
    // training set with the measures.
    text += trial("2026-11-02 09:00:00", "LEA", "evaluation", 1, 10, 11, "");
    text += end("2026-11-02 09:01:00", "LEA", 0, 11, "");
    text += trial("2026-11-09 09:00:00", "LEA", "evaluation", 1, 11, 12, plan);
    text += end("2026-11-09 09:01:00", "LEA", 11, 12, plan);
    for (int i = 1; i <= 10; ++i)
        text += trial("2026-11-09 09:1" + std::to_string(i - 1) + ":00", "LEA", "entrainement", i,
                      12, 12, plan);
    text += trial("2026-11-02 10:00:00", "TOM", "evaluation", 1, 11, 12, "");
    text += end("2026-11-02 10:01:00", "TOM", 11, 12, "");
    const ReadResult read = readNotebook(text);
    ASSERT_TRUE(read.unreadable.empty());
    const std::string page = reportHtml(read, ReportOptions{});
    // The same level 12: its list 14,12 s without the measure, 18,83 s with
    // a third more (100000 x 0.9^12 = 28243 polls, 37657 with a third).
    EXPECT_NE(page.find("<th>Élève</th><th>Mesures du plan d'accompagnement</th>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>LEA</td><td>temps majoré 1/3, lettres espacées</td>"
                        "<td class=\"n\">1</td><td class=\"n\">2</td><td class=\"n\">10</td>"
                        "<td class=\"n\"><span title=\"avec " +
                        plan + "\">◇ 12</span></td><td class=\"n\">18,83 s</td>"),
              std::string::npos)
        << page.substr(page.find("<tbody>"), 900);
    EXPECT_NE(page.find("<tr><td>TOM</td><td>—</td><td class=\"n\">1</td><td class=\"n\">1</td>"
                        "<td class=\"n\">11</td><td class=\"n\">12</td>"
                        "<td class=\"n\">14,12 s</td>"),
              std::string::npos);
    EXPECT_NE(page.find("◇ : niveau atteint avec une mesure du plan d'accompagnement"),
              std::string::npos);
    const std::vector<std::string> pupils = sections(page);
    ASSERT_EQ(pupils.size(), 2u);
    const std::string& lea = pupils[0];
    const std::string& tom = pupils[1];
    EXPECT_NE(lea.find("<p class=\"mesures\">Mesures du plan d'accompagnement : temps majoré 1/3, "
                       "lettres espacées.</p>"),
              std::string::npos);
    EXPECT_NE(lea.find(">avec une mesure du plan : temps majoré 1/3, lettres espacées</text>"),
              std::string::npos);
    // The level reached with the measures: a hollow diamond, its title with
    // the longer list; the start and the first level are dots, one line
    // between them only.
    EXPECT_EQ(occurrences(lea, "<path class=\"mesure\""), 2u);  // the mark and the legend's
    EXPECT_NE(lea.find("09/11/2026 : évaluation, niveau 11 → 12, liste 18,83 s, avec " + plan),
              std::string::npos);
    EXPECT_EQ(occurrences(lea, "<circle class=\"depart\""), 1u);
    EXPECT_EQ(occurrences(lea, "<circle class=\"point\""), 1u);
    EXPECT_EQ(occurrences(lea, "<path class=\"niveau\" d=\"M"), 1u);
    EXPECT_EQ(occurrences(lea, "<path class=\"niveau-mesure\""), 0u);
    const std::size_t line = lea.find("<path class=\"niveau\" d=\"M");
    EXPECT_EQ(occurrences(lea.substr(line, lea.find("/>", line) - line), " L"), 1u);
    // The training set with the measures: a hollow bar of its own.
    EXPECT_EQ(occurrences(lea, "<rect class=\"serie-mesure\""), 2u);  // the bar and the legend's
    EXPECT_EQ(occurrences(lea, "<rect class=\"serie\""), 0u);
    EXPECT_NE(lea.find("entraînement, 10 sur 10, avec " + plan), std::string::npos);
    EXPECT_NE(lea.find("niveau 11 → 12 (◇ avec " + plan + ")"), std::string::npos);
    // TOM's section: no measure anywhere.
    EXPECT_EQ(tom.find("mesure"), std::string::npos);
    // A class without any measure has no such column nor note.
    const std::string without = reportHtml(
        readNotebook(header + trial("2026-11-02 10:00:00", "TOM", "evaluation", 1, 11, 12, "") +
                     end("2026-11-02 10:01:00", "TOM", 11, 12, "")),
        ReportOptions{});
    EXPECT_EQ(without.find("Mesures du plan"), std::string::npos);
    EXPECT_EQ(without.find("◇"), std::string::npos);
}

TEST(NotebookReport, AnEmptyNotebookStillGivesAPage) {
    const std::string page = reportHtml(readNotebook(fileStart()), {});
    EXPECT_NE(page.find("0 ligne lue, 0 élève."), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST(NotebookReport, NamesAreEscaped) {
    ReadResult read;
    read.rows.push_back(Row{{"2026-12-24T09:00:00+01:00", "S", "<B>&", "CP", "bilan", "", "", "",
                             "", "", "", "", "", "0", "5"}});
    const std::string page = reportHtml(read, {});
    EXPECT_EQ(page.find("<B>&"), std::string::npos);
    EXPECT_NE(page.find("&lt;B&gt;&amp;"), std::string::npos);
}

}  // namespace
}  // namespace orbeline::notebook
