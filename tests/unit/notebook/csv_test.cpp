// The notebook's file: written as a French spreadsheet opens it, read back
// from whatever a spreadsheet or a power cut made of it.
#include "notebook/csv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orbeline::notebook {
namespace {

const std::string kHeader =
    "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
    "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc";

Row sampleTrial() {
    return Row{{"2026-12-24T09:15:02", "S1", "ZOE", "CP", "evaluation", "1", "deux colonnes", "40",
                "12", "12", "oui", "29,52", "1,05", "5", "6", "+01:00"}};
}
Row sampleEnd() {
    return Row{{"2026-12-24T09:20:00", "S1", "ZOE", "CP", "bilan", "", "", "", "", "", "", "", "",
                "0", "25", "+01:00"}};
}

std::string names(const ReadResult& result) {
    std::string text;
    for (const Unreadable& u : result.unreadable)
        text += std::to_string(u.line) + ": " + u.reason + "\n";
    return text;
}

TEST(NotebookFile, StartsWithTheByteOrderMarkAndTheHeader) {
    EXPECT_EQ(fileStart(), "\xEF\xBB\xBF" + kHeader + ";mesures;niveau_repris\n");
}

TEST(NotebookFile, OneLinePerRowQuotedWhereNeeded) {
    EXPECT_EQ(csvLine(sampleTrial()),
              "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;"
              "29,52;1,05;5;6;+01:00\n");
    Row odd = sampleTrial();
    odd[kPupil] = "A;B\"C";
    odd[kAnswer] = "1,";
    EXPECT_EQ(csvLine(odd),
              "2026-12-24 09:15:02;S1;\"A;B\"\"C\";CP;evaluation;1;deux colonnes;40;12;"
              "1,;oui;29,52;1,05;5;6;+01:00\n");
}

TEST(NotebookFile, CommasForAFileASpreadsheetSavedWithThem) {
    const std::string line = csvLine(sampleTrial(), ',');
    EXPECT_EQ(line,
              "2026-12-24 09:15:02,S1,ZOE,CP,evaluation,1,deux colonnes,40,12,12,oui,"
              "\"29,52\",\"1,05\",5,6,+01:00\n");
    const std::string header =
        "date,seance,eleve,classe_max,activite,essai,disposition,mots,rang,reponse,juste,"
        "temps_liste_s,temps_trouve_s,niveau_avant,niveau_apres,decalage_utc\n";
    const ReadResult result = readNotebook(header + line);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0], sampleTrial());
}

TEST(NotebookFile, ReadsBackWhatItWrites) {
    Row odd = sampleTrial();
    odd[kPupil] = "A;B\"C";
    const std::string text =
        fileStart() + csvLine(sampleTrial()) + csvLine(odd) + csvLine(sampleEnd());
    const ReadResult result = readNotebook(text);
    EXPECT_EQ(names(result), "");
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[0], sampleTrial());
    EXPECT_EQ(result.rows[1], odd);
    EXPECT_EQ(result.rows[2], sampleEnd());
}

TEST(NotebookFile, ATornLastRowIsCountedAndTheRestKept) {
    const std::string whole = csvLine(sampleTrial());
    // Cut at every place inside the last row: never a wrong row, never fatal;
    // without only its line end it is whole.
    for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut) {
        const std::string text = fileStart() + csvLine(sampleEnd()) + whole.substr(0, cut);
        const ReadResult result = readNotebook(text);
        ASSERT_EQ(result.rows.size(), 1u) << cut;
        EXPECT_EQ(result.rows[0], sampleEnd());
        ASSERT_EQ(result.unreadable.size(), 1u) << cut << names(result);
        EXPECT_EQ(result.unreadable[0].line, 3);
        EXPECT_NE(result.unreadable[0].reason.find("incomplète"), std::string::npos);
    }
    const ReadResult whole_but_end = readNotebook(fileStart() + whole.substr(0, whole.size() - 1));
    EXPECT_EQ(whole_but_end.rows.size(), 1u);
    EXPECT_TRUE(whole_but_end.unreadable.empty());
}

