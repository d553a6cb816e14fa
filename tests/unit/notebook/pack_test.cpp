// Rows carried by QR codes: packed, cut into self-describing parts, read
// back in any order, once each; codes that are not ours refused, in French.
#include "notebook/pack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "notebook/csv.hpp"
#include "notebook/merge.hpp"
#include "tests/unit/notebook/class_rows.hpp"

namespace orbeline::notebook {
namespace {

using Outcome = Collection::Outcome;

std::vector<Row> readAll(const std::vector<std::string>& codes, Collection& collection) {
    std::vector<Row> rows;
    for (const std::string& code : codes) {
        Outcome outcome = collection.add(code);
        EXPECT_NE(outcome.kind, Outcome::kRefused) << outcome.message;
        if (outcome.kind == Outcome::kComplete) rows = std::move(outcome.rows);
    }
    return rows;
}

Row cells(std::vector<std::string> values) {
    Row row;
    for (std::size_t c = 0; c < values.size() && c < row.cells.size(); ++c)
        row.cells[c] = std::move(values[c]);
    return row;
}

TEST(NotebookPack, RowsComeBackExactlyAsWritten) {
    testing::ClassRows make(7);
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::size_t codeChars;
    };
    const std::vector<Case> cases = {
        {"a device's day", make.day(2026, 12, 24, 6), kCodeChars},
        {"a device's day in small codes", make.day(2027, 3, 2, 6), 120},
        {"one row", {make.day(2026, 10, 5, 1)[0]}, kCodeChars},
        {"the same rows twice",
         [&] {
             std::vector<Row> r = make.day(2026, 11, 9, 2);
             std::vector<Row> twice = r;
             twice.insert(twice.end(), r.begin(), r.end());
             return twice;
         }(),
         kCodeChars},
        {"cells a spreadsheet wrote",
         {cells({"2026-12-24T09:15:02+01:00", "S1", "ÉLOÏSE ; \"ZOÉ\"", "", "evaluation", "007",
                 "deux colonnes", "-3", "99999999999999999999", "1,", "oui", "1,5", "0,05", "-0",
                 "10,25"}),
          cells({"2026-12-24 09:15:02", "S1:2", "A", "CP", "bilan", "", "", "", "", "", "", "", "",
                 "0", "25"}),
          cells({"2026-12-24T09:15:03", "S1", "A"}),
          cells({"2026-12-24T09:15:03-05:30", "S1", "A"}),
          cells({"2026-12-24T09:15:03+01:00", "S1", "A"}),
          cells({"2026-02-30T09:15:03+01:00", "S1", "A"}),
          cells({"24/12/2026 09:15", "S1", "A", "", "entrainement", "0", "", "0", "-0,5", "12,345",
                 "", "00,10", "123456789012345,99"}),
          cells({"1999-12-31T23:59:59+14:00", "", "A"})},
         kCodeChars},
        {"a pupil's measures",
         [&] {
             std::vector<Row> r = make.day(2026, 12, 24, 2);
             r[0][kMeasures] = "temps majoré 1/3 + lettres espacées";
             r[1][kMeasures] = "temps majoré 1/2";
             return r;
         }(),
         kCodeChars},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> codes = packRows(c.rows, "K3F9QA7M", c.codeChars);
        ASSERT_FALSE(codes.empty());
        for (const std::string& code : codes) {
            EXPECT_LE(code.size(), c.codeChars);
            // Only a QR code's alphanumeric characters: the dense mode.
            EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"),
                      std::string::npos)
                << code;
        }
        Collection collection;
        EXPECT_EQ(readAll(codes, collection), unionOf({c.rows}));
        EXPECT_TRUE(collection.stillMissing().empty());
    }
    EXPECT_TRUE(packRows({}, "K3F9QA7M").empty());
}

TEST(NotebookPack, EachPartSaysWhatItIs) {
    testing::ClassRows make(3);
    const std::vector<std::string> codes = packRows(make.day(2026, 12, 24, 6), "k3f9-qa7m", 300);
    ASSERT_GT(codes.size(), 2u);
    const std::string n = std::to_string(codes.size());
    for (std::size_t k = 0; k < codes.size(); ++k)
        EXPECT_EQ(codes[k].rfind("ORBELINE:1:K3F9QA7M:" + std::to_string(k + 1) + "/" + n + ":", 0),
                  0u)
            << codes[k];
}

