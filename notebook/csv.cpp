#include "notebook/csv.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace orbeline::notebook {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool needsQuotes(std::string_view cell, char separator) {
    return cell.find_first_of("\"\r\n") != std::string_view::npos ||
           cell.find(separator) != std::string_view::npos;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int more = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : -1;
        if (more < 0 || text.size() - i <= static_cast<std::size_t>(more)) return false;
        for (std::size_t k = 1; k <= static_cast<std::size_t>(more); ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A spreadsheet that saved in its own code page wrote Latin-1 (Windows-1252
// for the accented letters French needs): read as such.
std::string asUtf8(std::string_view text) {
    if (validUtf8(text)) return std::string(text);
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            const char32_t u = c == 0x80 ? U'€' : c == 0x9C ? U'œ' : c == 0x8C ? U'Œ' : c;
            if (u < 0x800) {
                out += static_cast<char>(0xC0 | (u >> 6));
                out += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (u >> 12));
                out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
    }
    return out;
}

struct Record {
    std::vector<std::string> cells;
    long line = 0;
    bool ended = true;       // a line end closed it
    bool openQuote = false;  // the file ended inside a quoted cell
};

// Splits the text into records, quotes kept together across line ends.
class RecordReader {
public:
    RecordReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    bool next(Record& record) {
        if (pos_ >= text_.size()) return false;
        record = Record{};
        record.line = line_;
        std::string cell;
        bool quoted = false;
        bool inQuotes = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (inQuotes) {
                if (c == '"') {
                    if (pos_ < text_.size() && text_[pos_] == '"') {
                        cell += '"';
                        ++pos_;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    if (c == '\n') ++line_;
                    cell += c;
                }
                continue;
            }
            if (c == '"' && trimmed(cell).empty()) {
                cell.clear();
                inQuotes = quoted = true;
            } else if (c == separator_) {
                record.cells.push_back(finish(cell, quoted));
                cell.clear();
                quoted = false;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
                ++line_;
                record.cells.push_back(finish(cell, quoted));
                return true;
            } else {
                cell += c;
            }
        }
        record.cells.push_back(finish(cell, quoted));
        record.ended = false;
        record.openQuote = inQuotes;
        return true;
    }

private:
    static std::string finish(const std::string& cell, bool quoted) {
        return asUtf8(quoted ? std::string_view(cell) : std::string_view(trimmed(cell)));
    }
    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    long line_ = 1;
};

// The separator of the first line: the one of ';' and ',' found more often
// outside quotes (';' on a tie).
char separatorOf(std::string_view text) {
    int semicolons = 0, commas = 0;
    bool inQuotes = false;
    for (char c : text) {
        if (c == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ';') ++semicolons;
        if (c == ',') ++commas;
    }
    return commas > semicolons ? ',' : ';';
}

bool isHeader(const Record& record) {
    return !record.cells.empty() && lower(record.cells[0]) == "date" &&
           std::find_if(record.cells.begin(), record.cells.end(), [](const std::string& c) {
               return lower(c) == "activite";
           }) != record.cells.end();
}

bool allEmpty(const Record& record) {
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const std::string& c) { return c.empty(); });
}

// Where each cell of a record goes: a column, or kColumnCount for none.
using Mapping = std::vector<std::size_t>;

Mapping mappingOf(const Record& header) {
    Mapping mapping;
    for (const std::string& name : header.cells) {
        const std::string key = lower(name);
        std::size_t column = kColumnCount;
        for (std::size_t c = 0; c < kColumnCount; ++c)
            if (kColumnNames[c] == key) column = c;
        mapping.push_back(column);
    }
    return mapping;
}

Mapping currentMapping() {
    Mapping mapping;
    for (std::size_t c = 0; c < kColumnCount; ++c) mapping.push_back(c);
    return mapping;
}

// Two decimals with a comma, whatever the spreadsheet made of them.
bool normaliseSeconds(std::string& cell) {
    if (cell.empty()) return true;
    // No list stays a day: anything longer is not one of our times.
    constexpr double kLongest = 86400;
    double value = 0;
    if (!parseDecimal(cell, value) || value < 0 || value > kLongest) return false;
    const long long hundredths = static_cast<long long>(value * 100 + 0.5);
    const int rest = static_cast<int>(hundredths % 100);
    const char cents[] = {static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10),
                          '\0'};
    cell = std::to_string(hundredths / 100) + "," + cents;
    return true;
}

bool wholeNumber(std::string_view text) {
    if (text.empty()) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// "24/12/2026 07:10:33" or "24/12/2026 07:10" (a spreadsheet's own form of
// the date) back into ISO 8601, without the offset it dropped.
void normaliseDate(std::string& cell) {
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
    char rest = 0;
    const int n =
        std::sscanf(cell.c_str(), "%d/%d/%d %d:%d:%d%c", &d, &m, &y, &hh, &mm, &ss, &rest);
    if (n != 5 && n != 6) return;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, mm,
                  n == 6 ? ss : 0);
    cell = buffer;
}