TEST(NotebookFile, ASpreadsheetResavedFileReadsTheSame) {
    // Commas, CRLF, no byte-order mark, every cell quoted, Latin-1, the
    // date in the spreadsheet's form, decimal points, an empty row and
    // extra empty cells at the ends.
    const std::string text =
        "\"date\",\"seance\",\"eleve\",\"classe_max\",\"activite\",\"essai\",\"disposition\","
        "\"mots\",\"rang\",\"reponse\",\"juste\",\"temps_liste_s\",\"temps_trouve_s\","
        "\"niveau_avant\",\"niveau_apres\"\r\n"
        "\"24/12/2026 09:15:02\",\"S1\",\"ZO\xC9\",\"CP\",\"evaluation\",\"1\",\"deux colonnes\","
        "\"40\",\"12\",\"12\",\"OUI\",\"29.52\",\"1.05\",\"5\",\"6\",,\r\n"
        ",,,,,,,,,,,,,,\r\n"
        "2026-12-24T09:20:00+01:00,S1,ZO\xC9,CP,bilan,,,,,,,,,0,25\r\n";
    const ReadResult result = readNotebook(text);
    EXPECT_EQ(names(result), "");
    ASSERT_EQ(result.rows.size(), 2u);
    Row trial = sampleTrial();
    trial[kUtcOffset] = "";  // the spreadsheet's form has none
    trial[kPupil] = "ZOÉ";
    EXPECT_EQ(result.rows[0], trial);
    Row end = sampleEnd();
    end[kPupil] = "ZOÉ";
    EXPECT_EQ(result.rows[1], end);
}

TEST(NotebookFile, SemicolonsWithTheMarkAndCrlfAsLibreOfficeSavesThem) {
    std::string text = fileStart() + csvLine(sampleTrial()) + csvLine(sampleEnd());
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ReadResult result = readNotebook(crlf);
    EXPECT_EQ(names(result), "");
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0], sampleTrial());
}

TEST(NotebookFile, AnOlderHeaderAndFilesPutEndToEnd) {
    // An older version without the found time; then this version's file
    // appended after it, mark and header included.
    const std::string text =
        "date;seance;eleve;activite;essai;rang;reponse;juste;niveau_avant;niveau_apres;remarque\n"
        "2026-09-01T10:00:00+02:00;A;LEO;evaluation;3;7;7;oui;10;11;rien\n" +
        fileStart() + csvLine(sampleTrial());
    const ReadResult result = readNotebook(text);
    EXPECT_EQ(names(result), "");
    ASSERT_EQ(result.rows.size(), 2u);
    const Row old{{"2026-09-01T10:00:00", "A", "LEO", "", "evaluation", "3", "", "", "7", "7",
                   "oui", "", "", "10", "11", "+02:00"}};
    EXPECT_EQ(result.rows[0], old);
    EXPECT_EQ(result.rows[1], sampleTrial());
}

TEST(NotebookFile, RowsItCannotReadAreNamedNeverFatal) {
    const std::string text =
        fileStart() +                                                       // line 1
        csvLine(sampleTrial()) +                                            // 2
        "n'importe quoi\n" +                                                // 3
        "x;S1;ZOE;CP;dictee;1;;;;;oui;;;1;1;\n"                             // 4
        "x;S1;;CP;bilan;;;;;;;;;1;1;\n"                                     // 5
        "x;S1;ZOE;CP;evaluation;1;;;;;peut-etre;;;1;1;\n"                   // 6
        "x;S1;ZOE;CP;evaluation;1;;;;;oui;vite;;1;1;\n"                     // 7
        "x;S1;ZOE;CP;evaluation;1;;;;;oui;99999999999999999999999;;1;1;\n"  // 8
        "x;S1;ZOE;CP;bilan;;;;;;;;;0;99999999;\n"                           // 9
        "\"x;S1\nZOE\";CP\n" +                                              // 10-11
        csvLine(sampleEnd()) +                                              // 12
        std::string("\x01\xFF\xFE;;;\n");                                   // 13
    const ReadResult result = readNotebook(text);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(names(result),
              "3: 1 case au lieu de 16\n"
              "4: activité inconnue « dictee »\n"
              "5: pas de nom d'élève\n"
              "6: la colonne juste vaut « peut-etre »\n"
              "7: un temps illisible\n"
              "8: un temps illisible\n"
              "9: un niveau illisible « 99999999 »\n"
              "10: 2 cases au lieu de 16\n"
              "13: 4 cases au lieu de 16\n");
}