// Whatever order the camera meets the codes in, and however often, the
// rows are the same; a code read again says so and adds nothing.
TEST(NotebookPack, AnyOrderAnyRepetition) {
    testing::ClassRows make(11);
    const std::vector<Row> rows = make.day(2026, 12, 24, 6);
    const std::vector<std::string> codes = packRows(rows, "TABLETTE1", 250);
    ASSERT_GE(codes.size(), 5u);
    const std::size_t n = codes.size();

    std::vector<std::string> reversed(codes.rbegin(), codes.rend());
    std::vector<std::string> twice;
    for (std::size_t k = 0; k < n; ++k) {
        twice.push_back(codes[(k * 3) % n]);
        twice.push_back(codes[k]);
    }
    for (const auto& order : {reversed, twice}) {
        Collection collection;
        std::vector<Row> got;
        std::size_t repeats = 0, completes = 0;
        for (const std::string& code : order) {
            Outcome o = collection.add(code);
            ASSERT_NE(o.kind, Outcome::kRefused) << o.message;
            repeats += o.kind == Outcome::kAlreadyRead;
            if (o.kind == Outcome::kComplete) ++completes, got = o.rows;
        }
        EXPECT_EQ(completes, 1u);
        EXPECT_EQ(got, unionOf({rows}));
        EXPECT_EQ(repeats, order.size() - n);
    }

    // Read again once complete: nothing more.
    Collection collection;
    readAll(codes, collection);
    const Outcome again = collection.add(codes[1]);
    EXPECT_EQ(again.kind, Outcome::kAlreadyRead);
    EXPECT_TRUE(again.rows.empty());
    EXPECT_EQ(again.message, "appareil TABLETTE1, code 2 sur " + std::to_string(n) +
                                 " : déjà lu, cet appareil est complet");
}

TEST(NotebookPack, AMissingPartIsNamed) {
    testing::ClassRows make(5);
    const std::vector<std::string> codes = packRows(make.day(2026, 12, 24, 6), "A1", 1000);
    ASSERT_EQ(codes.size(), 5u);
    const std::string n = "5";
    Collection collection;
    Outcome last;
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (k != 2) last = collection.add(codes[k]);
    EXPECT_EQ(last.kind, Outcome::kRead);
    EXPECT_EQ(last.missing, std::vector<int>{3});
    EXPECT_EQ(last.message,
              "appareil A1, code " + n + " sur " + n + " lu ; il manque le code 3 sur " + n);
    EXPECT_EQ(collection.stillMissing(),
              std::vector<std::string>{"appareil A1 : il manque le code 3 sur " + n});

    Collection fresh;
    EXPECT_EQ(fresh.add(codes[1]).message,
              "appareil A1, code 2 sur 5 lu ; il manque les codes 1, 3, 4 et 5 sur 5");
}

// Two devices read in turn, and one device's codes drawn twice (new rows in
// between): nothing mixes.
TEST(NotebookPack, DevicesAndDrawingsDoNotMix) {
    testing::ClassRows make(9);
    const std::vector<Row> a = make.day(2026, 12, 24, 3), b = make.day(2026, 12, 24, 3);
    std::vector<Row> aLater = a;
    const std::vector<Row> more = make.day(2026, 12, 25, 1);
    aLater.insert(aLater.end(), more.begin(), more.end());
    const auto ca = packRows(a, "AAA", 200), cb = packRows(b, "BBB", 200),
               caLater = packRows(aLater, "AAA", 200);
    Collection collection;
    std::vector<std::vector<Row>> complete;
    for (std::size_t k = 0; k < std::max({ca.size(), cb.size(), caLater.size()}); ++k)
        for (const auto* codes : {&ca, &cb, &caLater})
            if (k < codes->size()) {
                Outcome o = collection.add((*codes)[k]);
                ASSERT_NE(o.kind, Outcome::kRefused) << o.message;
                if (o.kind == Outcome::kComplete) complete.push_back(o.rows);
            }
    ASSERT_EQ(complete.size(), 3u);
    const std::vector<Row>* all[] = {&a, &b, &aLater};
    for (const std::vector<Row>* rows : all) {
        const std::vector<Row> expected = unionOf({*rows});
        EXPECT_EQ(std::count(complete.begin(), complete.end(), expected), 1);
    }
}

