#include "notebook/csv.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace orbeline::notebook {

namespace {

// The UTF-8 byte order mark, by which spreadsheets recognise the encoding.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Blanks at either end too: the reader trims them off a cell without quotes.
bool needsQuotes(std::string_view cell, char separator) {
    return cell.find_first_of("\"\r\n") != std::string_view::npos ||
           cell.find(separator) != std::string_view::npos ||
           (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t' || cell.back() == ' ' ||
                              cell.back() == '\t'));
}

// "-18", "-3,5": a number, which a spreadsheet reads as one, not a formula.
bool plainNumber(std::string_view cell) {
    std::size_t i = cell.empty() || cell[0] != '-' ? 0 : 1;
    const std::size_t digits = i;
    while (i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i]))) ++i;
    if (i == digits) return false;
    if (i < cell.size() && (cell[i] == ',' || cell[i] == '.')) {
        const std::size_t point = ++i;
        while (i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i]))) ++i;
        if (i == point) return false;
    }
    return i == cell.size();
}

// "+01:00": an offset from UTC, which spreadsheets read as a time.
bool plainOffset(std::string_view cell) {
    return cell.size() == 6 && (cell[0] == '+' || cell[0] == '-') &&
           std::isdigit(static_cast<unsigned char>(cell[1])) &&
           std::isdigit(static_cast<unsigned char>(cell[2])) && cell[3] == ':' &&
           std::isdigit(static_cast<unsigned char>(cell[4])) &&
           std::isdigit(static_cast<unsigned char>(cell[5]));
}

// A cell a spreadsheet would evaluate, or one that already starts with the
// apostrophe that keeps such a cell text (so that the apostrophe a reader
// takes off is always the writer's).
bool guarded(std::string_view cell) {
    if (cell.empty()) return false;
    if (cell[0] == '\'') return guarded(cell.substr(1));
    return std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos &&
           !plainNumber(cell) && !plainOffset(cell);
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed: tolower is undefined for the negative values that
    // accented bytes have where char is signed.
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
        // The leading bits tell how many bytes follow: 110 one, 1110 two, 11110 three. Other bytes
        // from 0x80 up cannot start a character.
        const int more = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : -1;
        // A character needs more + 1 bytes from i on. Testing this before the loop keeps it from
        // reading past the end when a two-byte letter is cut after its first byte.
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
    // Comes first because text already in UTF-8 must not be encoded twice. The choice is made cell
    // by cell, so one Latin-1 cell does not affect its neighbours.
    if (validUtf8(text)) return std::string(text);
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A Latin-1 byte equals its code point, apart from the three taken from Windows-1252.
            // 0xE9 (é) becomes the two bytes C3 A9; 0x80 (€, U+20AC) needs three, E2 82 AC.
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
            // A quote opens a quoted cell only after blanks alone: found
            // without copying the cell, so a cell full of quotes reads in
            // linear time.
            if (c == '"' && cell.find_first_not_of(" \t") == std::string::npos) {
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
        std::string text =
            asUtf8(quoted ? std::string_view(cell) : std::string_view(trimmed(cell)));
        if (!text.empty() && text[0] == '\'' && guarded(std::string_view(text).substr(1)))
            text.erase(0, 1);
        return text;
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
        // A doubled quote flips the flag twice and so changes nothing.
        if (c == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ';') ++semicolons;
        if (c == ',') ++commas;
    }
    return commas > semicolons ? ',' : ';';
}

// A header names the date and the activity, wherever a spreadsheet put them.
bool isHeader(const Record& record) {
    const auto names = [&](std::string_view name) {
        return std::find_if(record.cells.begin(), record.cells.end(), [&](const std::string& c) {
                   return lower(c) == name;
               }) != record.cells.end();
    };
    return names("date") && names("activite");
}

bool allEmpty(const Record& record) {
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const std::string& c) { return c.empty(); });
}

using Mapping = Layout;

// The columns added after the offset from UTC: a file's header may lack
// them, a row may leave them out when they are empty.
bool newer(std::size_t column) {
    return column > kUtcOffset && column < kColumnCount;
}

Mapping mappingOf(const Record& header) {
    Mapping mapping;
    // A spreadsheet that saved rows wider than the header (the newer
    // columns after an old header's) gave the header blank cells at its end:
    // they are no columns of the header's.
    std::size_t named = header.cells.size();
    while (named > 0 && trimmed(header.cells[named - 1]).empty()) --named;
    for (std::size_t i = 0; i < named; ++i) {
        const std::string& name = header.cells[i];
        const std::string key = lower(name);
        std::size_t column = kColumnCount;
        for (std::size_t c = 0; c < kColumnCount; ++c)
            if (kColumnNames[c] == key) column = c;
        mapping.push_back(column);
    }
    return mapping;
}