TEST(NotebookFile, AnEmptyOrHeaderOnlyFileHasNoRows) {
    for (const std::string& text : {std::string(), fileStart(), std::string("\xEF\xBB\xBF")}) {
        const ReadResult result = readNotebook(text);
        EXPECT_TRUE(result.rows.empty());
        EXPECT_TRUE(result.unreadable.empty());
    }
}

TEST(NotebookFile, MergingAddsOnlyRowsNotThereYet) {
    std::vector<Row> rows{sampleTrial()};
    Row other = sampleTrial();
    other[kTrial] = "2";
    EXPECT_EQ(mergeRows(rows, {sampleTrial(), other, sampleEnd(), other}), 2u);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], other);
    EXPECT_EQ(rows[2], sampleEnd());
    EXPECT_EQ(mergeRows(rows, rows), 0u);
}

TEST(NotebookFile, DecimalsWithCommaOrPoint) {
    double v = 0;
    EXPECT_TRUE(parseDecimal("29,52", v));
    EXPECT_DOUBLE_EQ(v, 29.52);
    EXPECT_TRUE(parseDecimal(" 3.5 ", v));
    EXPECT_DOUBLE_EQ(v, 3.5);
    EXPECT_TRUE(parseDecimal("-2", v));
    EXPECT_DOUBLE_EQ(v, -2);
    EXPECT_FALSE(parseDecimal("", v));
    EXPECT_FALSE(parseDecimal("1,2,3", v));
    EXPECT_FALSE(parseDecimal("vite", v));
}

