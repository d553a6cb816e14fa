#include "notebook/pack.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "notebook/merge.hpp"

namespace orbeline::notebook {
namespace {

constexpr std::string_view kBase45 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

// What a cell holds. A cell of the kind its column held last costs one bit
// to say so; another kind, a number more.
// An empty cell says so in one number and leaves its column's kind as it was
// (an evaluation's end empties a trial's cells, the next trial fills them).
enum Kind : std::uint64_t { kText, kNatural, kNegative, kHundredths, kDateCell, kEmpty, kKinds };
// How a date is written.
enum DateForm : std::uint64_t { kBlankForm, kPlainForm, kOffsetForm };

constexpr std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

void putNumber(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

struct Reader {
    std::string_view in;
    std::size_t at = 0;
    bool failed = false;
    std::uint64_t number() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= in.size()) break;
            const auto byte = static_cast<unsigned char>(in[at++]);
            v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return v;
        }
        failed = true;
        return 0;
    }
    std::string_view bytes(std::uint64_t n) {
        if (n > in.size() - at) {
            failed = true;
            return {};
        }
        const std::string_view b = in.substr(at, n);
        at += n;
        return b;
    }
};

bool allDigits(std::string_view t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number written as std::to_string writes it, small enough to carry.
bool integerCell(const std::string& t, std::int64_t& v) {
    const std::string_view digits = t[0] == '-' ? std::string_view(t).substr(1) : t;
    if (!allDigits(digits) || digits.size() > 17) return false;
    if (digits.size() > 1 && digits[0] == '0') return false;
    if (t == "-0") return false;
    v = std::stoll(t);
    return true;
}

// A time as the rows write it: "17,43".
bool hundredthsCell(const std::string& t, std::uint64_t& v) {
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos || comma + 3 != t.size()) return false;
    const std::string_view whole = std::string_view(t).substr(0, comma);
    const std::string_view cents = std::string_view(t).substr(comma + 1);
    if (!allDigits(whole) || !allDigits(cents) || whole.size() > 15) return false;
    if (whole.size() > 1 && whole[0] == '0') return false;
    v = std::stoull(std::string(whole)) * 100 + std::stoull(std::string(cents));
    return true;
}
std::string hundredthsText(std::uint64_t v) {
    const auto cents = static_cast<int>(v % 100);
    return std::to_string(v / 100) + "," + static_cast<char>('0' + cents / 10) +
           static_cast<char>('0' + cents % 10);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

struct Date {
    std::int64_t seconds = 0;  // the local time, counted as if it were UTC
    DateForm form = kBlankForm;
    int offsetMinutes = 0;  // kOffsetForm
};

std::string dateText(const Date& date) {
    std::int64_t days = date.seconds / 86400, rest = date.seconds % 86400;
    if (rest < 0) rest += 86400, --days;
    int y = 0, m = 0, d = 0;
    civilFromDays(days, y, m, d);
    char buffer[48];
    const int hh = static_cast<int>(rest / 3600), mm = static_cast<int>(rest / 60 % 60),
              ss = static_cast<int>(rest % 60);
    if (y < 0 || y > 9999) return {};
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%c%02d:%02d:%02d", y, m, d,
                  date.form == kBlankForm ? ' ' : 'T', hh, mm, ss);
    std::string text = buffer;
    if (date.form == kOffsetForm) {
        const int off = date.offsetMinutes < 0 ? -date.offsetMinutes : date.offsetMinutes;
        std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", date.offsetMinutes < 0 ? '-' : '+',
                      off / 60, off % 60);
        text += buffer;
    }
    return text;
}

