// The notebook's file: written as a French spreadsheet opens it, read back
// from whatever a spreadsheet or a power cut made of it.
#include "notebook/csv.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orbeline::notebook {
namespace {

const std::string kHeader =
    "date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;"
    "temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres";

Row sampleTrial() {
    return Row{{"2026-12-24T09:15:02+01:00", "S1", "ZOE", "CP", "evaluation", "1", "deux colonnes",
                "40", "12", "12", "oui", "29,52", "1,05", "5", "6"}};
}
Row sampleEnd() {
    return Row{{"2026-12-24T09:20:00+01:00", "S1", "ZOE", "CP", "bilan", "", "", "", "", "", "", "",
                "", "0", "25"}};
}

std::string names(const ReadResult& result) {
    std::string text;
    for (const Unreadable& u : result.unreadable)
        text += std::to_string(u.line) + ": " + u.reason + "\n";
    return text;
}

TEST(NotebookFile, StartsWithTheByteOrderMarkAndTheHeader) {
    EXPECT_EQ(fileStart(), "\xEF\xBB\xBF" + kHeader + "\n");
}

TEST(NotebookFile, OneLinePerRowQuotedWhereNeeded) {
    EXPECT_EQ(csvLine(sampleTrial()),
              "2026-12-24T09:15:02+01:00;S1;ZOE;CP;evaluation;1;deux colonnes;40;12;12;oui;"
              "29,52;1,05;5;6\n");
    Row odd = sampleTrial();
    odd[kPupil] = "A;B\"C";
    odd[kAnswer] = "1,";
    EXPECT_EQ(csvLine(odd),
              "2026-12-24T09:15:02+01:00;S1;\"A;B\"\"C\";CP;evaluation;1;deux colonnes;40;12;"
              "1,;oui;29,52;1,05;5;6\n");
}

TEST(NotebookFile, CommasForAFileASpreadsheetSavedWithThem) {
    const std::string line = csvLine(sampleTrial(), ',');
    EXPECT_EQ(line,
              "2026-12-24T09:15:02+01:00,S1,ZOE,CP,evaluation,1,deux colonnes,40,12,12,oui,"
              "\"29,52\",\"1,05\",5,6\n");
    const std::string header =
        "date,seance,eleve,classe_max,activite,essai,disposition,mots,rang,reponse,juste,"
        "temps_liste_s,temps_trouve_s,niveau_avant,niveau_apres\n";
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
    trial[kDate] = "2026-12-24T09:15:02";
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
    const Row old{{"2026-09-01T10:00:00+02:00", "A", "LEO", "", "evaluation", "3", "", "", "7", "7",
                   "oui", "", "", "10", "11"}};
    EXPECT_EQ(result.rows[0], old);
    EXPECT_EQ(result.rows[1], sampleTrial());
}

TEST(NotebookFile, RowsItCannotReadAreNamedNeverFatal) {
    const std::string text = fileStart() +                                     // line 1
                             csvLine(sampleTrial()) +                          // 2
                             "n'importe quoi\n" +                              // 3
                             "x;S1;ZOE;CP;dictee;1;;;;;oui;;;1;1\n"            // 4
                             "x;S1;;CP;bilan;;;;;;;;;1;1\n"                    // 5
                             "x;S1;ZOE;CP;evaluation;1;;;;;peut-etre;;;1;1\n"  // 6
                             "x;S1;ZOE;CP;evaluation;1;;;;;oui;vite;;1;1\n"    // 7
                             "x;S1;ZOE;CP;evaluation;1;;;;;oui;99999999999999999999999;;1;1\n"  // 8
                             "x;S1;ZOE;CP;bilan;;;;;;;;;0;99999999\n"                           // 9
                             "\"x;S1\nZOE\";CP\n" +             // 10-11
                             csvLine(sampleEnd()) +             // 12
                             std::string("\x01\xFF\xFE;;;\n");  // 13
    const ReadResult result = readNotebook(text);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(names(result),
              "3: 1 cases au lieu de 15\n"
              "4: activité inconnue « dictee »\n"
              "5: pas de nom d'élève\n"
              "6: la colonne juste vaut « peut-etre »\n"
              "7: un temps illisible\n"
              "8: un temps illisible\n"
              "9: un niveau illisible « 99999999 »\n"
              "10: 2 cases au lieu de 15\n"
              "13: 4 cases au lieu de 15\n");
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

}  // namespace
}  // namespace orbeline::notebook