// Every date a notebook may hold comes out in one form, whatever wrote it;
// written again, it is the form spreadsheets recognise.
TEST(NotebookDates, EveryFormReadsAsOneAndIsWrittenAsSpreadsheetsRecogniseIt) {
    struct Case {
        const char* name;
        const char* dateCell;
        const char* offsetCell;
        const char* date;     // as read
        const char* offset;   // as read
        const char* written;  // the date cell written again
    };
    const Case cases[] = {
        {"this version", "2026-12-24 09:15:02", "+01:00", "2026-12-24T09:15:02", "+01:00",
         "2026-12-24 09:15:02"},
        {"earlier versions", "2026-12-24T09:15:02+01:00", "", "2026-12-24T09:15:02", "+01:00",
         "2026-12-24 09:15:02"},
        {"earlier, west of UTC", "2026-07-01T08:00:00-03:30", "", "2026-07-01T08:00:00", "-03:30",
         "2026-07-01 08:00:00"},
        {"earlier, basic offset", "2026-07-01T08:00:00+0200", "", "2026-07-01T08:00:00", "+02:00",
         "2026-07-01 08:00:00"},
        {"UTC", "2026-07-01T08:00:00Z", "", "2026-07-01T08:00:00", "+00:00", "2026-07-01 08:00:00"},
        {"a spreadsheet's", "24/12/2026 09:15:02", "", "2026-12-24T09:15:02", "",
         "2026-12-24 09:15:02"},
        {"a spreadsheet's, no seconds", "24/12/2026 09:15", "+01:00", "2026-12-24T09:15:00",
         "+01:00", "2026-12-24 09:15:00"},
        {"no seconds", "2026-12-24 09:15", "", "2026-12-24T09:15:00", "", "2026-12-24 09:15:00"},
        {"an offset without its colon", "2026-12-24 09:15:02", "+0100", "2026-12-24T09:15:02",
         "+01:00", "2026-12-24 09:15:02"},
        // LibreOffice Calc takes the offset for a time and saves it so.
        {"the offset as Calc saves it", "2026-12-24 09:15:02", "01:00:00", "2026-12-24T09:15:02",
         "+01:00", "2026-12-24 09:15:02"},
        {"a negative one", "2026-07-01 08:00:00", "-03:30:00", "2026-07-01T08:00:00", "-03:30",
         "2026-07-01 08:00:00"},
        {"not a date: kept", "lundi", "", "lundi", "", "lundi"},
        {"a thirteenth month: kept", "2026-13-24 09:15:02", "", "2026-13-24 09:15:02", "",
         "2026-13-24 09:15:02"},
        {"a thirteenth month, earlier form: kept", "2026-13-24T09:15:02", "", "2026-13-24T09:15:02",
         "", "2026-13-24T09:15:02"},
        {"a control inside: kept",
         "2026-09-15T09:10\x01"
         "00",
         "",
         "2026-09-15T09:10\x01"
         "00",
         "",
         "2026-09-15T09:10\x01"
         "00"},
    };
    for (const Case& c : cases) {
        const std::string line =
            std::string(c.dateCell) + ";S1;ZOE;CP;bilan;;;;;;;;;0;25;" + c.offsetCell + "\n";
        const ReadResult read = readNotebook(fileStart() + line);
        ASSERT_EQ(read.rows.size(), 1u) << c.name << names(read);
        EXPECT_EQ(read.rows[0][kDate], c.date) << c.name;
        EXPECT_EQ(read.rows[0][kUtcOffset], c.offset) << c.name;
        const std::string written = csvLine(read.rows[0]);
        EXPECT_EQ(written.substr(0, written.find(';')), c.written) << c.name;
        const ReadResult again = readNotebook(fileStart() + written);
        ASSERT_EQ(again.rows.size(), 1u) << c.name;
        EXPECT_EQ(again.rows[0], read.rows[0]) << c.name;
    }
    const ReadResult bad =
        readNotebook(fileStart() + "2026-12-24 09:15:02;S1;ZOE;CP;bilan;;;;;;;;;0;25;midi\n");
    EXPECT_EQ(names(bad), "2: un décalage horaire illisible « midi »\n");
}

TEST(NotebookDates, StampedFromTheLocalTimeAndItsOffset) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = 8;
    local.tm_min = 5;
    local.tm_sec = 7;
    struct Case {
        long secondsEast;
        const char* offset;
    };
    for (const Case& c : {Case{3600, "+01:00"}, Case{7200, "+02:00"}, Case{0, "+00:00"},
                          Case{-12600, "-03:30"}, Case{20700, "+05:45"}}) {
        Row row = sampleEnd();
        stampDate(row, local, c.secondsEast);
        EXPECT_EQ(row[kDate], "2026-03-09T08:05:07") << c.offset;
        EXPECT_EQ(row[kUtcOffset], c.offset);
        EXPECT_EQ(csvLine(row).substr(0, 20), "2026-03-09 08:05:07;") << c.offset;
        EXPECT_EQ(csvLine(row).substr(csvLine(row).size() - 8), std::string(";") + c.offset + "\n");
    }
}