// The header's cells a row may leave out at its end: those of the newer
// columns, from the end; a whole row (`ended`) the offset's too, as the
// page kept its rows written before that column, under today's header.
std::size_t cellsNeeded(const Mapping& mapping, bool ended) {
    std::size_t needed = mapping.size();
    while (needed > 0 &&
           (newer(mapping[needed - 1]) || (ended && mapping[needed - 1] == kUtcOffset)))
        --needed;
    return needed;
}

// In force until a header is met: cells are then taken in the order of kColumnNames.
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
    if (!parseDecimal(cell, value) || !(value >= 0 && value <= kLongest)) return false;
    cell = hundredthsText(static_cast<long long>(value * 100 + 0.5));
    return true;
}

// A trial's number: 1 to 99999 (20 trials at most, older versions alike).
bool trialNumber(std::string_view text) {
    if (text.empty() || text.size() > 5 || text[0] == '0') return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// `count` digits at `at`, as a number in [low, high].
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int low, int high,
              int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return value >= low && value <= high;
}

struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "hh:mm" or "hh:mm:ss" from `at` to the end.
bool timeAt(std::string_view text, std::size_t at, Stamp& s) {
    if (!digitsAt(text, at, 2, 0, 23, s.hour) || text.size() < at + 5 || text[at + 2] != ':' ||
        !digitsAt(text, at + 3, 2, 0, 59, s.minute))
        return false;
    s.second = 0;
    if (text.size() == at + 5) return true;
    return text.size() == at + 8 && text[at + 5] == ':' &&
           digitsAt(text, at + 6, 2, 0, 60, s.second);
}

// "+01:00", "+0100", "-03:30", "Z", or what a spreadsheet that took the
// offset for a time saved of it ("01:00:00", "-03:30:00"), as "+01:00";
// false for anything else.
bool normaliseOffset(std::string_view text, std::string& out) {
    if (text == "Z") {
        out = "+00:00";
        return true;
    }
    const bool sign = !text.empty() && (text[0] == '+' || text[0] == '-');
    const std::string_view rest = text.substr(sign ? 1 : 0);
    int hours = 0, minutes = 0, seconds = 0;
    if (!digitsAt(rest, 0, 2, 0, 23, hours)) return false;
    if (sign && rest.size() == 4) {
        if (!digitsAt(rest, 2, 2, 0, 59, minutes)) return false;
    } else if (rest.size() >= 5 && rest[2] == ':' && digitsAt(rest, 3, 2, 0, 59, minutes)) {
        if (rest.size() != 5 &&
            (rest.size() != 8 || rest[5] != ':' || !digitsAt(rest, 6, 2, 0, 0, seconds)))
            return false;
    } else {
        return false;
    }
    out = utcOffsetText((text[0] == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L));
    return true;
}

// A row's date, "2026-12-24T09:15:02", from the forms this version, earlier
// versions and spreadsheets wrote: "2026-12-24 09:15:02", "2026-12-24T09:15:02+01:00"
// (the offset into its own cell when that is empty), "24/12/2026 09:15:02",
// "24/12/2026 09:15". Any other text stays as it is.
void normaliseDate(std::string& date, std::string& offset) {
    const std::string_view text = date;
    Stamp s;
    std::string_view zone;
    if (digitsAt(text, 0, 4, 0, 9999, s.year) && text.size() >= 16 && text[4] == '-' &&
        digitsAt(text, 5, 2, 1, 12, s.month) && text[7] == '-' &&
        digitsAt(text, 8, 2, 1, 31, s.day) && (text[10] == ' ' || text[10] == 'T')) {
        // The offset, when there is one, follows the seconds.
        std::size_t end = text.size();
        for (std::size_t i = 11; i < text.size(); ++i)
            if (text[i] == '+' || text[i] == '-' || text[i] == 'Z') {
                end = i;
                break;
            }
        zone = text.substr(end);
        if (!timeAt(text.substr(0, end), 11, s)) return;
    } else if (digitsAt(text, 0, 2, 1, 31, s.day) && text.size() >= 16 && text[2] == '/' &&
               digitsAt(text, 3, 2, 1, 12, s.month) && text[5] == '/' &&
               digitsAt(text, 6, 4, 0, 9999, s.year) && text[10] == ' ') {
        if (!timeAt(text, 11, s)) return;
    } else {
        return;
    }
    std::string zoneText;
    if (!zone.empty() && !normaliseOffset(zone, zoneText)) return;
    std::tm local{};
    local.tm_year = s.year - 1900;
    local.tm_mon = s.month - 1;
    local.tm_mday = s.day;
    local.tm_hour = s.hour;
    local.tm_min = s.minute;
    local.tm_sec = s.second;
    date = dateText(local);
    if (offset.empty()) offset = zoneText;
}