TEST(NotebookPack, CodesThatAreNotOursAreRefused) {
    testing::ClassRows make(13);
    const std::vector<std::string> codes = packRows(make.day(2026, 12, 24, 2), "K3F9QA7M", 300);
    ASSERT_GE(codes.size(), 2u);
    const std::string good = codes[0];
    auto changed = [&](std::size_t at, char c) {
        std::string code = good;
        code[at] = code[at] == c ? '0' : c;
        return code;
    };
    const std::size_t payload = good.find(':', good.find(':', 30) + 1) + 1;
    const std::string notOurs = "ce code n'est pas un relevé d'ORBELINE";
    const std::string damaged = "ce code d'ORBELINE est abîmé ou mal lu : lisez-le de nouveau";
    struct Case {
        const char* name;
        std::string code;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a web address", "https://ecole.example.fr/inscription",
         "ce code est une adresse web, pas un relevé d'ORBELINE"},
        {"a web address in capitals", "HTTP://EXEMPLE.FR",
         "ce code est une adresse web, pas un relevé d'ORBELINE"},
        {"a Wi-Fi code", "WIFI:S:ecole;T:WPA;P:secret;;", notOurs},
        {"another program's text", "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD", notOurs},
        {"nothing", "", notOurs},
        {"our name alone", "ORBELINE", notOurs},
        {"a header cut short", "ORBELINE:1:K3F9QA7M:1/2", damaged},
        {"a character of the rows changed", changed(payload + 5, 'Z'), damaged},
        {"the part's number changed", changed(good.find("1/"), '2'), damaged},
        {"the device changed", changed(11, 'X'), damaged},
        {"the checksum changed", changed(payload - 3, 'A'), damaged},
        {"a cut code", good.substr(0, good.size() - 4), damaged},
        {"a later format", "ORBELINE:3:K3F9QA7M:1/1:00000000:00000000:",
         "ce relevé vient d'une autre version d'ORBELINE (format 3) : installez la même "
         "version sur les deux appareils"},
        {"part 3 of 2", "ORBELINE:1:K3F9QA7M:3/2:00000000:00000000:", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collection collection;
        const Outcome o = collection.add(c.code);
        EXPECT_EQ(o.kind, Outcome::kRefused);
        EXPECT_EQ(o.message, c.reason);
        EXPECT_TRUE(collection.stillMissing().empty());
    }
    // A scanner's line end is not a change.
    Collection collection;
    EXPECT_EQ(collection.add(good + "\r\n").kind, Outcome::kRead);
}

// A code written by hand as the format says: a whole of `columns` columns
// and one row, every cell as the (empty) row above but the pupil's, "LEA".
std::string handWritten(std::size_t columns, std::uint32_t wholeChange = 0) {
    std::string whole;
    whole += static_cast<char>(columns);
    whole += '\x01';
    std::string same((columns + 7) / 8, '\0');
    for (std::size_t c = 0; c < columns; ++c)
        if (c != kPupil) same[c / 8] |= static_cast<char>(1 << (c % 8));
    whole += same;
    whole += std::string("\x00\x03LEA", 5);  // text number 0, new: 3 bytes
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", crc32(whole) ^ wholeChange);
    const std::string payload = base45Encode(whole);
    char own[9];
    std::snprintf(own, sizeof own, "%08X", crc32("OLD:1/1:" + std::string(crc) + ":" + payload));
    return "ORBELINE:1:OLD:1/1:" + std::string(own) + ":" + crc + ":" + payload;
}

