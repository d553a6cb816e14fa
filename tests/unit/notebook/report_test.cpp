// The teacher's report: the page for a class's notebook (three pupils over a
// term, a row a spreadsheet could not make sense of, a torn last row) is
// compared with the page checked in, and it stands alone (no script, no
// request). ORBELINE_UPDATE_GOLDEN=1 writes the page anew after a change
// that was looked at in a browser.
#include "notebook/report.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

std::string classReport(bool pagePerPupil) {
    ReportOptions options;
    options.source = "carnet.csv";
    options.pagePerPupil = pagePerPupil;
    return reportHtml(readNotebook(fileText(kData + "carnet.csv")), options);
}

TEST(NotebookReport, TheClassPageIsTheOneCheckedIn) {
    const std::string page = classReport(false);
    const std::string golden = kData + "bilan.html";
    if (std::getenv("ORBELINE_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << page;
    }
    EXPECT_EQ(page, fileText(golden));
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
    // Each pupil's row of the class table: sessions, evaluations, first and
    // last level, the list's time at it, rights in the last evaluation.
    // LEA: 10 + 16 - 4 = 22, + 17 - 3 = 36, + 15 - 5 = 46, whose list is
    // 100000 x 0.9^46 = 786 polls; three evaluations and three training sets.
    EXPECT_NE(page.find("<tr><td>LEA</td><td class=\"n\">6</td><td class=\"n\">3</td>"
                        "<td class=\"n\">22</td><td class=\"n\">46</td>"
                        "<td class=\"n\">0,39 s</td><td class=\"n\">15 sur 20</td>"),
              std::string::npos);
    // TOM: 10 + 10 - 10; the session of the torn row does not count.
    EXPECT_NE(page.find("<tr><td>TOM</td><td class=\"n\">2</td><td class=\"n\">1</td>"
                        "<td class=\"n\">10</td><td class=\"n\">10</td>"
                        "<td class=\"n\">17,43 s</td><td class=\"n\">10 sur 20</td>"),
              std::string::npos);
    // ZOÉ: 15 + 18 - 2 = 31, then + 19 - 1 = 49.
    EXPECT_NE(page.find("<tr><td>ZOÉ</td><td class=\"n\">2</td><td class=\"n\">2</td>"
                        "<td class=\"n\">31</td><td class=\"n\">49</td>"),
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

TEST(NotebookReport, OnePupilPerPrintedPageOnRequest) {
    EXPECT_EQ(classReport(false).find("<body class=\"par-eleve\">"), std::string::npos);
    EXPECT_NE(classReport(true).find("<body class=\"par-eleve\">"), std::string::npos);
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