// A cell a spreadsheet would evaluate is written as text, and read back as
// it was typed; numbers stay numbers.
TEST(NotebookCells, FormulasAreWrittenAsTextAndReadBackAsTyped) {
    struct Case {
        const char* name;
        std::string cell;
        std::string written;
    };
    const Case cases[] = {
        {"equals", "=A1<B9", "'=A1<B9"},
        {"a link", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"plus", "+1+1", "'+1+1"},
        {"minus", "-1+A1", "'-1+A1"},
        {"at", "@SUM(A1)", "'@SUM(A1)"},
        {"tab", "\t=1", "'\t=1"},
        {"carriage return", "\r=1", "\"'\r=1\""},
        {"an apostrophe already", "'=1", "''=1"},
        {"an apostrophe alone", "'A", "'A"},
        {"a negative level", "-18", "-18"},
        {"a negative decimal", "-3,5", "\"-3,5\""},
        {"a plain name", "LEA", "LEA"},
        {"a lone minus", "-", "'-"},
        {"an offset from UTC", "+01:00", "+01:00"},
    };
    for (const Case& c : cases) {
        Row row = sampleEnd();
        row[kPupil] = c.cell;
        // ',' shows the quoting of a decimal comma too.
        const std::string line = csvLine(row, ',');
        const std::size_t start = std::string("2026-12-24 09:20:00,S1,").size();
        EXPECT_EQ(line.substr(start, c.written.size() + 1), c.written + ",") << c.name;
        const ReadResult read = readNotebook(fileStart() + csvLine(row));
        ASSERT_EQ(read.rows.size(), 1u) << c.name << names(read);
        EXPECT_EQ(read.rows[0][kPupil], c.cell) << c.name;
    }
}

// Read, written again, read back: the same rows, for every cell the reader
// takes; what it cannot take as a finite value in range is named.
TEST(NotebookRoundTrip, WhatIsReadIsWrittenAndReadTheSame) {
    struct Case {
        const char* name;
        std::string cell;  // the pupil's cell, as the file holds it
        std::string read;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"a quoted cell of blanks", "\"   \"", "   "},
        {"blanks around a name", "\"  LEA \"", "  LEA "},
        {"a tab inside quotes", "\"\tLEA\"", "\tLEA"},
        {"blanks unquoted are trimmed", "  LEA ", "LEA"},
        {"a name with a separator", "\"A;B\"", "A;B"},
    };
    for (const Case& c : cases) {
        const ReadResult read = readNotebook(fileStart() + "2026-12-24 09:20:00;S1;" + c.cell +
                                             ";CP;bilan;;;;;;;;;0;25;\n");
        ASSERT_EQ(read.rows.size(), 1u) << c.name << names(read);
        EXPECT_EQ(read.rows[0][kPupil], c.read) << c.name;
        for (int pass = 1; pass <= 3; ++pass) {
            const ReadResult again = readNotebook(fileStart() + csvLine(read.rows[0]));
            ASSERT_EQ(again.rows.size(), 1u) << c.name << " pass " << pass;
            EXPECT_EQ(again.rows[0], read.rows[0]) << c.name << " pass " << pass;
        }
    }
    // Two marks before a row's first cell: one is the file's, the other the
    // cell's, and it stays through every pass.
    const std::string marked = bom + bom + "2026-12-24 09:20:00;S1;ZOE;CP;bilan;;;;;;;;;0;25;\n";
    std::string text = fileStart().substr(bom.size()) + marked.substr(bom.size());
    const ReadResult first = readNotebook(fileStart() + bom + "x;S1;ZOE;CP;bilan;;;;;;;;;0;25;\n");
    ASSERT_EQ(first.rows.size(), 1u) << names(first);
    EXPECT_EQ(first.rows[0][kDate], bom + "x");
    Row row = first.rows[0];
    for (int pass = 1; pass <= 3; ++pass) {
        const ReadResult again = readNotebook(fileStart() + csvLine(row));
        ASSERT_EQ(again.rows.size(), 1u) << "pass " << pass;
        EXPECT_EQ(again.rows[0], first.rows[0]) << "pass " << pass;
        row = again.rows[0];
    }
}