// Codes from a version of the notebook with fewer columns read with the
// missing cells empty, as the file's reader does; more columns than this
// version knows are refused rather than cut.
TEST(NotebookPack, CodesOfOtherColumnCounts) {
    Row lea;
    lea[kPupil] = "LEA";
    for (std::size_t columns :
         {std::size_t{kColumnCount}, std::size_t{kColumnCount - 1}, std::size_t{kPupil + 1}}) {
        SCOPED_TRACE(columns);
        Collection collection;
        const Outcome o = collection.add(handWritten(columns));
        ASSERT_EQ(o.kind, Outcome::kComplete) << o.message;
        EXPECT_EQ(o.rows, std::vector<Row>{lea});
        EXPECT_EQ(o.message, "appareil OLD : le code est lu, 1 ligne de 1 élève");
    }
    Collection collection;
    const Outcome newer = collection.add(handWritten(kColumnCount + 1));
    EXPECT_EQ(newer.kind, Outcome::kRefused);
    EXPECT_EQ(newer.message,
              "les codes de l'appareil OLD viennent d'une version plus récente d'ORBELINE : "
              "mettez ce logiciel à jour");
    // Each part whole, the whole not: refused, and forgotten.
    const Outcome mixed = collection.add(handWritten(kColumnCount, 1));
    EXPECT_EQ(mixed.kind, Outcome::kRefused);
    EXPECT_EQ(mixed.message,
              "les codes de l'appareil OLD ne vont pas ensemble : affichez-les de nouveau et "
              "relisez-les tous");
    EXPECT_TRUE(collection.stillMissing().empty());
    // Our own packing of that row is the same code but for the device's name,
    // without the newer columns it leaves empty (as versions before them
    // packed it); with a measure, with them.
    EXPECT_EQ(packRows({lea}, "OLD"), std::vector<std::string>{handWritten(kUtcOffset + 1)});
    Row measured = lea;
    measured[kMeasures] = "lettres espacées";
    EXPECT_NE(packRows({measured}, "OLD"), std::vector<std::string>{handWritten(kUtcOffset + 1)});
}

TEST(NotebookPack, Base45AndCrcAsTheirStandardsSay) {
    // RFC 9285's examples; CRC-32's check value.
    EXPECT_EQ(base45Encode("AB"), "BB8");
    EXPECT_EQ(base45Encode("Hello!!"), "%69 VD92EX0");
    EXPECT_EQ(base45Encode("base-45"), "UJCLQE7W581");
    EXPECT_EQ(base45Encode("ietf!"), "QED8WEX0");
    std::string bytes;
    ASSERT_TRUE(base45Decode("QED8WEX0", bytes));
    EXPECT_EQ(bytes, "ietf!");
    EXPECT_FALSE(base45Decode("GGW", bytes));  // 65536 does not fit two bytes
    EXPECT_FALSE(base45Decode("QED8WEX", bytes));
    EXPECT_FALSE(base45Decode("qed", bytes));
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
}

TEST(NotebookPack, RowsSinceADay) {
    const std::vector<Row> rows = {cells({"2026-12-23T16:00:00+01:00", "S1", "A"}),
                                   cells({"2026-12-24 08:00:00", "S2", "A"}),
                                   cells({"2026-12-25T08:00:00+01:00", "S3", "A"})};
    EXPECT_EQ(rowsSince(rows, "2026-12-24"), (std::vector<Row>{rows[1], rows[2]}));
    EXPECT_EQ(rowsSince(rows, ""), rows);
    EXPECT_TRUE(rowsSince(rows, "2027-01-01").empty());
}

