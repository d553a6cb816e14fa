// The class list beside the notebook: the names folded as the sign-in folds
// what a pupil types, the measures each line ticks, and every line that
// cannot be taken named in French and skipped.
#include "notebook/class_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/field_editor.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline::notebook {
namespace {

const std::string kStart =
    "\xEF\xBB\xBF"
    "eleve;temps_majore;lettres_espacees\n";

std::string problems(const ClassList& list) {
    std::string text;
    for (const Unreadable& u : list.unreadable) text += unreadableLine(u) + "\n";
    return text;
}

std::string pupils(const ClassList& list) {
    const auto extra = [](ExtraTime e) {
        switch (e) {
            case ExtraTime::None:
                return "-";
            case ExtraTime::Quarter:
                return "1/4";
            case ExtraTime::Third:
                return "1/3";
            case ExtraTime::Half:
                return "1/2";
        }
        return "?";
    };
    std::string text;
    for (const ClassList::Pupil& p : list.pupils)
        text += std::to_string(p.line) + " " + p.name + " " + extra(p.measures.extraTime) +
                (p.measures.spacedLetters ? " espacees" : "") + "\n";
    return text;
}

TEST(ClassList, ANewListStartsWithTheByteOrderMarkAndTheHeader) {
    EXPECT_EQ(classListStart(), kStart);
}

// What a teacher writes in the spreadsheet, and what the pupil's own typing
// of it gives at sign-in.
TEST(ClassList, NamesAreFoldedAsTheNameFieldFoldsThem) {
    struct Case {
        std::string written;
        std::string folded;
    };
    const std::vector<Case> cases = {
        {"Léa", "LEA"},
        {"LEA", "LEA"},
        {"lea", "LEA"},
        {"Chloé", "CHLOE"},
        {"François", "FRANCOIS"},
        {"Zoé-Lou", "ZOELOU"},
        {"Marie Lou", "MARIELOU"},
        {"Maximilien-Alexandre", "MAXIMILIEN"},
        {"Noël", "NOEL"},
        {"Inès", "INES"},
        {"Anaïs", "ANAIS"},
        {"Jérôme", "JEROME"},
        {"Maël", "MAEL"},
        {"Ibrahim2", "IBRAHIM2"},
        {"élève 12", "ELEVE12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldedName(c.written), c.folded) << c.written;
        // The same letters typed into the name field, one key each.
        testing::ScriptedPlatform platform;
        Console console{platform};
        platform.type(cp437::fromUtf8(c.written) + "\r");
        EXPECT_EQ(fieldEditor(console), c.folded) << c.written << " typed";
    }
}

TEST(ClassList, CapitalsAndLigaturesTheKeyboardFieldNeverSeesFoldToo) {
    struct Case {
        std::string written;
        std::string folded;
    };
    const std::vector<Case> cases = {
        {"ÉLOÏSE", "ELOISE"},
        {"ÈVE", "EVE"},
        {"CHLOÉ", "CHLOE"},
        {"JÉRÔME", "JEROME"},
        {"Lætitia", "LAETITIA"},
        {"Cœur", "COEUR"},
        {"ÀNGEL", "ANGEL"},
        {"Ÿsé", "YSE"},
        {"--", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(foldedName(c.written), c.folded) << c.written;
}

TEST(ClassList, EachValueOfTheTwoColumns) {
    struct Case {
        std::string extraTime;
        std::string spacedLetters;
        std::string expected;  // as pupils() prints it
    };
    const std::vector<Case> cases = {
        {"", "", "2 LEA -\n"},
        {"non", "non", "2 LEA -\n"},
        {"NON", "Non", "2 LEA -\n"},
        {"oui", "", "2 LEA 1/3\n"},
        {"Oui", "oui", "2 LEA 1/3 espacees\n"},
        {"1/4", "", "2 LEA 1/4\n"},
        {"1/3", "", "2 LEA 1/3\n"},
        {"1/2", "OUI", "2 LEA 1/2 espacees\n"},
        {" 1 / 2 ", "", "2 LEA 1/2\n"},
        {"", "oui", "2 LEA - espacees\n"},
        // A French spreadsheet saves "1/4" typed in a cell as the 1st of April.
        {"01/04/26", "", "2 LEA 1/4\n"},
        {"01/03/2027", "", "2 LEA 1/3\n"},
        {"01/02/26", "", "2 LEA 1/2\n"},
        {"01-avr", "", "2 LEA 1/4\n"},
        {"1-mars", "", "2 LEA 1/3\n"},
        {"01-févr.", "", "2 LEA 1/2\n"},
        // A tick and the spreadsheets' truth values.
        {"x", "X", "2 LEA 1/3 espacees\n"},
        {"VRAI", "VRAI", "2 LEA 1/3 espacees\n"},
        {"FAUX", "FAUX", "2 LEA -\n"},
        {"tiers-temps", "", "2 LEA 1/3\n"},
    };
    for (const Case& c : cases) {
        const ClassList list =
            readClassList(kStart + "Léa;" + c.extraTime + ";" + c.spacedLetters + "\n");
        EXPECT_EQ(pupils(list), c.expected) << c.extraTime << " | " << c.spacedLetters;
        EXPECT_EQ(problems(list), "") << c.extraTime << " | " << c.spacedLetters;
    }
}

TEST(ClassList, EveryBadLineIsNamedOnceAndSkipped) {
    const std::string text = kStart +
                             "Léa;oui;oui\n"                   // 2
                             "Tom;1/5;\n"                      // 3
                             "Zoé;;peut-être\n"                // 4
                             ";1/3;oui\n"                      // 5
                             "lea;1/2;\n"                      // 6
                             "--;oui;\n"                       // 7
                             "Ana;oui;oui;en plus\n"           // 8
                             "Sam;un temps très très long;\n"  // 9
                             "Bob;non;oui\n";                  // 10
    const ClassList list = readClassList(text);
    EXPECT_EQ(pupils(list), "2 LEA 1/3 espacees\n10 BOB - espacees\n");
    EXPECT_EQ(problems(list),
              "ligne 3 ignorée : temps_majore « 1/5 » : oui, non, 1/4, 1/3 ou 1/2 attendu\n"
              "ligne 4 ignorée : lettres_espacees « peut-être » : oui ou non attendu\n"
              "ligne 5 ignorée : pas de nom d'élève\n"
              "ligne 6 ignorée : LEA est déjà à la ligne 2\n"
              "ligne 7 ignorée : le nom « -- » n'a ni lettre ni chiffre à taper\n"
              "ligne 8 ignorée : 4 cases au lieu de 3\n"
              "ligne 9 ignorée : temps_majore « un temps très tr... » : oui, non, 1/4, 1/3 ou 1/2 "
              "attendu\n");
}

TEST(ClassList, ReadAsASpreadsheetSavesItAgain) {
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no byte-order mark, CRLF",
         "eleve;temps_majore;lettres_espacees\r\nLéa;oui;oui\r\nTom;;\r\n",
         "2 LEA 1/3 espacees\n3 TOM -\n"},
        {"commas and quotes", "eleve,temps_majore,lettres_espacees\n\"Léa\",\"1/2\",oui\n",
         "2 LEA 1/2 espacees\n"},
        {"Latin-1", std::string("eleve;temps_majore;lettres_espacees\nL\xE9") + "a;1/4;\n",
         "2 LEA 1/4\n"},
        {"header in capitals with accents and blanks, columns in another order",
         "\xEF\xBB\xBF"
         "Lettres espacées;Élève;Temps majoré\noui;Léa;\n",
         "2 LEA - espacees\n"},
        {"an unknown column is left out", "eleve;remarque;temps_majore\nLéa;lunettes;1/3\n",
         "2 LEA 1/3\n"},
        {"a missing column stays empty", "eleve;temps_majore\nLéa;1/3\n", "2 LEA 1/3\n"},
        {"no header: the usual order", "Léa;oui;oui\nTom;1/2\n", "1 LEA 1/3 espacees\n2 TOM 1/2\n"},
        {"empty lines and trailing empty cells", kStart + "\n;;\nLéa;oui;;;;\n\n", "4 LEA 1/3\n"},
        {"no line end at the end", kStart + "Léa;oui;oui", "2 LEA 1/3 espacees\n"},
        {"a quoted name across lines keeps the line numbers",
         kStart + "\"Léa\nMarie\";oui;\nTom;;oui\n", "2 LEAMARIE 1/3\n4 TOM - espacees\n"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        const ClassList list = readClassList(c.text);
        EXPECT_EQ(pupils(list), c.expected) << c.name;
        EXPECT_EQ(problems(list), "") << c.name;
    }
}

TEST(ClassList, ALastLineCutInsideAQuoteIsNamed) {
    const ClassList list = readClassList(kStart + "Léa;oui;\n\"Tom;1/2;");
    EXPECT_EQ(pupils(list), "2 LEA 1/3\n");
    EXPECT_EQ(
        problems(list),
        "ligne 3 ignorée : ligne incomplète à la fin du fichier (un guillemet n'est pas fermé)"
        "\n");
}

TEST(ClassList, ItsSummaryForTheTitleFitsTheRoomItIsGiven) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t room;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"two pupils", kStart + "Léa;oui;\nTom;;oui\n", 78,
         "Liste de la classe : 2 élèves (liste-de-la-classe.csv)"},
        {"one pupil", kStart + "Léa;oui;\n", 78,
         "Liste de la classe : 1 élève (liste-de-la-classe.csv)"},
        {"none", kStart, 78, "Liste de la classe : 0 élève (liste-de-la-classe.csv)"},
        {"a bad line", kStart + "Léa;oui;\n;oui;\n", 78,
         "Liste de la classe, ligne 3 ignorée : pas de nom d'élève"},
        {"bad lines", kStart + ";oui;\nLéa;oui;\nTom;1/5;\n", 78,
         "Liste de la classe, 2 lignes ignorées (2, 4) ; ligne 2 : pas de nom d'élève"},
        {"cut between whole characters", kStart + ";oui;\n", 30, "Liste de la classe, ligne 2..."},
        {"cut three characters short for the dots", kStart + ";oui;\n", 33,
         "Liste de la classe, ligne 2 ig..."},
        {"exactly the room", kStart + ";oui;\n", 56,
         "Liste de la classe, ligne 2 ignorée : pas de nom d'élève"},
        {"one character more than the room", kStart + ";oui;\n", 55,
         "Liste de la classe, ligne 2 ignorée : pas de nom d'é..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summaryLine(readClassList(c.text), c.room), c.line) << c.name;
}

TEST(ClassList, AskedForANameItGivesItsMeasuresAndNothingForAnyOther) {
    const ClassList list = readClassList(kStart + "Léa;1/2;oui\nTom;;oui\nZoé;non;non\n");
    const MeasuresLookup& lookup = list;
    EXPECT_EQ(lookup.measuresOf("LEA"), (Measures{ExtraTime::Half, true}));
    EXPECT_EQ(lookup.measuresOf("TOM"), (Measures{ExtraTime::None, true}));
    EXPECT_EQ(lookup.measuresOf("ZOE"), Measures{});
    EXPECT_EQ(lookup.measuresOf("ANA"), Measures{});
    EXPECT_EQ(lookup.measuresOf("lea"), Measures{}) << "the sign-in gives capitals only";
    EXPECT_EQ(lookup.measuresOf(""), Measures{});
}

// What another device's list does to this one's on the device that collects
// it: its pupils this one lacks are added after this one's lines, as written
// there; a pupil on both keeps this device's measures, said by name.
TEST(ClassList, AnotherDevicesListMergedIntoThisOne) {
    const std::string here = "eleve;temps_majore;lettres_espacees\nLéa;oui;\nTom;;oui\n";
    const auto from = [](const std::string& text) { return readClassList(text).pupils; };
    struct Case {
        const char* name;
        std::string here;
        std::string came;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"new pupils only", here, "eleve;temps_majore;lettres_espacees\nZoé;1/2;oui\nNoah;1/4;\n",
         here + "Zoé;1/2;oui\nNoah;1/4;\n", "Liste de la classe : 2 élèves ajoutés."},
        {"the same pupils, the same measures, written otherwise", here,
         "eleve;temps_majore;lettres_espacees\nLEA;1/3;non\ntom;non;oui\n", here,
         "Liste de la classe : cet appareil avait déjà ces 2 élèves et leurs mesures."},
        {"one pupil, other measures there", here,
         "eleve;temps_majore;lettres_espacees\nLEA;1/2;oui\n", here,
         "Liste de la classe : LEA : mesures différentes sur l'autre appareil, celles de cet "
         "appareil gardées."},
        {"all at once", here,
         "eleve;temps_majore;lettres_espacees\nlea;;oui\nTOM;;oui\nInès;oui;\nTom;1/4;\n"
         "\"Jade; la grande\";;oui\n",
         here + "Inès;oui;\n\"Jade; la grande\";;oui\n",
         "Liste de la classe : 2 élèves ajoutés ; LEA : mesures différentes sur l'autre appareil, "
         "celles de cet appareil gardées."},
        {"two pupils with other measures", here,
         "eleve;temps_majore;lettres_espacees\nLea;1/4;\nTom;1/4;\n", here,
         "Liste de la classe : LEA et TOM : mesures différentes sur l'autre appareil, celles de "
         "cet appareil gardées."},
        {"no list here yet", "", "eleve;temps_majore;lettres_espacees\nLéa;oui;\n",
         "eleve;temps_majore;lettres_espacees\nLéa;oui;\n", "Liste de la classe : 1 élève ajouté."},
        {"a list without its last line end", "eleve;temps_majore;lettres_espacees\nLéa;oui;",
         "eleve;temps_majore;lettres_espacees\nTom;;oui\n",
         "eleve;temps_majore;lettres_espacees\nLéa;oui;\nTom;;oui\n",
         "Liste de la classe : 1 élève ajouté."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassListMerge merge = mergeClassList(c.here, from(c.came));
        EXPECT_EQ(merge.text, c.text);
        EXPECT_EQ(merge.message, c.message);
        // What was kept reads back with every pupil of both, this device's
        // measures first.
        const ClassList after = readClassList(merge.text);
        EXPECT_TRUE(after.unreadable.empty()) << problems(after);
        for (const ClassList::Pupil& p : readClassList(c.here).pupils)
            EXPECT_EQ(after.measuresOf(p.name), p.measures) << p.name;
        for (const ClassList::Pupil& p : from(c.came))
            EXPECT_NE(std::find_if(after.pupils.begin(), after.pupils.end(),
                                   [&](const ClassList::Pupil& q) { return q.name == p.name; }),
                      after.pupils.end())
                << p.name;
    }
    // Nothing came: nothing changes, nothing is said.
    const ClassListMerge none = mergeClassList(here, {});
    EXPECT_EQ(none.text, here);
    EXPECT_EQ(none.message, "");
}

// The line the panel writes for each measure reads back as that measure.
TEST(ClassList, EachPupilsLineReadsBackAsItsMeasures) {
    for (ExtraTime time : {ExtraTime::None, ExtraTime::Quarter, ExtraTime::Third, ExtraTime::Half})
        for (bool spaced : {false, true}) {
            const Measures measures{time, spaced};
            const std::string line = classListLine("Éloïse \"Lili\"", measures);
            const ClassList list = readClassList("eleve;temps_majore;lettres_espacees\n" + line);
            ASSERT_EQ(list.pupils.size(), 1u) << line << problems(list);
            EXPECT_EQ(list.pupils[0].name, "ELOISELILI");
            EXPECT_EQ(list.pupils[0].typed, "Éloïse \"Lili\"");
            EXPECT_EQ(list.pupils[0].measures, measures) << line;
        }
    EXPECT_EQ(classListLine("Léa", Measures{ExtraTime::Quarter, true}), "Léa;1/4;oui\n");
    EXPECT_EQ(classListLine("Tom", Measures{ExtraTime::Third, false}), "Tom;oui;\n");
}

}  // namespace
}  // namespace orbeline::notebook