TEST(NotebookRoundTrip, EveryNumberTakenIsFiniteAndInRange) {
    struct Case {
        const char* name;
        std::string listTime, level, trial;
        const char* reason;  // empty: read
    };
    const std::string many(400, '9');
    const Case cases[] = {
        {"400 digits after the comma", "1," + many, "5", "1", ""},
        {"400 digits before it", many + ",5", "5", "1", "un temps illisible"},
        {"a level of 400 digits", "1,00", many, "1", "un niveau illisible"},
        {"a level of 400 decimals", "1,00", "5," + many, "1", ""},
        {"a trial number too long", "1,00", "5", many, "numéro d'essai illisible"},
        {"trial zero", "1,00", "5", "0", "numéro d'essai illisible"},
        {"a negative trial", "1,00", "5", "-3", "numéro d'essai illisible"},
        {"a negative time", "-1,00", "5", "1", "un temps illisible"},
    };
    for (const Case& c : cases) {
        const std::string line = "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;" + c.trial +
                                 ";deux colonnes;40;12;12;oui;" + c.listTime + ";;" + c.level +
                                 ";" + c.level + ";\n";
        const ReadResult read = readNotebook(fileStart() + line);
        if (*c.reason == '\0') {
            ASSERT_EQ(read.rows.size(), 1u) << c.name << names(read);
            double value = 0;
            EXPECT_TRUE(parseDecimal(read.rows[0][kListSeconds], value)) << c.name;
            EXPECT_TRUE(std::isfinite(value)) << c.name;
            EXPECT_TRUE(parseDecimal(read.rows[0][kLevelBefore], value)) << c.name;
            EXPECT_TRUE(std::isfinite(value)) << c.name;
            EXPECT_EQ(readNotebook(fileStart() + csvLine(read.rows[0])).rows, read.rows) << c.name;
        } else {
            EXPECT_TRUE(read.rows.empty()) << c.name;
            ASSERT_EQ(read.unreadable.size(), 1u) << c.name;
            EXPECT_NE(read.unreadable[0].reason.find(c.reason), std::string::npos)
                << c.name << ": " << read.unreadable[0].reason;
        }
    }
}

// A header a spreadsheet changed: rows are written in the file's own order,
// blank under a column we do not know, and read back as they were.
TEST(NotebookHeader, RowsFollowTheFilesOwnOrderOfColumns) {
    struct Case {
        const char* name;
        std::string header;
        std::string line;  // sampleTrial() as written under it
    };
    const Case cases[] = {
        {"ours", kHeader,
         "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;5;6;"
         "+01:00\n"},
        {"a column added at the end", kHeader + ";remarque",
         "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;5;6;"
         "+01:00;\n"},
        {"the levels swapped",
         "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
         "temps_liste_s;temps_trouve_s;niveau_apres;niveau_avant;decalage_utc",
         "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;6;5;"
         "+01:00\n"},
        {"a column put in the middle, capitals",
         "DATE;seance;Eleve;note;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
         "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc",
         "2026-12-24 09:15:02;S1;ZOE;;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;5;6;"
         "+01:00\n"},
        {"the date moved after the session",
         "seance;date;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
         "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc",
         "S1;2026-12-24 09:15:02;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;5;6;"
         "+01:00\n"},
        {"before the offset's column",
         "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
         "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres",
         "2026-12-24T09:15:02+01:00;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;"
         "5;6\n"},
    };
    for (const Case& c : cases) {
        Layout layout;
        char separator = 0;
        ASSERT_TRUE(readHeader("\xEF\xBB\xBF" + c.header + "\r\n", layout, separator)) << c.name;
        EXPECT_EQ(separator, ';') << c.name;
        EXPECT_TRUE(missingColumns(layout).empty()) << c.name;
        const std::string line = csvLine(sampleTrial(), layout, separator);
        EXPECT_EQ(line, c.line) << c.name;
        const ReadResult read = readNotebook(c.header + "\n" + line);
        EXPECT_EQ(names(read), "") << c.name;
        ASSERT_EQ(read.rows.size(), 1u) << c.name;
        EXPECT_EQ(read.rows[0], sampleTrial()) << c.name;
    }
}