// A date of the forms the stores write, exactly as it would be written again.
bool dateCell(const std::string& t, Date& date) {
    if (t.size() != 19 && t.size() != 25) return false;
    int y = 0, mo = 0, d = 0, hh = 0, mm = 0, ss = 0, oh = 0, om = 0;
    char sep = 0, sign = 0;
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &hh, &mm, &ss) != 7)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || hh > 23 || mm > 59 || ss > 59 || y < 0)
        return false;
    if (sep != ' ' && sep != 'T') return false;
    if (t.size() == 25) {
        if (sep != 'T' || std::sscanf(t.c_str() + 19, "%c%2d:%2d", &sign, &oh, &om) != 3 ||
            (sign != '+' && sign != '-') || oh > 23 || om > 59)
            return false;
        date.offsetMinutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
        date.form = kOffsetForm;
    } else {
        date.form = sep == ' ' ? kBlankForm : kPlainForm;
    }
    date.seconds = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                   hh * 3600 + mm * 60 + ss;
    return dateText(date) == t;  // "2026-02-30" and the like stay text
}

// What the writer and the reader both remember: the row above, each
// column's last kind, the texts said so far, the last date.
struct Memory {
    explicit Memory(std::size_t columns) : above(columns), lastKind(columns, kText) {}
    std::vector<std::string> above;
    std::vector<std::uint64_t> lastKind;
    std::vector<std::string> texts;
    std::map<std::string, std::uint64_t> numberOf;
    Date lastDate;
};

void putCell(std::string& out, std::size_t column, const std::string& cell, Memory& memory) {
    std::int64_t integer = 0;
    std::uint64_t hundredths = 0;
    Date date;
    std::uint64_t kind = kText, payload = 0;
    std::string after;  // what follows the payload
    if (cell.empty()) {
        putNumber(out, kEmpty << 1 | 1);
        return;
    }
    if (integerCell(cell, integer)) {
        kind = integer >= 0 ? kNatural : kNegative;
        payload = static_cast<std::uint64_t>(integer >= 0 ? integer : -(integer + 1));
    } else if (hundredthsCell(cell, hundredths)) {
        kind = kHundredths;
        payload = hundredths;
    } else if (dateCell(cell, date)) {
        kind = kDateCell;
        const Date& last = memory.lastDate;
        const std::int64_t delta = date.seconds - last.seconds;
        // Mostly a few seconds after the row above, written the same way.
        if (delta >= 0 && date.form == last.form &&
            (date.form != kOffsetForm || date.offsetMinutes == last.offsetMinutes)) {
            payload = static_cast<std::uint64_t>(delta) << 1;
        } else {
            payload = zigzag(delta) << 1 | 1;
            putNumber(after, date.form);
            if (date.form == kOffsetForm) putNumber(after, zigzag(date.offsetMinutes));
        }
        memory.lastDate = date;
    } else if (auto it = memory.numberOf.find(cell); it != memory.numberOf.end()) {
        payload = it->second;
    } else {
        payload = memory.texts.size();
        putNumber(after, cell.size());
        after += cell;
        memory.numberOf.emplace(cell, memory.texts.size());
        memory.texts.push_back(cell);
    }
    if (kind == memory.lastKind[column]) {
        putNumber(out, payload << 1);
    } else {
        putNumber(out, kind << 1 | 1);
        putNumber(out, payload);
        memory.lastKind[column] = kind;
    }
    out += after;
}

