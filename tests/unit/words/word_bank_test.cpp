// The word bank's structure: class groups, word-class blocks, order, repeats,
// lengths, characters, the stored table and the caps. Every failure names the
// entry by number and shows its text in UTF-8.
#include "words/word_bank.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "words/stored_words.hpp"

namespace orbeline {
namespace {

// Entries are numbered from 1 to this value inclusive and index 0 holds an extra empty text, so
// the loops below start at 1 and compare with <=.
constexpr int kEntries = WordBank::kEntries;

// UTF-8 text to the CP437 bytes the bank holds; a test text CP437 lacks is a
// mistake in the test itself.
std::string cp(std::string_view utf8) {
    // The EXPECT does not stop the caller: a text with an unmappable character is reported, and
    // the test goes on with whatever bytes came back.
    bool ok = true;
    std::string out = cp437::fromUtf8(utf8, &ok);
    EXPECT_TRUE(ok) << "test text not in CP437: " << utf8;
    return out;
}

// Used for messages and for comparisons against literals in this file, which are UTF-8. Lengths
// are never taken from its result, because an accented letter is one byte in the bank but two in
// UTF-8.
std::string u8(std::string_view cp437Text) {
    return cp437::toUtf8(cp437Text);
}

// "entry 305 \"à\"" for failure messages.
std::string describe(int index, std::string_view cp437Text) {
    return "entry " + std::to_string(index) + " \"" + u8(cp437Text) + "\"";
}

// The bank's alphabetical order: letters only, accents folded (é is e), the
// blank, apostrophe and hyphen skipped ("il y a" sorts as "ilya"). Any other
// byte is kept as it is; the character-set test rejects it anyway.
std::string sortKey(std::string_view cp437Text) {
    // Built once, on the first call. The keys are single CP437 bytes, converted from the UTF-8
    // literals, so the table can be matched directly against the bytes of an entry.
    static const std::map<char, char> kFold = [] {
        std::map<char, char> fold;
        const std::pair<const char*, char> accented[] = {
            {"à", 'a'}, {"â", 'a'}, {"ç", 'c'}, {"è", 'e'}, {"é", 'e'},
            {"ê", 'e'}, {"î", 'i'}, {"ô", 'o'}, {"ù", 'u'}, {"û", 'u'},
        };
        // at(0) throws if a conversion yields no byte, so a broken mapping stops the test instead
        // of adding a wrong key.
        for (const auto& [utf8, base] : accented) fold[cp437::fromUtf8(utf8).at(0)] = base;
        return fold;
    }();
    std::string key;
    for (char c : cp437Text) {
        if (c == ' ' || c == '\'' || c == '-') continue;
        const auto folded = kFold.find(c);
        // The conditional is evaluated before the append: a byte missing from the fold table goes
        // in unchanged, an accented one as its base letter. "là-bas" gives "labas".
        key += folded == kFold.end() ? c : folded->second;
    }
    return key;
}

// The tests of this fixture share one loaded bank and only read it, so their order does not
// matter. A test that needs an unloaded bank must build its own, as WordBankLoad does.
class WordBankStructure : public testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the bank is loaded a single
    // time and not once per test.
    static void SetUpTestSuite() { bank().load(); }
    static WordBank& bank() {
        static WordBank loaded;
        return loaded;
    }
    static const std::string& at(int index) { return bank().entry(index); }
    static std::string text(int index) { return u8(at(index)); }
    // The index of `utf8` within first..last, or 0.
    static int find(std::string_view utf8, int first, int last) {
        // The wanted text is converted once and compared as CP437 bytes. The lowest matching index
        // is returned; 0 can mean "not found" because the searches start at 1 or later.
        const std::string wanted = cp(utf8);
        for (int i = first; i <= last; ++i)
            if (at(i) == wanted) return i;
        return 0;
    }
};

// The bounds are inclusive. The count follows from them but is written out separately, so a
// mistyped bound shows up as a mismatch: for CE1, 324 - 76 + 1 = 249.
struct Group {
    std::string_view name;
    int first, last, count;
};

// The order matters: the tiling test walks the groups in sequence, and the caps test picks them by
// position. The counts add up to 1450.
constexpr std::array<Group, 5> kGroups = {{
    {"CP", 1, 75, 75},
    {"CE1", 76, 324, 249},
    {"CE2", 325, 691, 367},
    {"CM1", 692, 1289, 598},
    {"CM2", 1290, 1450, 161},
}};

// A run of entries of one word class within one class group, bounds inclusive. The texts are
// UTF-8, while longest counts CP437 bytes, one per character, trailing blanks included. The group
// name must match a name in kGroups exactly.
struct Block {
    std::string_view group, kind;
    int first, last, count;
    std::string_view firstText, lastText;
    int longest;
    std::vector<std::string_view> examples;
};

// The table lives until the program ends, so the references that blockOf hands out stay valid.
// Rows must stay in entry order without gaps, since the bounds test expects each block to start
// right after the previous one.
const std::vector<Block>& blocks() {
    // clang-format off
    static const std::vector<Block> kBlocks = {
        {"CP", "nouns", 1, 46, 46, "animal", "vigne", 8, {"école", "maison", "pomme"}},
        {"CP", "adjectives", 47, 58, 12, "deux", "ton", 6, {"mon", "rouge", "sage"}},
        {"CP", "other words", 59, 75, 17, "avec", "nous", 5, {"de", "il", "même"}},
        {"CE1", "nouns", 76, 215, 140, "aile", "voiture", 10, {"cahier", "hirondelle", "oiseau"}},
        {"CE1", "verbs", 216, 272, 57, "aimer", "vouloir", 10, {"apprendre", "être", "regarder"}},
        {"CE1", "adjectives", 273, 304, 32, "autre", "vieux", 7, {"blanc", "chaque", "dix"}},
        {"CE1", "other words", 305, 324, 20, "à", "par", 8, {"beaucoup", "bientôt", "ensuite"}},
        {"CE2", "nouns", 325, 516, 192, "abeille", "yeux", 10,
            {"château", "récréation", "télévision"}},
        {"CE2", "verbs", 517, 601, 85, "abriter", "vivre", 11,
            {"accompagner", "connaître", "traverser"}},
        {"CE2", "adjectives", 602, 658, 57, "agréable", "votre", 10,
            {"cinquante", "magnifique", "quelques"}},
        {"CE2", "other words", 659, 691, 33, "au", "parmi", 10, {"aux", "il y a", "parce que"}},
        {"CM1", "nouns", 692, 1024, 333, "accent", "vue", 12,
            {"bûcheron", "crépuscule", "parachute"}},
        {"CM1", "verbs", 1025, 1162, 138, "abandonner", "voltiger", 11,
            {"bavarder", "dépeigner", "transformer"}},
        {"CM1", "adjectives", 1163, 1253, 91, "actif", "visible", 13,
            {"indispensable", "quatorze", "troisième"}},
        {"CM1", "other words", 1254, 1289, 36, "d'abord", "où", 15,
            {"aujourd'hui", "là-bas", "malheureusement"}},
        {"CM2", "nouns", 1290, 1446, 157, "absence", "île", 12,
            {"ambulance", "charcuterie", "électricité"}},
        {"CM2", "closing nouns", 1447, 1450, 4, "ordinateur", "logiciel", 10,
            {"imprimante", "disquette"}},
    };
    // clang-format on
    return kBlocks;
}

const Block& blockOf(int index) {
    for (const Block& b : blocks())
        if (b.first <= index && index <= b.last) return b;
    // Reached for index 0 and for anything past the last block. Throwing fails the running test,
    // where returning some default block would let a wrong index pass unnoticed.
    throw std::out_of_range("no block holds entry " + std::to_string(index));
}

std::string blockName(const Block& b) {
    return std::string(b.group) + " " + std::string(b.kind);
}

TEST_F(WordBankStructure, LoadedBankHasEmptyEntryZero) {
    EXPECT_TRUE(bank().loaded());
    EXPECT_EQ(at(0), "");
}

TEST_F(WordBankStructure, ClassGroupsTileTheBank) {
    // next is the entry where the coming group has to start. It runs 1, 76, 325, 692, 1290 and
    // ends at 1451, which rules out gaps, overlaps and a missing tail in one pass.
    int next = 1;
    for (const Group& g : kGroups) {
        SCOPED_TRACE(std::string(g.name));
        EXPECT_EQ(g.first, next);
        EXPECT_EQ(g.last - g.first + 1, g.count);
        next = g.last + 1;
    }
    EXPECT_EQ(next, kEntries + 1);
}

TEST_F(WordBankStructure, BlocksHaveTheirBoundsCountsAndExamples) {
    int next = 1;
    for (const Block& b : blocks()) {
        SCOPED_TRACE(blockName(b));
        EXPECT_EQ(b.first, next) << "blocks must follow each other";
        EXPECT_EQ(b.last - b.first + 1, b.count);
        const auto group = std::find_if(kGroups.begin(), kGroups.end(),
                                        [&](const Group& g) { return g.name == b.group; });
        // This must be an ASSERT: the iterator is dereferenced just below, and a misspelt group
        // name would leave it at the end of the array.
        ASSERT_NE(group, kGroups.end());
        EXPECT_GE(b.first, group->first);
        EXPECT_LE(b.last, group->last);
        EXPECT_EQ(text(b.first), b.firstText) << "first entry " << b.first;
        EXPECT_EQ(text(b.last), b.lastText) << "last entry " << b.last;
        // The search is limited to the block's own bounds, so an example that stands only in
        // another block counts as missing.
        for (std::string_view example : b.examples)
            EXPECT_NE(find(example, b.first, b.last), 0) << "\"" << example << "\" not in block";
        next = b.last + 1;
    }
    EXPECT_EQ(next, kEntries + 1);
    // Group boundaries coincide with block boundaries.
    for (const Group& g : kGroups) {
        EXPECT_EQ(blockOf(g.first).first, g.first) << g.name;
        EXPECT_EQ(blockOf(g.last).last, g.last) << g.name;
    }
}

// Pins texts to absolute numbers, mostly at block edges, at repeats and around places where the
// order breaks. One entry inserted or dropped shifts everything after it and shows up here, even
// where the alphabetical order still holds.
TEST_F(WordBankStructure, NamedEntriesStandAtTheirIndexes) {
    struct Named {
        // The text is compared byte for byte, so the two blanks at the end of entry 1182 are
        // significant, and the empty text at 1236 is a real expectation.
        int index;
        std::string_view text;
    };
    // clang-format off
    const Named named[] = {
        {1, "animal"}, {46, "vigne"}, {47, "deux"}, {58, "ton"}, {59, "avec"}, {75, "nous"},
        {76, "aile"}, {110, "devoir"}, {125, "froid"}, {193, "rose"}, {201, "souris"},
        {215, "voiture"}, {216, "aimer"}, {231, "devoir"}, {272, "vouloir"}, {273, "autre"},
        {285, "froid"}, {301, "rose"}, {304, "vieux"}, {305, "à"}, {324, "par"},
        {325, "abeille"}, {449, "parapluie"}, {450, "par"}, {451, "parfum"}, {481, "rire"},
        {516, "yeux"}, {517, "abriter"}, {531, "casser"}, {539, "coucher"}, {540, "continuer"},
        {541, "cou"}, {542, "espérer"}, {580, "rire"}, {593, "tendre"}, {601, "vivre"},
        {602, "agréable"}, {627, "mou"}, {628, "mort"}, {650, "tendre"}, {658, "votre"},
        {659, "au"}, {676, "il y a"}, {681, "maintenant"}, {682, "mai"}, {690, "parce que"},
        {691, "parmi"}, {692, "accent"}, {846, "gorge"}, {847, "goûter"}, {965, "regret"},
        {966, "repas"}, {967, "réponse"}, {968, "poignée"}, {969, "retard"}, {970, "regret"},
        {971, "repas"}, {972, "réponse"}, {973, "retard"}, {1024, "vue"},
        {1025, "abandonner"}, {1049, "causer"}, {1050, "casser"}, {1100, "goûter"},
        {1162, "voltiger"}, {1163, "actif"}, {1171, "ce"}, {1182, "délicieux  "},
        {1235, "rapide"}, {1236, ""}, {1237, "régulier"}, {1253, "visible"},
        {1254, "d'abord"}, {1259, "aujourd'hui"}, {1262, "ce"}, {1284, "là-bas"},
        {1285, "malheureusement"}, {1289, "où"}, {1290, "absence"}, {1437, "gorge"},
        {1446, "île"}, {1447, "ordinateur"}, {1448, "imprimante"}, {1449, "disquette"},
        {1450, "logiciel"},
    };
    // clang-format on
    for (const Named& n : named)
        EXPECT_EQ(at(n.index), cp(n.text)) << describe(n.index, at(n.index));

    // "école" stands between "classe" and "écriture".
    const int classe = find("classe", 1, 46), ecole = find("école", 1, 46);
    const int ecriture = find("écriture", 1, 46);
    // Only "classe" needs the test against 0. If "école" were missing its index would be 0 and
    // fail classe < ecole; a missing "écriture" fails the last comparison in the same way.
    EXPECT_TRUE(classe != 0 && classe < ecole && ecole < ecriture)
        << classe << " " << ecole << " " << ecriture;
}

// The places the stored order leaves the alphabetical order of its block. Each
// is checked where it stands and left out of the order check; everything else
// must be in strictly increasing order.
struct Departure {
    int index;
    std::string_view text;
};

// The array size has to follow the list. With fewer rows than the size, the rest would be filled
// with index 0, for which blockOf throws.
constexpr std::array<Departure, 12> kDepartures = {{
    {450, "par"},        // among the CE2 nouns, between "parapluie" and "parfum"
    {540, "continuer"},  // after "coucher"
    {541, "cou"},        // a noun among the verbs, before "espérer"
    {628, "mort"},       // after "mou"
    {682, "mai"},        // after "maintenant"
    {968, "poignée"},    // between "réponse" and "retard"
    {970, "regret"},     // 970-973 repeat 965-967 and 969
    {971, "repas"},
    {972, "réponse"},
    {973, "retard"},
    {1050, "casser"},  // after "causer"
    {1236, ""},        // the empty text, between "rapide" and "régulier"
}};

// "d'abord" opens the CM1 other words, ordered as if it were "abord".
constexpr int kAbordIndex = 1254;

// The order check uses this to skip entries, and the departure check uses it to step over
// neighbours that are departures too, so both work from the same list.
bool isDeparture(int index) {
    return std::any_of(kDepartures.begin(), kDepartures.end(),
                       [&](const Departure& d) { return d.index == index; });
}

// The exception is tied to the entry number and not to the text. Elsewhere the plain key applies,
// which would turn "d'abord" into "dabord".
std::string orderKey(int index, std::string_view cp437Text) {
    return index == kAbordIndex ? std::string("abord") : sortKey(cp437Text);
}

// The order tests are only as good as this key, so it is checked by itself first. Without folding,
// the CP437 byte for é lies above 'z' and "école" would sort after every unaccented word.
TEST_F(WordBankStructure, SortKeyFoldsAccentsAndSkipsSigns) {
    EXPECT_EQ(sortKey(cp("école")), "ecole");
    EXPECT_EQ(sortKey(cp("àâçèéêîôùû")), "aaceeeiouu");
    EXPECT_EQ(sortKey(cp("il y a")), "ilya");
    EXPECT_EQ(sortKey(cp("aujourd'hui")), "aujourdhui");
    EXPECT_EQ(sortKey(cp("là-bas")), "labas");
    EXPECT_LT(sortKey(cp("classe")), sortKey(cp("école")));
    EXPECT_LT(sortKey(cp("école")), sortKey(cp("écriture")));
}

TEST_F(WordBankStructure, EachBlockIsAlphabeticalApartFromItsListedDepartures) {
    for (const Block& b : blocks()) {
        if (b.kind == "closing nouns") continue;  // their own order, checked below
        // The order starts afresh in each block; 0 means that no ordered entry has been seen yet,
        // so the first one has nothing to be compared with.
        int previous = 0;
        for (int i = b.first; i <= b.last; ++i) {
            // A departure is neither checked nor remembered as the previous entry. Around 968,
            // "réponse" (967) is therefore compared directly with "retard" (969).
            if (isDeparture(i)) continue;
            if (previous != 0) {
                // The comparison is strict, so two entries of a block with equal keys fail as
                // well. That is why the second "regret", "repas", "réponse" and "retard" have to
                // be listed as departures.
                EXPECT_LT(orderKey(previous, at(previous)), orderKey(i, at(i)))
                    << blockName(b) << ": " << describe(i, at(i)) << " after "
                    << describe(previous, at(previous));
            }
            previous = i;
        }
    }
    EXPECT_EQ(text(1447) + "," + text(1448) + "," + text(1449) + "," + text(1450),
              "ordinateur,imprimante,disquette,logiciel");
}

// Guards the exception list against stale rows: an entry that would fit the order after all must
// not stay listed, because the order check would go on skipping it.
TEST_F(WordBankStructure, ListedDeparturesReallyDepart) {
    for (const Departure& d : kDepartures) {
        const std::string& word = at(d.index);
        EXPECT_EQ(word, cp(d.text)) << describe(d.index, word);
        const Block& b = blockOf(d.index);
        // The nearest ordered entries on either side: a departure does not fit
        // strictly between them.
        int before = d.index - 1, after = d.index + 1;
        while (before >= b.first && isDeparture(before)) --before;
        while (after <= b.last && isDeparture(after)) ++after;
        // Each departure needs an ordered neighbour on both sides inside its own block. A
        // departure at the very start or end of a block fails here and is not compared with an
        // entry of another block.
        ASSERT_GE(before, b.first);
        ASSERT_LE(after, b.last);
        // For "cou" (541) the walk back skips 540 and stops at "coucher" (539), and "cou" sorts
        // before that. For the second "retard" (973) the neighbour before it is 969 with the same
        // key, so it is not strictly greater and departs too.
        const std::string key = sortKey(word);
        EXPECT_FALSE(sortKey(at(before)) < key && key < sortKey(at(after)))
            << describe(d.index, word) << " would be in order between "
            << describe(before, at(before)) << " and " << describe(after, at(after));
    }
    // "d'abord" read as it is would be out of place; read as "abord" it opens
    // the block.
    EXPECT_EQ(text(kAbordIndex), "d'abord");
    // The next entry is "adieu": "dabord" sorts after it, "abord" before it. Both lines together
    // show that the special key is needed and that it is enough.
    EXPECT_GT(sortKey(at(kAbordIndex)), sortKey(at(kAbordIndex + 1)));
    EXPECT_LT(orderKey(kAbordIndex, at(kAbordIndex)), sortKey(at(kAbordIndex + 1)));
    // The closing nouns are not in alphabetical order.
    EXPECT_GT(sortKey(at(1447)), sortKey(at(1448)));
}

// kSameGroup means two different blocks of one class group; a text that occurs twice within a
// single block is kSameBlock, although its group is the same too.
enum class RepeatKind { kSameGroup, kCrossGroup, kSameBlock };

// first must be the lower entry number, because the scan of the bank collects indexes in rising
// order and compares them with these fields by position.
struct Repeat {
    std::string_view text;
    int first, second;
    RepeatKind kind;
};

// Every text that occurs twice among entries 1-1450.
const std::vector<Repeat>& repeats() {
    using enum RepeatKind;
    static const std::vector<Repeat> kRepeats = {
        // The same text in two word-class blocks of one class group.
        {"car", 94, 313, kSameGroup},
        {"déjeuner", 108, 229, kSameGroup},
        {"devoir", 110, 231, kSameGroup},
        {"dîner", 111, 232, kSameGroup},
        {"fin", 121, 284, kSameGroup},
        {"froid", 125, 285, kSameGroup},
        {"mal", 151, 322, kSameGroup},
        {"malade", 152, 292, kSameGroup},
        {"marron", 154, 293, kSameGroup},
        {"orange", 174, 296, kSameGroup},
        {"rose", 193, 301, kSameGroup},
        {"avant", 334, 662, kSameGroup},
        {"calme", 348, 604, kSameGroup},
        {"coucher", 365, 539, kSameGroup},
        {"devant", 374, 672, kSameGroup},
        {"large", 416, 620, kSameGroup},
        {"rire", 481, 580, kSameGroup},
        {"rond", 486, 639, kSameGroup},
        {"sourire", 498, 590, kSameGroup},
        {"souvenir", 499, 591, kSameGroup},
        {"vide", 512, 656, kSameGroup},
        {"tendre", 593, 650, kSameGroup},
        {"adieu", 693, 1255, kSameGroup},
        {"boucher", 719, 1042, kSameGroup},
        {"carré", 732, 1170, kSameGroup},
        {"faux", 823, 1196, kSameGroup},
        {"géant", 841, 1201, kSameGroup},
        {"goûter", 847, 1100, kSameGroup},
        {"lever", 878, 1106, kSameGroup},
        {"liquide", 881, 1217, kSameGroup},
        {"moyen", 903, 1222, kSameGroup},
        {"or", 915, 1288, kSameGroup},
        {"toucher", 1008, 1153, kSameGroup},
        {"aucun", 1167, 1258, kSameGroup},
        {"ce", 1171, 1262, kSameGroup},
        // In two class groups.
        {"par", 324, 450, kCrossGroup},
        {"casser", 531, 1050, kCrossGroup},
        {"gorge", 846, 1437, kCrossGroup},
        // Twice in one block.
        {"regret", 965, 970, kSameBlock},
        {"repas", 966, 971, kSameBlock},
        {"réponse", 967, 972, kSameBlock},
        {"retard", 969, 973, kSameBlock},
    };
    return kRepeats;
}

TEST_F(WordBankStructure, RepeatTableHasItsCounts) {
    std::map<RepeatKind, int> byKind;
    // A kind not seen before starts at 0 in the map, so a kind without any rows would give a plain
    // count mismatch.
    for (const Repeat& r : repeats()) ++byKind[r.kind];
    EXPECT_EQ(repeats().size(), 42u);
    EXPECT_EQ(byKind[RepeatKind::kSameGroup], 35);
    EXPECT_EQ(byKind[RepeatKind::kCrossGroup], 3);
    EXPECT_EQ(byKind[RepeatKind::kSameBlock], 4);
}

TEST_F(WordBankStructure, RepeatsAreExactlyTheListedOnes) {
    std::map<std::string, std::vector<int>> where;
    for (int i = 1; i <= kEntries; ++i) where[at(i)].push_back(i);
    // Follows from the repeat table: 1450 entries less 42 second occurrences leaves 1408. The
    // empty text at 1236 counts as one of them, and a change to the number of repeats must change
    // this figure too.
    EXPECT_EQ(where.size(), 1408u) << "distinct texts among entries 1-1450";

    // The pointers refer to rows of the static table, so they remain valid. The keys are converted
    // to CP437 to match the bank's bytes.
    std::map<std::string, const Repeat*> listed;
    for (const Repeat& r : repeats()) listed[cp(r.text)] = &r;
    // Walks the texts found in the bank, so a listed text that the bank lacks entirely is not
    // noticed here; RepeatsAreOfTheirKind catches it by reading both listed entries.
    for (const auto& [word, indexes] : where) {
        EXPECT_LE(indexes.size(), 2u)
            << describe(indexes.front(), word) << " occurs " << indexes.size() << " times";
        const auto it = listed.find(word);
        if (indexes.size() == 1) {
            EXPECT_EQ(it, listed.end())
                << describe(indexes.front(), word) << " is listed as a repeat but occurs once";
            continue;
        }
        // Must stop the test, since the next lines read through the iterator, which is at the end
        // of the map for an unlisted repeat.
        ASSERT_NE(it, listed.end())
            << describe(indexes[0], word) << " repeats unlisted at " << indexes[1];
        EXPECT_EQ(indexes[0], it->second->first) << u8(word);
        EXPECT_EQ(indexes[1], it->second->second) << u8(word);
    }
}

TEST_F(WordBankStructure, RepeatsAreOfTheirKind) {
    for (const Repeat& r : repeats()) {
        SCOPED_TRACE(std::string(r.text));
        EXPECT_EQ(at(r.first), cp(r.text)) << describe(r.first, at(r.first));
        EXPECT_EQ(at(r.second), cp(r.text)) << describe(r.second, at(r.second));
        const Block& a = blockOf(r.first);
        const Block& b = blockOf(r.second);
        // The kind is checked against the block table, not against distance between the numbers:
        // "par" at 324 and 450 lies in CE1 and CE2, so it is a cross-group repeat.
        switch (r.kind) {
            case RepeatKind::kSameGroup:
                EXPECT_EQ(a.group, b.group);
                EXPECT_NE(a.kind, b.kind) << "two different word-class blocks";
                break;
            case RepeatKind::kCrossGroup:
                EXPECT_NE(a.group, b.group);
                break;
            case RepeatKind::kSameBlock:
                // Blocks do not overlap, so an equal first entry is enough to identify the same
                // block.
                EXPECT_EQ(a.first, b.first) << "one block";
                break;
        }
    }
}

// Lengths are CP437 bytes and so equal the number of characters: "écriture" counts 8 here,
// although its UTF-8 form has 9 bytes.
TEST_F(WordBankStructure, LongestEntriesPerCapAndPerBlock) {
    struct Cap {
        int cap;
        std::size_t longest;
        std::set<std::string_view> longestTexts;  // empty: not checked
    };
    const Cap caps[] = {
        {75, 8, {"écriture", "vendredi"}}, {324, 10, {}},
        {690, 11, {"accompagner"}},        {1290, 15, {"malheureusement"}},
        {1450, 15, {"malheureusement"}},
    };
    for (const Cap& c : caps) {
        std::size_t longest = 0;
        std::set<std::string> texts;
        for (int i = 1; i <= c.cap; ++i) {
            // A longer entry discards the texts gathered so far; the next check then adds it,
            // along with later entries of equal length. The set therefore ends up holding all
            // texts that tie for the longest.
            if (at(i).size() > longest) {
                longest = at(i).size();
                texts.clear();
            }
            if (at(i).size() == longest) texts.insert(text(i));
        }
        EXPECT_EQ(longest, c.longest) << "entries 1-" << c.cap;
        if (!c.longestTexts.empty()) {
            // The expected views are copied into strings so that both sets have the same type. A
            // text that occurs twice counts once.
            EXPECT_EQ(texts, std::set<std::string>(c.longestTexts.begin(), c.longestTexts.end()))
                << "longest among entries 1-" << c.cap;
        }
    }
    for (const Block& b : blocks()) {
        std::size_t longest = 0;
        int longestAt = 0;
        for (int i = b.first; i <= b.last; ++i) {
            EXPECT_LE(at(i).size(), 15u) << describe(i, at(i));
            // Strictly greater, so longestAt keeps the first entry of the greatest length; it
            // serves only the failure message.
            if (at(i).size() > longest) {
                longest = at(i).size();
                longestAt = i;
            }
        }
        EXPECT_EQ(longest, static_cast<std::size_t>(b.longest))
            << blockName(b) << ", longest " << describe(longestAt, at(longestAt));
    }
    EXPECT_EQ(at(1285).size(), 15u);
}

TEST_F(WordBankStructure, ShortestAndEmptyEntries) {
    for (int i = 1; i <= kEntries; ++i) {
        if (i == 1236) {
            EXPECT_TRUE(at(i).empty()) << describe(i, at(i));
        } else {
            EXPECT_FALSE(at(i).empty()) << "entry " << i << " is empty";
            // Entry 305 is the single one-character text: "à" is one byte in CP437. The empty
            // entry is dealt with in the other branch.
            EXPECT_TRUE(at(i).size() >= 2 || i == 305)
                << describe(i, at(i)) << " is shorter than 2";
        }
    }
    EXPECT_EQ(text(305), "à");
}

TEST_F(WordBankStructure, CharacterSet) {
    std::set<char> allowed = {' ', '\'', '-'};
    for (char c = 'a'; c <= 'z'; ++c) allowed.insert(c);
    // The same ten accented letters that sortKey folds. A new accent in the bank needs both places
    // changed, otherwise it fails here or sorts by its raw byte.
    for (char c : cp("àâçèéêîôùû")) allowed.insert(c);
    for (int i = 1; i <= kEntries; ++i) {
        // Each byte is tested on its own. The message casts through unsigned char because char may
        // be signed, which would print codes above 127 as negative numbers.
        for (char c : at(i))
            EXPECT_TRUE(allowed.count(c)) << describe(i, at(i)) << " holds code "
                                          << static_cast<int>(static_cast<unsigned char>(c));
    }
}

TEST_F(WordBankStructure, BlanksApostrophesAndHyphensOnlyWhereListed) {
    // Blanks inside a text (word groups) and at its end (1182 only).
    const std::set<int> innerBlank = {676, 690}, apostrophe = {1254, 1259}, hyphen = {1284};
    for (int i = 1; i <= kEntries; ++i) {
        const std::string& w = at(i);
        const std::size_t end = w.find_last_not_of(' ');
        // For the empty entry 1236 find_last_not_of gives npos, and trimmed becomes empty. For
        // 1182 the last letter is at position 8, so trimmed has 9 of the 11 bytes.
        const std::string trimmed = end == std::string::npos ? std::string() : w.substr(0, end + 1);
        // Comparing two truth values checks both directions at once: a listed entry without an
        // inner blank fails just like an unlisted entry with one. The checks below work the same
        // way.
        EXPECT_EQ(trimmed.find(' ') != std::string::npos, innerBlank.count(i) == 1)
            << describe(i, w);
        EXPECT_EQ(trimmed.size() != w.size(), i == 1182) << describe(i, w) << " trailing blanks";
        EXPECT_FALSE(!w.empty() && w.front() == ' ') << describe(i, w) << " leading blank";
        EXPECT_EQ(w.find('\'') != std::string::npos, apostrophe.count(i) == 1) << describe(i, w);
        EXPECT_EQ(w.find('-') != std::string::npos, hyphen.count(i) == 1) << describe(i, w);
    }
}

TEST_F(WordBankStructure, DelicieuxKeepsItsTwoTrailingBlanks) {
    EXPECT_EQ(at(1182), cp("délicieux") + "  ");
    EXPECT_EQ(at(1182).size(), 11u);
    // The word must occur once only, and only with its blanks. Since "délicieux" with and without
    // them are different texts, the repeat test would not notice a second, trimmed copy.
    for (int i = 1; i <= kEntries; ++i) {
        if (i == 1182) continue;
        EXPECT_NE(at(i), at(1182)) << describe(i, at(i));
        EXPECT_NE(at(i), cp("délicieux")) << describe(i, at(i));
    }
}

// Works on a bank of its own rather than the fixture's, because it has to see the state before
// load.
TEST(WordBankLoad, StoredTableAndLoad) {
    const auto stored = storedWords();
    // Stops the test on a wrong size, as the stored texts are then read by subscript up to 1450.
    ASSERT_EQ(stored.size(), 1451u);
    EXPECT_EQ(stored[1450], cp("souris"));

    WordBank bank;
    EXPECT_FALSE(bank.loaded());
    for (int i = 0; i <= WordBank::kEntries; ++i)
        EXPECT_EQ(bank.entry(i), "") << "entry " << i << " before loading";

    // The stored table counts from 0 and the bank from 1, so entry i comes from stored text i - 1:
    // entry 1450 is stored[1449], and stored[1450] is left over.
    bank.load();
    EXPECT_TRUE(bank.loaded());
    EXPECT_EQ(bank.entry(0), "");
    for (int i = 1; i <= WordBank::kEntries; ++i) {
        EXPECT_EQ(bank.entry(i), stored[static_cast<std::size_t>(i - 1)])
            << describe(i, bank.entry(i)) << " differs from stored text " << i;
    }
    // The 1,451st stored text equals entry 201 and is never loaded.
    EXPECT_EQ(stored[1450], bank.entry(201));
    EXPECT_EQ(u8(bank.entry(1450)), "logiciel");
    // The valid range is 0 to 1450, both ends included; one step beyond either end must throw,
    // even though the stored table does have one text more.
    EXPECT_THROW(bank.entry(1451), std::out_of_range);
    EXPECT_THROW(bank.entry(-1), std::out_of_range);

    // Loading again changes nothing.
    bank.load();
    // Goes through the entire bank again, so a second load that appended or shifted texts would be
    // found at the first entry it moved.
    for (int i = 1; i <= WordBank::kEntries; ++i)
        EXPECT_EQ(bank.entry(i), stored[static_cast<std::size_t>(i - 1)]) << "entry " << i;
}

TEST_F(WordBankStructure, CapsTable) {
    struct Case {
        int choice;
        // Caps are whole numbers no greater than 1450, which a float holds exactly, so the
        // equality checks and the cast to an entry number lose nothing.
        float cap;
        std::string_view lastDrawable;
    };
    const Case cases[] = {
        {1, 75, "nous"},      {2, 324, "par"},       {3, 690, "parce que"},
        {4, 1290, "absence"}, {5, 1450, "logiciel"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capForChoice(c.choice), c.cap) << "choice " << c.choice;
        EXPECT_EQ(text(static_cast<int>(c.cap)), c.lastDrawable) << "choice " << c.choice;
    }
    // Where each cap falls against the class groups.
    EXPECT_EQ(capForChoice(1), kGroups[0].last);
    EXPECT_EQ(capForChoice(2), kGroups[1].last);
    EXPECT_EQ(capForChoice(3), kGroups[2].last - 1);  // "parmi" only under 4 and 5
    EXPECT_EQ(capForChoice(4), kGroups[3].last + 1);  // "absence" comes in under 4
    EXPECT_EQ(capForChoice(5), kGroups[4].last);
    // A choice outside 1 to 5 gives 0, a cap that admits no entry. 1450 is tried as well because
    // it is a valid cap but not a valid choice.
    for (int other : {0, -1, 6, 10, 1450}) EXPECT_EQ(capForChoice(other), 0) << "choice " << other;
}

}  // namespace
}  // namespace orbeline