// A notebook begun before the offset's and the measures' columns is never
// rewritten: a pupil's measures go after its header's cells, the offset
// into the date as that file has it; read back, and after a spreadsheet
// saved it again with its empty cells, the same rows.
TEST(NotebookHeader, AnOldHeaderGetsTheNewerColumnsAfterItsOwn) {
    const std::string oldHeader =
        "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
        "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres";
    Layout layout;
    char separator = 0;
    ASSERT_TRUE(readHeader(oldHeader + "\n", layout, separator));
    EXPECT_TRUE(missingColumns(layout).empty());
    Row measured = sampleTrial();
    measured[kMeasures] = "temps majoré 1/3 + lettres espacées";
    Row measuredEnd = sampleEnd();
    measuredEnd[kMeasures] = "temps majoré 1/2";
    const std::string text = oldHeader + "\n" + csvLine(sampleTrial(), layout, separator) +
                             csvLine(measured, layout, separator) +
                             csvLine(measuredEnd, layout, separator);
    EXPECT_EQ(text,
              oldHeader +
                  "\n"
                  "2026-12-24T09:15:02+01:00;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;"
                  "oui;29,52;1,05;5;6\n"
                  "2026-12-24T09:15:02+01:00;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;"
                  "oui;29,52;1,05;5;6;temps majoré 1/3 + lettres espacées\n"
                  "2026-12-24T09:20:00+01:00;S1;ZOE;CP;bilan;;;;;;;;;0;25;temps majoré 1/2\n");
    const std::vector<Row> rows = {sampleTrial(), measured, measuredEnd};
    const ReadResult read = readNotebook(text);
    EXPECT_EQ(names(read), "");
    EXPECT_EQ(read.rows, rows);
    // A spreadsheet saves every row as wide as its widest, with commas.
    const std::string resaved =
        "date,seance,eleve,classe_max,activite,essai,disposition,mots,rang,reponse,juste,"
        "temps_liste_s,temps_trouve_s,niveau_avant,niveau_apres,\r\n"
        "2026-12-24T09:15:02+01:00,S1,ZOE,CP,evaluation,1,deux colonnes,40,12,12,oui,29.52,1.05,5,"
        "6,\r\n"
        "2026-12-24T09:15:02+01:00,S1,ZOE,CP,evaluation,1,deux colonnes,40,12,12,oui,29.52,1.05,5,"
        "6,temps majoré 1/3 + lettres espacées\r\n"
        "2026-12-24T09:20:00+01:00,S1,ZOE,CP,bilan,,,,,,,,,0,25,temps majoré 1/2\r\n";
    const ReadResult again = readNotebook(resaved);
    EXPECT_EQ(names(again), "");
    EXPECT_EQ(again.rows, rows);
    // With the offset's column but not the measures', the same.
    const std::string withOffset = oldHeader + ";decalage_utc";
    ASSERT_TRUE(readHeader(withOffset + "\n", layout, separator));
    const std::string line = csvLine(measured, layout, separator);
    EXPECT_EQ(line,
              "2026-12-24 09:15:02;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;"
              "5;6;+01:00;temps majoré 1/3 + lettres espacées\n");
    EXPECT_EQ(readNotebook(withOffset + "\n" + line).rows, std::vector<Row>{measured});
}

// Cells beyond the header's and the newer columns it lacks are not ours;
// measures a teacher typed in the cell are kept as typed.
TEST(NotebookHeader, WhatTheNewerColumnsTakeAndDoNotTake) {
    const std::string oldHeader =
        "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
        "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres";
    const std::string row =
        "2026-12-24T09:15:02+01:00;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;29,52;1,05;"
        "5;6";
    const ReadResult read = readNotebook(
        oldHeader + "\n" + row + ";lettres espacées;tape;de trop\n" + row + ";temps majoré 2/3\n" +
        row + ";lettres espacées + temps majoré 1/3\n" + row + "\n" + row + ";;de trop\n");
    EXPECT_EQ(names(read),
              "2: 18 cases au lieu de 15\n"
              "6: niveau_repris vaut « de trop » (confirme, tape ou rien)\n");
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[0][kMeasures], "temps majoré 2/3");
    EXPECT_EQ(read.rows[1][kMeasures], "lettres espacées + temps majoré 1/3");
    EXPECT_EQ(read.rows[2][kMeasures], "");
    // A last row cut inside its measures is torn, not a row with less.
    Row measured = sampleTrial();
    measured[kMeasures] = "temps majoré 1/3 + lettres espacées";
    const std::string whole = csvLine(measured);
    const ReadResult cut = readNotebook(fileStart() + whole.substr(0, whole.size() - 5));
    EXPECT_TRUE(cut.rows.empty());
    ASSERT_EQ(cut.unreadable.size(), 1u);
    EXPECT_NE(cut.unreadable[0].reason.find("incomplète"), std::string::npos);
}