// "temps majoré 1/3 + lettres espacées": measures as we write them, each
// once, in our order. A cut one, at the end of a torn file, is not; any
// other text a teacher typed in the cell is kept as typed.
bool knownMeasures(std::string_view text) {
    if (text.empty()) return true;
    for (std::string_view time : {"temps majoré 1/4", "temps majoré 1/3", "temps majoré 1/2"}) {
        if (text.substr(0, time.size()) != time) continue;
        text.remove_prefix(time.size());
        if (text.empty()) return true;
        if (text.substr(0, kMeasureSeparator.size()) != kMeasureSeparator) return false;
        text.remove_prefix(kMeasureSeparator.size());
        break;
    }
    return text == kSpacedLettersName;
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
        if (!trialNumber(row[kTrial])) return "numéro d'essai illisible « " + row[kTrial] + " »";
    }
    if (!normaliseSeconds(row[kListSeconds]) || !normaliseSeconds(row[kFoundSeconds]))
        return "un temps illisible";
    // Levels move by one per answer from 0..99: far beyond that is not a
    // level of ours (and the report works the list's time out level by level).
    constexpr double kFarthestLevel = 10000;
    for (Column c : {kLevelBefore, kLevelAfter}) {
        double value = 0;
        if (!row[c].empty() && (!parseDecimal(row[c], value) ||
                                !(value <= kFarthestLevel && value >= -kFarthestLevel)))
            return "un niveau illisible « " + row[c] + " »";
    }
    normaliseDate(row[kDate], row[kUtcOffset]);
    if (!row[kUtcOffset].empty() && !normaliseOffset(row[kUtcOffset], row[kUtcOffset]))
        return "un décalage horaire illisible « " + row[kUtcOffset] + " »";
    if (!row[kLevelGiven].empty() && row[kLevelGiven] != "confirme" && row[kLevelGiven] != "tape")
        return "niveau_repris vaut « " + row[kLevelGiven] + " » (confirme, tape ou rien)";
    return {};
}

}  // namespace

// The names are joined with ';', and the reader takes its separator from the first line, so rows
// written under this header must use ';' too.
std::string fileStart() {
    std::string text(kBom);
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        if (c > 0) text += ';';
        text += kColumnNames[c];
    }
    return text + "\n";
}

namespace {
// The date in the file's form, only when the reader takes that form back to
// this very date; any other text as it is.
std::string writtenDate(const std::string& date) {
    const std::string candidate = fileDate(date);
    if (candidate == date) return date;
    std::string back = candidate, offset;
    normaliseDate(back, offset);
    return back == date && offset.empty() ? candidate : date;
}

void appendCell(std::string& line, const std::string& text, char separator) {
    const std::string cell = guarded(text) ? "'" + text : text;
    if (!needsQuotes(cell, separator)) {
        line += cell;
        return;
    }
    line += '"';
    for (char ch : cell) {
        if (ch == '"') line += '"';
        line += ch;
    }
    line += '"';
}
}  // namespace

std::string csvLine(const Row& row, char separator) {
    return csvLine(row, ownLayout(), separator);
}

Layout ownLayout() {
    return currentMapping();
}

bool readHeader(std::string_view text, Layout& layout, char& separator) {
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    separator = separatorOf(text);
    RecordReader reader(text, separator);
    Record record;
    if (!reader.next(record) || !isHeader(record)) return false;
    layout = mappingOf(record);
    return true;
}

std::vector<std::string_view> missingColumns(const Layout& layout) {
    std::vector<std::string_view> missing;
    for (std::size_t c = 0; c < kColumnCount; ++c)
        if (c < kUtcOffset && std::find(layout.begin(), layout.end(), c) == layout.end())
            missing.push_back(kColumnNames[c]);
    return missing;
}

std::vector<std::size_t> trailingColumns(const Layout& layout) {
    std::vector<std::size_t> trailing;
    for (std::size_t c = kUtcOffset + 1; c < kColumnCount; ++c)
        if (std::find(layout.begin(), layout.end(), c) == layout.end()) trailing.push_back(c);
    return trailing;
}

