#include "notebook/class_list.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

#include "console/cp437.hpp"
#include "console/number_keys.hpp"

namespace orbeline::notebook {

namespace {

enum ListColumn : std::size_t { kName, kExtraTime, kSpacedLetters, kListColumns, kNoColumn };
constexpr std::array<std::string_view, kListColumns> kListColumnNames = {"eleve", "temps_majore",
                                                                         "lettres_espacees"};

// The capitals CP437 lacks, which the name field never receives but a
// teacher types into a spreadsheet; the rest is the sign-in's own folding.
char32_t plainCapitalOutsideCp437(char32_t c) {
    switch (c) {
        case U'À':
        case U'Â':
        case U'Ã':
            return U'A';
        case U'È':
        case U'Ê':
        case U'Ë':
            return U'E';
        case U'Ì':
        case U'Í':
        case U'Î':
        case U'Ï':
            return U'I';
        case U'Ò':
        case U'Ó':
        case U'Ô':
        case U'Õ':
        case U'Ø':
        case U'ø':
        case U'õ':
            return U'O';
        case U'Ù':
        case U'Ú':
        case U'Û':
            return U'U';
        case U'Ý':
        case U'ý':
        case U'Ÿ':
            return U'Y';
        case U'ã':
            return U'A';
        default:
            return 0;
    }
}

// Capitals without accents, nothing but what the name field takes (codes
// 48 to 90: digits, capitals and ":" to "@"), uncut.
std::string plainCapitals(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = cp437::decodeUtf8(utf8, pos);
        // Two letters in one: what a pupil types for them.
        if (c == U'Œ' || c == U'œ') {
            out += "OE";
            continue;
        }
        if (c == U'Æ' || c == U'æ') {
            out += "AE";
            continue;
        }
        const int code = cp437::fromCodePoint(c);
        char typed = 0;
        if (code >= 'a' && code <= 'z') {
            typed = static_cast<char>(code - 32);
        } else if (code >= 0 && plainCapital(static_cast<char>(code)) != 0) {
            typed = plainCapital(static_cast<char>(code));
        } else if (code >= 0 && code < 128) {
            typed = static_cast<char>(code);
        } else if (const char32_t plain = plainCapitalOutsideCp437(c); plain != 0) {
            typed = static_cast<char>(plain);
        }
        if (typed >= 48 && typed <= 90) out += typed;
    }
    return out;
}

std::string lowered(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

using Mapping = std::vector<std::size_t>;

std::size_t columnOf(std::string_view header) {
    const std::string key = plainCapitals(header);
    if (key == "ELEVE" || key == "NOM" || key == "PRENOM") return kName;
    if (key == "TEMPSMAJORE") return kExtraTime;
    if (key == "LETTRESESPACEES") return kSpacedLetters;
    return kNoColumn;
}

bool isHeader(const CsvRecord& record) {
    return std::any_of(record.cells.begin(), record.cells.end(),
                       [](const std::string& cell) { return columnOf(cell) == kName; });
}

Mapping mappingOf(const CsvRecord& header) {
    Mapping mapping;
    for (const std::string& cell : header.cells) mapping.push_back(columnOf(cell));
    return mapping;
}

// A spreadsheet turns "1/4" typed in a French cell into the first of April
// and saves it as a date ("01/04/26", "01/04/2026") or, in Excel, as
// "01-avr": such a date is the fraction it was typed as.
std::optional<int> underOfDate(std::string_view cell) {
    const std::string text(cell);
    int day = 0, month = 0, year = 0;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%d/%d/%d%c", &day, &month, &year, &tail);
    if ((n == 3 || n == 2) && day == 1 && month >= 2 && month <= 4) return month;
    const std::pair<std::string_view, int> months[] = {
        {"01-févr", 2}, {"1-févr", 2}, {"01-mars", 3}, {"1-mars", 3}, {"01-avr", 4}, {"1-avr", 4}};
    std::string_view plain = cell;
    if (!plain.empty() && plain.back() == '.') plain.remove_suffix(1);
    for (const auto& [written, under] : months)
        if (plain == written) return under;
    return std::nullopt;
}

std::optional<ExtraTime> extraTimeOf(const std::string& cell) {
    const std::string value = lowered(cell);
    if (value.empty() || value == "non" || value == "faux") return ExtraTime::None;
    if (value == "oui" || value == "vrai" || value == "x" || value == "1/3" || value == "tiers" ||
        value == "tiers-temps")
        return ExtraTime::Third;
    if (value == "1/4" || value == "quart") return ExtraTime::Quarter;
    if (value == "1/2" || value == "demi" || value == "moitié") return ExtraTime::Half;
    switch (underOfDate(value).value_or(0)) {
        case 2:
            return ExtraTime::Half;
        case 3:
            return ExtraTime::Third;
        case 4:
            return ExtraTime::Quarter;
        default:
            return std::nullopt;
    }
}

std::optional<bool> spacedLettersOf(const std::string& cell) {
    const std::string value = lowered(cell);
    if (value.empty() || value == "non" || value == "faux") return false;
    if (value == "oui" || value == "vrai" || value == "x") return true;
    return std::nullopt;
}

// A cell quoted in a reason, cut where it would not fit on a row.
std::string quoted(std::string_view cell) {
    constexpr int kLongest = 16;
    std::size_t end = 0;
    for (int characters = 0; end < cell.size() && characters < kLongest; ++characters)
        cp437::decodeUtf8(cell, end);
    std::string text(cell.substr(0, end));
    if (end < cell.size()) text += "...";
    return "« " + text + " »";
}

}  // namespace

std::string classListStart() {
    std::string text = "\xEF\xBB\xBF";
    for (std::size_t c = 0; c < kListColumns; ++c) {
        if (c > 0) text += ';';
        text += kListColumnNames[c];
    }
    return text + "\n";
}

std::string foldedName(std::string_view utf8) {
    constexpr std::size_t kNameLength = 10;
    std::string name = plainCapitals(utf8);
    if (name.size() > kNameLength) name.resize(kNameLength);
    return name;
}

Measures ClassList::measuresOf(std::string_view name) const {
    for (const Pupil& pupil : pupils)
        if (pupil.name == name) return pupil.measures;
    return {};
}

ClassList readClassList(std::string_view text) {
    ClassList list;
    Mapping mapping = {kName, kExtraTime, kSpacedLetters};
    for (CsvRecord& record : csvRecords(text)) {
        if (!record.cells.empty() && record.cells[0].rfind("\xEF\xBB\xBF", 0) == 0)
            record.cells[0].erase(0, 3);
        if (isHeader(record)) {
            mapping = mappingOf(record);
            continue;
        }
        const auto refuse = [&](std::string reason) {
            list.unreadable.push_back(Unreadable{record.line, std::move(reason)});
        };
        std::array<std::string, kListColumns> cells;
        bool anything = false;
        std::size_t strayCells = 0;
        for (std::size_t i = 0; i < record.cells.size(); ++i) {
            if (record.cells[i].empty()) continue;
            anything = true;
            if (i < mapping.size() && mapping[i] < kListColumns)
                cells[mapping[i]] = record.cells[i];
            else if (i >= mapping.size())
                ++strayCells;
        }
        if (!anything) continue;
        if (record.openQuote) {
            refuse("ligne incomplète à la fin du fichier (un guillemet n'est pas fermé)");
            continue;
        }
        if (strayCells > 0) {
            refuse(std::to_string(mapping.size() + strayCells) + " cases au lieu de " +
                   std::to_string(mapping.size()));
            continue;
        }
        if (cells[kName].empty()) {
            refuse("pas de nom d'élève");
            continue;
        }
        const std::string name = foldedName(cells[kName]);
        if (name.empty()) {
            refuse("le nom " + quoted(cells[kName]) + " n'a ni lettre ni chiffre à taper");
            continue;
        }
        const std::optional<ExtraTime> extraTime = extraTimeOf(cells[kExtraTime]);
        if (!extraTime) {
            refuse("temps_majore " + quoted(cells[kExtraTime]) +
                   " : oui, non, 1/4, 1/3 ou 1/2 attendu");
            continue;
        }
        const std::optional<bool> spaced = spacedLettersOf(cells[kSpacedLetters]);
        if (!spaced) {
            refuse("lettres_espacees " + quoted(cells[kSpacedLetters]) + " : oui ou non attendu");
            continue;
        }
        const auto same = std::find_if(list.pupils.begin(), list.pupils.end(),
                                       [&](const ClassList::Pupil& p) { return p.name == name; });
        if (same != list.pupils.end()) {
            refuse(name + " est déjà à la ligne " + std::to_string(same->line));
            continue;
        }
        list.pupils.push_back({name, Measures{*extraTime, *spaced}, record.line, cells[kName]});
    }
    return list;
}

std::string classListLine(std::string_view typed, const Measures& measures) {
    std::string name(typed);
    if (name.find_first_of(";\"\r\n") != std::string::npos) {
        std::string quotedName = "\"";
        for (char c : name) quotedName += c == '"' ? std::string("\"\"") : std::string(1, c);
        name = quotedName + "\"";
    }
    const char* time = "";
    switch (measures.extraTime) {
        case ExtraTime::None:
            break;
        case ExtraTime::Quarter:
            time = "1/4";
            break;
        case ExtraTime::Third:
            time = "oui";
            break;
        case ExtraTime::Half:
            time = "1/2";
            break;
    }
    return name + ";" + time + ";" + (measures.spacedLetters ? "oui" : "") + "\n";
}

ClassListMerge mergeClassList(std::string_view hereText,
                              const std::vector<ClassList::Pupil>& came) {
    ClassListMerge merge;
    merge.text = std::string(hereText);
    if (came.empty()) return merge;
    const ClassList here = readClassList(hereText);
    const auto known = [](const std::vector<ClassList::Pupil>& pupils, const std::string& name) {
        return std::find_if(pupils.begin(), pupils.end(),
                            [&](const ClassList::Pupil& p) { return p.name == name; });
    };
    for (const ClassList::Pupil& pupil : came) {
        const std::string name = foldedName(pupil.typed.empty() ? pupil.name : pupil.typed);
        if (name.empty() || known(merge.added, name) != merge.added.end()) continue;
        if (const auto mine = known(here.pupils, name); mine != here.pupils.end()) {
            if (mine->measures == pupil.measures)
                ++merge.same;
            else if (std::find(merge.differing.begin(), merge.differing.end(), name) ==
                     merge.differing.end())
                merge.differing.push_back(name);
            continue;
        }
        ClassList::Pupil added = pupil;
        added.name = name;
        if (added.typed.empty()) added.typed = name;
        merge.added.push_back(std::move(added));
    }
    if (!merge.added.empty()) {
        // A list begun here by the collection has the header the panel writes.
        if (hereText.find_first_not_of(" \t\r\n") == std::string_view::npos)
            merge.text = classListStart().substr(3);
        else if (merge.text.back() != '\n')
            merge.text += '\n';
        for (const ClassList::Pupil& p : merge.added)
            merge.text += classListLine(p.typed, p.measures);
    }
    std::vector<std::string> said;
    const std::size_t added = merge.added.size();
    if (added > 0)
        said.push_back(std::to_string(added) + (added > 1 ? " élèves ajoutés" : " élève ajouté"));
    if (!merge.differing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < merge.differing.size(); ++i) {
            if (i > 0) names += i + 1 == merge.differing.size() ? " et " : ", ";
            names += merge.differing[i];
        }
        said.push_back(
            names + " : mesures différentes sur l'autre appareil, celles de cet appareil gardées");
    }
    if (said.empty() && merge.same == 0) return merge;
    if (said.empty())
        said.push_back(merge.same > 1 ? "cet appareil avait déjà ces " +
                                            std::to_string(merge.same) + " élèves et leurs mesures"
                                      : "cet appareil avait déjà cet élève et ses mesures");
    merge.message = "Liste de la classe : ";
    for (std::size_t i = 0; i < said.size(); ++i) merge.message += (i > 0 ? " ; " : "") + said[i];
    merge.message += ".";
    return merge;
}