std::string fixture(const char* name) {
    std::ifstream in(std::string(ORBELINE_SOURCE_DIR) + "/tests/unit/notebook/data/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// What a device's class list becomes in its codes: each pupil as written,
// folded for the match, with its measures.
std::vector<ClassList::Pupil> listOf(const std::string& lines) {
    return readClassList("eleve;temps_majore;lettres_espacees\n" + lines).pupils;
}

std::string described(const std::vector<ClassList::Pupil>& pupils) {
    std::string text;
    for (const ClassList::Pupil& p : pupils)
        text += p.name + "=" + p.typed + ":" +
                std::to_string(static_cast<int>(p.measures.extraTime)) +
                (p.measures.spacedLetters ? "+" : "") + "\n";
    return text;
}

// A device with a class list: the list comes with its rows, whatever the
// order of its codes, in the same parts (their count and checksums cover
// it); with no row left to collect, the list alone.
TEST(NotebookPack, TheClassListTravelsWithTheRows) {
    testing::ClassRows make(17);
    const std::vector<Row> rows = make.day(2026, 12, 24, 6);
    const std::vector<ClassList::Pupil> list =
        listOf("Léa;oui;oui\nTom;1/4;\nZoé;1/2;non\n\"Jade; la grande\";;oui\n");
    ASSERT_EQ(list.size(), 4u);
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::size_t codeChars;
        bool reversed;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"in order", rows, 300, false, ", et la liste de la classe de 4 élèves"},
        {"in reverse order", rows, 300, true, ", et la liste de la classe de 4 élèves"},
        {"in one code",
         {rows[0]},
         kCodeChars,
         false,
         "appareil TABLETTE2 : le code est lu, 1 ligne de 1 élève, et la liste de la classe de 4 "
         "élèves"},
        {"without a row",
         {},
         kCodeChars,
         false,
         "appareil TABLETTE2 : le code est lu, aucune ligne, et la liste de la classe de 4 élèves"},
        {"without a row, in small codes", {}, 60, true, ", et la liste de la classe de 4 élèves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> codes = packDevice(c.rows, list, "TABLETTE2", c.codeChars);
        ASSERT_FALSE(codes.empty());
        for (const std::string& code : codes) {
            EXPECT_EQ(code.rfind("ORBELINE:2:TABLETTE2:", 0), 0u) << code;
            EXPECT_LE(code.size(), c.codeChars);
        }
        if (c.reversed) std::reverse(codes.begin(), codes.end());
        Collection collection;
        Outcome last;
        for (const std::string& code : codes) {
            last = collection.add(code);
            ASSERT_NE(last.kind, Outcome::kRefused) << last.message;
        }
        ASSERT_EQ(last.kind, Outcome::kComplete) << last.message;
        EXPECT_EQ(last.rows, unionOf({c.rows}));
        EXPECT_TRUE(last.classListCame);
        EXPECT_EQ(described(last.classList), described(list));
        EXPECT_NE(last.message.find(c.said), std::string::npos) << last.message;
        // The list is inside the checked whole: a code of it read twice adds nothing.
        EXPECT_EQ(collection.add(codes[0]).kind, Outcome::kAlreadyRead);
    }
    // The rows alone, when no pupil was left on the list.
    EXPECT_TRUE(packDevice({}, {}, "TABLETTE2").empty());
}

// A device without a class list sends exactly what it sent before the list
// travelled (codes kept from then), and those codes, and today's, read as
// before: rows, and no list.
TEST(NotebookPack, WithoutAClassListTheCodesOfBefore) {
    const std::vector<Row> rows = readNotebook(fixture("releve-format-1.csv")).rows;
    const std::vector<std::string> before = linesOf(fixture("releve-format-1.txt"));
    ASSERT_EQ(rows.size(), 72u);
    ASSERT_EQ(before.size(), 6u);
    EXPECT_EQ(packDevice(rows, {}, "TABLETTE7", 400), before);
    EXPECT_EQ(packRows(rows, "TABLETTE7", 400), before);
    Collection collection;
    Outcome last;
    for (auto it = before.rbegin(); it != before.rend(); ++it) last = collection.add(*it);
    ASSERT_EQ(last.kind, Outcome::kComplete) << last.message;
    EXPECT_EQ(last.rows, unionOf({rows}));
    EXPECT_FALSE(last.classListCame);
    EXPECT_TRUE(last.classList.empty());
    EXPECT_EQ(last.message, "appareil TABLETTE7 : les 6 codes sont lus, 72 lignes de 2 élèves");
}

// A list whose codes are each whole but whose section is not what a writer
// makes (a measure no version has) is refused with the rows, not cut.
TEST(NotebookPack, ADamagedClassListRefusesTheWhole) {
    Row lea;
    lea[kPupil] = "LEA";
    const std::string code = packDevice({lea}, listOf("Léa;oui;\n"), "A1")[0];
    // Rebuilt with the list's measure byte (Third, not spaced: 4) made 9.
    const std::size_t payloadAt = code.rfind(':') + 1;
    std::string whole;
    ASSERT_TRUE(base45Decode(code.substr(payloadAt), whole));
    ASSERT_EQ(whole.back(), '\x04');
    whole.back() = '\x09';
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", crc32(whole));
    const std::string payload = base45Encode(whole);
    char own[9];
    std::snprintf(own, sizeof own, "%08X", crc32("A1:1/1:" + std::string(crc) + ":" + payload));
    Collection collection;
    const Outcome o =
        collection.add("ORBELINE:2:A1:1/1:" + std::string(own) + ":" + crc + ":" + payload);
    EXPECT_EQ(o.kind, Outcome::kRefused);
    EXPECT_EQ(o.message,
              "les codes de l'appareil A1 ne vont pas ensemble : affichez-les de nouveau et "
              "relisez-les tous");
}

}  // namespace
}  // namespace orbeline::notebook