bool getCell(Reader& in, std::size_t column, std::string& cell, Memory& memory) {
    std::uint64_t v = in.number();
    if (v & 1) {
        if (v >> 1 >= kKinds) return false;
        if (v >> 1 == kEmpty) {
            cell.clear();
            return true;
        }
        memory.lastKind[column] = v >> 1;
        v = in.number();
    } else {
        v >>= 1;
    }
    // Beyond what a writer makes (17 digits, a date of years 0..9999): damaged.
    if (v > (std::uint64_t{1} << 60)) return false;
    switch (memory.lastKind[column]) {
        case kNatural:
            cell = std::to_string(v);
            break;
        case kNegative:
            cell = std::to_string(-static_cast<std::int64_t>(v) - 1);
            break;
        case kHundredths:
            cell = hundredthsText(v);
            break;
        case kDateCell: {
            Date date = memory.lastDate;
            if (v & 1) {
                date.seconds += unzigzag(v >> 1);
                const std::uint64_t form = in.number();
                if (form > kOffsetForm) return false;
                date.form = static_cast<DateForm>(form);
                if (date.form == kOffsetForm) {
                    date.offsetMinutes = static_cast<int>(unzigzag(in.number()));
                    if (date.offsetMinutes < -1439 || date.offsetMinutes > 1439) return false;
                }
            } else {
                date.seconds += static_cast<std::int64_t>(v >> 1);
            }
            cell = dateText(date);
            if (cell.empty()) return false;
            memory.lastDate = date;
            break;
        }
        default:
            if (v < memory.texts.size()) {
                cell = memory.texts[v];
            } else if (v == memory.texts.size()) {
                const std::uint64_t size = in.number();
                cell = std::string(in.bytes(size));
                memory.texts.push_back(cell);
            } else {
                return false;
            }
    }
    return !in.failed;
}

// The whole that the parts carry.
std::string packWhole(const std::vector<Row>& rows) {
    // The newer columns at the end only when a row holds them: codes as
    // few as before them, and read by versions from before them.
    std::size_t columns = kColumnCount;
    while (columns - 1 > kUtcOffset && std::all_of(rows.begin(), rows.end(), [&](const Row& r) {
               return r.cells[columns - 1].empty();
           }))
        --columns;
    std::string out;
    putNumber(out, columns);
    putNumber(out, rows.size());
    Memory memory(columns);
    for (const Row& row : rows) {
        std::string same((columns + 7) / 8, '\0');
        for (std::size_t c = 0; c < columns; ++c)
            if (row.cells[c] == memory.above[c]) same[c / 8] |= static_cast<char>(1 << (c % 8));
        out += same;
        for (std::size_t c = 0; c < columns; ++c) {
            if (row.cells[c] == memory.above[c]) continue;
            putCell(out, c, row.cells[c], memory);
            memory.above[c] = row.cells[c];
        }
    }
    return out;
}

// Format 2's section after the rows: the class list.
void putClassList(std::string& out, const std::vector<ClassList::Pupil>& pupils) {
    putNumber(out, pupils.size());
    for (const ClassList::Pupil& pupil : pupils) {
        const std::string& name = pupil.typed.empty() ? pupil.name : pupil.typed;
        putNumber(out, name.size());
        out += name;
        putNumber(out, static_cast<std::uint64_t>(pupil.measures.extraTime) << 1 |
                           (pupil.measures.spacedLetters ? 1 : 0));
    }
}

bool getClassList(Reader& in, std::vector<ClassList::Pupil>& pupils) {
    const std::uint64_t count = in.number();
    // A pupil takes at least three bytes: its name's size, a letter, its measures.
    if (in.failed || count > (in.in.size() - in.at) / 3) return false;
    for (std::uint64_t p = 0; p < count; ++p) {
        ClassList::Pupil pupil;
        pupil.typed = std::string(in.bytes(in.number()));
        const std::uint64_t measures = in.number();
        if (in.failed || measures >> 1 > static_cast<std::uint64_t>(ExtraTime::Half)) return false;
        pupil.measures.extraTime = static_cast<ExtraTime>(measures >> 1);
        pupil.measures.spacedLetters = (measures & 1) != 0;
        pupil.name = foldedName(pupil.typed);
        if (pupil.name.empty()) return false;
        pupils.push_back(std::move(pupil));
    }
    return true;
}

enum class Unpacked { kDone, kDamaged, kNewer };