// Checks and evens out a row; the reason when it is not a row of ours.
std::string checkRow(Row& row) {
    row[kActivity] = lower(row[kActivity]);
    const std::string& activity = row[kActivity];
    if (activity != kEvaluationActivity && activity != kTrainingActivity &&
        activity != kEndActivity)
        return "activité inconnue « " + activity + " »";
    if (row[kPupil].empty()) return "pas de nom d'élève";
    row[kRight] = lower(row[kRight]);
    if (activity != kEndActivity) {
        if (row[kRight] == "vrai") row[kRight] = "oui";
        if (row[kRight] == "faux") row[kRight] = "non";
        if (row[kRight] != "oui" && row[kRight] != "non")
            return "la colonne juste vaut « " + row[kRight] + " »";
        if (!wholeNumber(row[kTrial])) return "numéro d'essai illisible « " + row[kTrial] + " »";
    }
    if (!normaliseSeconds(row[kListSeconds]) || !normaliseSeconds(row[kFoundSeconds]))
        return "un temps illisible";
    // Levels move by one per answer from 0..99: far beyond that is not a
    // level of ours (and the report works the list's time out level by level).
    constexpr double kFarthestLevel = 10000;
    for (Column c : {kLevelBefore, kLevelAfter}) {
        double value = 0;
        if (!row[c].empty() && (!parseDecimal(row[c], value) || value > kFarthestLevel ||
                                value < -kFarthestLevel))
            return "un niveau illisible « " + row[c] + " »";
    }
    normaliseDate(row[kDate]);
    return {};
}

}  // namespace

std::string fileStart() {
    std::string text(kBom);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        if (c > 0) text += ';';
        text += kColumnNames[c];
    }
    return text + "\n";
}

std::string csvLine(const Row& row, char separator) {
    std::string line;
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        if (c > 0) line += separator;
        const std::string& cell = row.cells[c];
        if (!needsQuotes(cell, separator)) {
            line += cell;
            continue;
        }
        line += '"';
        for (char ch : cell) {
            if (ch == '"') line += '"';
            line += ch;
        }
        line += '"';
    }
    return line + "\n";
}

bool parseDecimal(std::string_view text, double& value) {
    // By hand: the same on every library and in every locale.
    const std::string plain = trimmed(text);
    std::size_t i = 0;
    const bool negative = !plain.empty() && (plain[0] == '-' || plain[0] == '+');
    if (negative) i = 1;
    double whole = 0, scale = 1;
    bool digits = false, point = false;
    for (; i < plain.size(); ++i) {
        const char c = plain[i];
        if (c == ',' || c == '.') {
            if (point) return false;
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            whole = whole * 10 + (c - '0');
            if (point) scale *= 10;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    value = whole / scale;
    if (negative && plain[0] == '-') value = -value;
    return true;
}

ReadResult readNotebook(std::string_view text) {
    ReadResult result;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    RecordReader reader(text, separatorOf(text));
    Mapping mapping = currentMapping();
    Record record;
    while (reader.next(record)) {
        // A file put after another brings its mark along.
        if (record.cells[0].substr(0, kBom.size()) == kBom) record.cells[0].erase(0, kBom.size());
        if (isHeader(record)) {
            mapping = mappingOf(record);
            continue;
        }
        if (allEmpty(record)) continue;
        const auto refuse = [&](std::string reason) {
            result.unreadable.push_back(Unreadable{record.line, std::move(reason)});
        };
        // Without its line end the last row was cut short, unless it is
        // whole (a spreadsheet may drop the last line end): every row ends
        // with a level, never with an empty cell.
        if (record.openQuote || (!record.ended && (record.cells.size() < mapping.size() ||
                                                   record.cells.back().empty()))) {
            refuse("ligne incomplète à la fin du fichier (coupée pendant l'écriture)");
            continue;
        }
        // Spreadsheets may add empty cells at the end of a row.
        std::size_t cells = record.cells.size();
        while (cells > mapping.size() && record.cells[cells - 1].empty()) --cells;
        if (cells != mapping.size()) {
            refuse(std::to_string(cells) + " cases au lieu de " + std::to_string(mapping.size()));
            continue;
        }
        Row row;
        for (std::size_t i = 0; i < cells; ++i)
            if (mapping[i] < kColumnCount) row.cells[mapping[i]] = record.cells[i];
        std::string reason = checkRow(row);
        if (!reason.empty()) {
            refuse(std::move(reason));
            continue;
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

std::size_t mergeRows(std::vector<Row>& rows, const std::vector<Row>& incoming) {
    std::set<std::string> seen;
    for (const Row& row : rows) seen.insert(csvLine(row));
    std::size_t added = 0;
    for (const Row& row : incoming) {
        if (!seen.insert(csvLine(row)).second) continue;
        rows.push_back(row);
        ++added;
    }
    return added;
}

std::vector<CsvRecord> csvRecords(std::string_view text) {
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    RecordReader reader(text, separatorOf(text));
    std::vector<CsvRecord> records;
    for (Record record; reader.next(record);)
        records.push_back({std::move(record.cells), record.line, record.ended, record.openQuote});
    return records;
}

}  // namespace orbeline::notebook