std::string unreadableLine(const Unreadable& line) {
    return "ligne " + std::to_string(line.line) + " ignorée : " + line.reason;
}

std::string summaryLine(const ClassList& list, std::size_t room) {
    const std::size_t bad = list.unreadable.size();
    std::string line;
    if (bad == 0) {
        const std::size_t pupils = list.pupils.size();
        line = "Liste de la classe : " + std::to_string(pupils) +
               (pupils > 1 ? " élèves" : " élève") + " (" + std::string(kClassListFileName) + ")";
    } else if (bad == 1) {
        line = "Liste de la classe, " + unreadableLine(list.unreadable[0]);
    } else {
        // The lines first, then why the first one was skipped.
        std::string lines;
        for (const Unreadable& u : list.unreadable)
            lines += (lines.empty() ? "" : ", ") + std::to_string(u.line);
        line = "Liste de la classe, " + std::to_string(bad) + " lignes ignorées (" + lines +
               ") ; ligne " + std::to_string(list.unreadable[0].line) + " : " +
               list.unreadable[0].reason;
    }
    // Cut to the room, whole characters only, three dots saying so.
    std::size_t end = 0, characters = 0;
    while (end < line.size() && characters < room) {
        cp437::decodeUtf8(line, end);
        ++characters;
    }
    if (end >= line.size() || room < 3) return line.substr(0, end);
    std::size_t cut = 0;
    for (std::size_t c = 0; c + 3 < room; ++c) cp437::decodeUtf8(line, cut);
    return line.substr(0, cut) + "...";
}

}  // namespace orbeline::notebook