Unpacked unpackWhole(std::string_view whole, int format, std::vector<Row>& rows,
                     std::vector<ClassList::Pupil>& pupils) {
    Reader in{whole};
    const std::uint64_t columns = in.number();
    const std::uint64_t count = in.number();
    if (in.failed || columns == 0) return Unpacked::kDamaged;
    // A row takes at least its bits of "as above".
    if (count > whole.size()) return Unpacked::kDamaged;
    if (columns > kColumnCount) return Unpacked::kNewer;
    Memory memory(columns);
    for (std::uint64_t r = 0; r < count; ++r) {
        const std::string_view same = in.bytes((columns + 7) / 8);
        if (in.failed) return Unpacked::kDamaged;
        Row row;
        for (std::size_t c = 0; c < columns; ++c) {
            if (!(static_cast<unsigned char>(same[c / 8]) & (1u << (c % 8))))
                if (!getCell(in, c, memory.above[c], memory)) return Unpacked::kDamaged;
            row.cells[c] = memory.above[c];
        }
        rows.push_back(std::move(row));
    }
    if (format >= 2 && !getClassList(in, pupils)) return Unpacked::kDamaged;
    return in.at == whole.size() ? Unpacked::kDone : Unpacked::kDamaged;
}

std::string hex(std::uint32_t v) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", v);
    return buffer;
}

bool parseHex(std::string_view t, std::uint32_t& v) {
    if (t.size() != 8) return false;
    v = 0;
    for (char c : t) {
        const int d = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

bool parseCount(std::string_view t, int& v) {
    if (!allDigits(t) || t.size() > 4 || t[0] == '0') return false;
    v = std::stoi(std::string(t));
    return true;
}

std::string cleanDevice(std::string_view device) {
    std::string clean;
    for (char c : device) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) && clean.size() < 16) clean += c;
    }
    return clean.empty() ? "0" : clean;
}

// What the part's own checksum covers: all of it but that checksum.
std::string checked(std::string_view device, int k, int n, std::string_view whole,
                    std::string_view payload) {
    std::string text(device);
    text += ':' + std::to_string(k) + '/' + std::to_string(n) + ':';
    text += whole;
    text += ':';
    text += payload;
    return text;
}

std::size_t base45Size(std::size_t bytes) {
    return bytes / 2 * 3 + bytes % 2 * 2;
}

struct Part {
    int format = 0;
    std::string device;
    int index = 0, count = 0;
    std::uint32_t whole = 0;
    std::string bytes;
};

const std::string kNotOurs = "ce code n'est pas un relevé d'ORBELINE";
const std::string kDamaged = "ce code d'ORBELINE est abîmé ou mal lu : lisez-le de nouveau";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The part a code carries; the French reason when it carries none.
std::string readPart(std::string_view code, Part& part) {
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' '))
        code.remove_suffix(1);
    for (std::string_view web : {"http://", "https://", "www."})
        if (startsWithNoCase(code, web))
            return "ce code est une adresse web, pas un relevé d'ORBELINE";
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (fields.size() < 6) {
        const std::size_t colon = code.find(':', from);
        if (colon == std::string_view::npos) break;
        fields.push_back(code.substr(from, colon - from));
        from = colon + 1;
    }
    if (fields.empty() || fields[0] != kPackMagic) return kNotOurs;
    if (fields.size() < 6) return kDamaged;
    if (fields[1] == std::to_string(kPackRowsVersion) || fields[1] == std::to_string(kPackVersion))
        part.format = fields[1][0] - '0';
    else
        return allDigits(fields[1]) ? "ce relevé vient d'une autre version d'ORBELINE (format " +
                                          std::string(fields[1]) +
                                          ") : installez la même version sur les deux appareils"
                                    : kDamaged;
    const std::string_view payload = code.substr(from);
    part.device = std::string(fields[2]);
    const std::size_t slash = fields[3].find('/');
    std::uint32_t own = 0;
    if (part.device.empty() || part.device != cleanDevice(part.device) ||
        slash == std::string_view::npos || !parseCount(fields[3].substr(0, slash), part.index) ||
        !parseCount(fields[3].substr(slash + 1), part.count) || part.index > part.count ||
        !parseHex(fields[4], own) || !parseHex(fields[5], part.whole))
        return kDamaged;
    if (crc32(checked(part.device, part.index, part.count, fields[5], payload)) != own)
        return kDamaged;
    if (!base45Decode(payload, part.bytes)) return kDamaged;
    return {};
}