TEST(NotebookHeader, WhatIsNotANotebooksHeaderAndWhatAHeaderLacks) {
    Layout layout;
    char separator = 0;
    for (const char* text : {"", "Chers parents,\n", "eleve;date;activ\n", "date;seance\n"})
        EXPECT_FALSE(readHeader(text, layout, separator)) << text;
    ASSERT_TRUE(
        readHeader("date,seance,eleve,activite,essai,rang,reponse,juste,niveau_avant,"
                   "niveau_apres\n",
                   layout, separator));
    EXPECT_EQ(separator, ',');
    const std::vector<std::string_view> missing = missingColumns(layout);
    EXPECT_EQ(missing, (std::vector<std::string_view>{"classe_max", "disposition", "mots",
                                                      "temps_liste_s", "temps_trouve_s"}));
}

std::string dataFile(const std::string& name) {
    std::ifstream in(std::string(ORBELINE_SOURCE_DIR) + "/tests/unit/notebook/data/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A notebook opened in LibreOffice Calc 7.4 (French, "Détecter les nombres
// spéciaux": the dates taken as dates, the name starting with "=" as text)
// and saved again as CSV: the same rows. Calc took the offsets for times
// ("01:00:00") and dropped a zero ("0,5").
TEST(NotebookFile, ANotebookSavedAgainByCalcReadsTheSame) {
    const ReadResult before = readNotebook(dataFile("avant-tableur.csv"));
    const ReadResult after = readNotebook(dataFile("apres-tableur.csv"));
    EXPECT_EQ(names(before), "");
    EXPECT_EQ(names(after), "");
    ASSERT_EQ(before.rows.size(), 4u);
    EXPECT_EQ(after.rows, before.rows);
    EXPECT_EQ(before.rows[0][kPupil], "=A1<B9");
    EXPECT_EQ(before.rows[3][kUtcOffset], "-03:30");
    EXPECT_EQ(before.rows[3][kFoundSeconds], "0,50");
}

// When a row was written, in universal time: the hour the clocks go back
// in autumn comes twice in local time, and its rows still come in order.
TEST(NotebookDates, RowsAreTimedInUniversalTime) {
    struct Case {
        const char* name;
        const char* date;
        const char* offset;
        long long seconds;
    };
    const Case cases[] = {
        {"the epoch", "1970-01-01T00:00:00", "+00:00", 0},
        {"winter in France", "2026-12-24T09:15:02", "+01:00", 1798100102},
        {"no offset: local time", "2026-12-24T09:15:02", "", 1798103702},
        {"west of UTC", "2026-12-24T05:45:02", "-03:30", 1798103702},
        {"02:30 before the clocks go back", "2026-10-25T02:30:00", "+02:00", 1792888200},
        {"02:10 after", "2026-10-25T02:10:00", "+01:00", 1792890600},
        {"not a date", "lundi", "+01:00", -1},
        {"a spreadsheet's form left as it was", "24/12/2026 09:15", "", -1},
    };
    for (const Case& c : cases) {
        Row row = sampleEnd();
        row[kDate] = c.date;
        row[kUtcOffset] = c.offset;
        EXPECT_EQ(rowSeconds(row), c.seconds) << c.name;
    }
}

}  // namespace
}  // namespace orbeline::notebook