std::string csvLine(const Row& row, const Layout& layout, char separator) {
    Row written = row;
    // A file from before the offset's own column: the offset goes back into
    // the date, the form that file already holds.
    const std::string date = writtenDate(written[kDate]);
    if (std::find(layout.begin(), layout.end(), kUtcOffset) == layout.end() &&
        !written[kUtcOffset].empty() && date != written[kDate]) {
        written[kDate] += written[kUtcOffset];
        written[kUtcOffset].clear();
    } else {
        written[kDate] = date;
    }
    // The header's cells, then the newer columns it lacks; the newer
    // columns' empty cells at the end are left out, so that a row without
    // measures is as rows were before them.
    std::vector<std::size_t> columns = layout;
    for (std::size_t c : trailingColumns(layout)) columns.push_back(c);
    std::size_t count = columns.size();
    while (count > 0 && newer(columns[count - 1]) && written.cells[columns[count - 1]].empty())
        --count;
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) line += separator;
        if (columns[i] < kColumnCount) appendCell(line, written.cells[columns[i]], separator);
    }
    return line + "\n";
}

bool parseDecimal(std::string_view text, double& value) {
    // By hand: the same on every library and in every locale. At most 15
    // digits before the point and 17 after count, so the value is always
    // finite; beyond that a spreadsheet's digits change nothing we keep.
    const std::string plain = trimmed(text);
    std::size_t i = 0;
    const bool sign = !plain.empty() && (plain[0] == '-' || plain[0] == '+');
    if (sign) i = 1;
    unsigned long long whole = 0, fraction = 0, scale = 1;
    int before = 0, after = 0;
    bool digits = false, point = false;
    for (; i < plain.size(); ++i) {
        const char c = plain[i];
        if (c == ',' || c == '.') {
            if (point) return false;
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            const auto digit = static_cast<unsigned long long>(c - '0');
            if (!point) {
                if (whole > 0 && ++before > 15) return false;
                whole = whole * 10 + digit;
            } else if (++after <= 17) {
                fraction = fraction * 10 + digit;
                scale *= 10;
            }
        } else {
            return false;
        }
    }
    if (!digits) return false;
    value = static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(scale);
    if (sign && plain[0] == '-') value = -value;
    return true;
}

ReadResult readNotebook(std::string_view text) {
    ReadResult result;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    RecordReader reader(text, separatorOf(text));
    Mapping mapping = currentMapping();
    Record record;
    while (reader.next(record)) {
        // A file put after another brings its mark along, before its
        // header; in a row the mark is part of the cell.
        if (record.cells[0].substr(0, kBom.size()) == kBom) {
            Record header = record;
            header.cells[0].erase(0, kBom.size());
            if (isHeader(header)) record = std::move(header);
        }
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
        // with a level or an offset, never with an empty cell, and a cut
        // offset is no offset.
        // The newer columns (the measures) may be empty or left out: the
        // row's last sure cell is the one before them.
        const std::size_t needed = cellsNeeded(mapping, false);
        constexpr std::string_view torn =
            "ligne incomplète à la fin du fichier (coupée pendant l'écriture)";
        if (record.openQuote ||
            (!record.ended &&
             (record.cells.size() < needed || (needed > 0 && record.cells[needed - 1].empty())))) {
            refuse(std::string(torn));
            continue;
        }
        // Spreadsheets may add empty cells at the end of a row. Beyond the
        // header's own, a row holds the newer columns the header lacks, in
        // their order.
        std::vector<std::size_t> columns = mapping;
        for (std::size_t c : trailingColumns(mapping)) columns.push_back(c);
        std::size_t cells = record.cells.size();
        while (cells > mapping.size() && record.cells[cells - 1].empty()) --cells;
        const std::size_t least = cellsNeeded(mapping, record.ended);
        if (cells < least || cells > columns.size()) {
            refuse(std::to_string(cells) + (cells == 1 ? " case" : " cases") + " au lieu de " +
                   std::to_string(cells < least ? needed : mapping.size()));
            continue;
        }
        Row row;
        for (std::size_t i = 0; i < cells; ++i)
            if (columns[i] < kColumnCount) row.cells[columns[i]] = record.cells[i];
        std::string reason = checkRow(row);
        if (reason.empty() && !record.ended && !knownMeasures(row[kMeasures]))
            reason = std::string(torn);
        if (!reason.empty()) {
            refuse(record.ended ? std::move(reason) : std::string(torn));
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
        // insert tells whether the text is new and records it at once, so a row found twice in
        // incoming is added once. Repeats already in rows are left there, and new rows go to the
        // end in their own order.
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