std::string partsText(const std::vector<int>& parts, int count) {
    std::string text = parts.size() == 1 ? "le code " : "les codes ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += i + 1 == parts.size() ? " et " : ", ";
        text += std::to_string(parts[i]);
    }
    return text + " sur " + std::to_string(count);
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string base45Encode(std::string_view bytes) {
    std::string text;
    text.reserve(base45Size(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        unsigned n = static_cast<unsigned char>(bytes[i]);
        const bool pair = i + 1 < bytes.size();
        if (pair) n = n * 256 + static_cast<unsigned char>(bytes[i + 1]);
        text += kBase45[n % 45];
        text += kBase45[n / 45 % 45];
        if (pair) text += kBase45[n / 2025];
    }
    return text;
}

bool base45Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 3 == 1) return false;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const std::size_t group = std::min<std::size_t>(3, text.size() - i);
        unsigned n = 0, scale = 1;
        for (std::size_t j = 0; j < group; ++j) {
            const std::size_t d = kBase45.find(text[i + j]);
            if (d == std::string_view::npos) return false;
            n += static_cast<unsigned>(d) * scale;
            scale *= 45;
        }
        if (group == 3) {
            if (n > 0xFFFF) return false;
            bytes += static_cast<char>(n >> 8);
        } else if (n > 0xFF) {
            return false;
        }
        bytes += static_cast<char>(n & 0xFF);
    }
    return true;
}

std::vector<Row> rowsSince(const std::vector<Row>& rows, std::string_view day) {
    std::vector<Row> kept;
    for (const Row& row : rows)
        if (day.empty() || std::string_view(row[kDate]).substr(0, 10) >= day) kept.push_back(row);
    return kept;
}

std::vector<std::string> packRows(const std::vector<Row>& rows, std::string_view device,
                                  std::size_t codeChars) {
    return packDevice(rows, {}, device, codeChars);
}

std::vector<std::string> packDevice(const std::vector<Row>& rows,
                                    const std::vector<ClassList::Pupil>& classList,
                                    std::string_view device, std::size_t codeChars) {
    if (rows.empty() && classList.empty()) return {};
    const std::string name = cleanDevice(device);
    // Without a list, the codes of the versions before it, read by them.
    const std::string format = std::to_string(classList.empty() ? kPackRowsVersion : kPackVersion);
    std::string whole = packWhole(unionOf({rows}));
    if (!classList.empty()) putClassList(whole, classList);
    const std::string wholeCrc = hex(crc32(whole));
    // The slice a code holds, for a header as long as n's digits make it.
    std::size_t n = 1, slice = 0;
    for (int round = 0; round < 8; ++round) {
        const std::size_t digits = std::to_string(n).size();
        const std::size_t header = kPackMagic.size() + 1 + format.size() + 1 + name.size() + 1 +
                                   2 * digits + 1 + 1 + 8 + 1 + 8 + 1;
        const std::size_t room = codeChars > header + 2 ? codeChars - header : 2;
        slice = room / 3 * 2 + (room % 3 == 2 ? 1 : 0);
        const std::size_t next = (whole.size() + slice - 1) / slice;
        if (next <= n) break;
        n = next;
    }
    n = (whole.size() + slice - 1) / slice;
    std::vector<std::string> codes;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::string payload =
            base45Encode(std::string_view(whole).substr((k - 1) * slice, slice));
        const int ki = static_cast<int>(k), ni = static_cast<int>(n);
        const std::string own = hex(crc32(checked(name, ki, ni, wholeCrc, payload)));
        codes.push_back(std::string(kPackMagic) + ":" + format + ":" + name + ":" +
                        std::to_string(k) + "/" + std::to_string(n) + ":" + own + ":" + wholeCrc +
                        ":" + payload);
    }
    return codes;
}

Collection::Outcome Collection::add(std::string_view code) {
    Outcome outcome;
    Part part;
    outcome.message = readPart(code, part);
    if (!outcome.message.empty()) return outcome;
    outcome.device = part.device;
    outcome.part = part.index;
    outcome.parts = part.count;
    const std::string key = part.device + ":" + std::to_string(part.format) + ":" +
                            hex(part.whole) + ":" + std::to_string(part.count);
    Pending& pending = pending_[key];
    pending.device = part.device;
    pending.format = part.format;
    pending.parts = part.count;
    const std::string named = "appareil " + part.device + ", code " + std::to_string(part.index) +
                              " sur " + std::to_string(part.count);
    if (pending.complete) {
        outcome.kind = Outcome::kAlreadyRead;
        outcome.message = named + " : déjà lu, cet appareil est complet";
        return outcome;
    }
    const bool fresh = pending.slices.emplace(part.index, std::move(part.bytes)).second;
    for (int k = 1; k <= part.count; ++k)
        if (!pending.slices.count(k)) outcome.missing.push_back(k);
    if (!outcome.missing.empty()) {
        outcome.kind = fresh ? Outcome::kRead : Outcome::kAlreadyRead;
        outcome.message = named + (fresh ? " lu" : " déjà lu") + " ; il manque " +
                          partsText(outcome.missing, part.count);
        return outcome;
    }
    std::string whole;
    for (const auto& [k, bytes] : pending.slices) whole += bytes;
    std::vector<Row> rows;
    std::vector<ClassList::Pupil> pupils;
    const Unpacked unpacked = crc32(whole) == part.whole
                                  ? unpackWhole(whole, pending.format, rows, pupils)
                                  : Unpacked::kDamaged;
    if (unpacked != Unpacked::kDone) {
        pending_.erase(key);
        outcome.kind = Outcome::kRefused;
        outcome.message =
            unpacked == Unpacked::kNewer
                ? "les codes de l'appareil " + outcome.device +
                      " viennent d'une version plus récente d'ORBELINE : mettez ce logiciel à jour"
                : "les codes de l'appareil " + outcome.device +
                      " ne vont pas ensemble : affichez-les de nouveau et relisez-les tous";
        return outcome;
    }
    pending.complete = true;
    pending.slices.clear();
    std::set<std::string> pupilsOfRows;
    for (const Row& row : rows) pupilsOfRows.insert(row[kPupil]);
    outcome.kind = Outcome::kComplete;
    outcome.message = "appareil " + outcome.device + " : " +
                      (part.count == 1 ? std::string("le code est lu")
                                       : "les " + std::to_string(part.count) + " codes sont lus") +
                      ", " +
                      (rows.empty() ? std::string("aucune ligne")
                                    : plural(rows.size(), "ligne", "lignes") + " de " +
                                          plural(pupilsOfRows.size(), "élève", "élèves"));
    outcome.classListCame = pending.format >= 2;
    if (outcome.classListCame)
        outcome.message +=
            ", et la liste de la classe de " + plural(pupils.size(), "élève", "élèves");
    outcome.rows = std::move(rows);
    outcome.classList = std::move(pupils);
    return outcome;
}

std::vector<std::string> Collection::stillMissing() const {
    std::vector<std::string> lines;
    for (const auto& [key, pending] : pending_) {
        if (pending.complete) continue;
        std::vector<int> missing;
        for (int k = 1; k <= pending.parts; ++k)
            if (!pending.slices.count(k)) missing.push_back(k);
        lines.push_back("appareil " + pending.device + " : il manque " +
                        partsText(missing, pending.parts));
    }
    return lines;
}

}  // namespace orbeline::notebook
