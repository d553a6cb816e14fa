#include "tests/e2e/terminal_pupil.hpp"

#include <pty.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <set>

#include "console/cp437.hpp"
#include "tests/support/screen_table.hpp"

namespace orbeline::testing {

namespace {

using namespace std::chrono_literals;

bool begins(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string utf8Of(const std::u32string& glyphs) {
    std::string out;
    for (char32_t c : glyphs) cp437::appendUtf8(out, c);
    return out;
}

std::u32string trimmed(std::u32string text) {
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return text;
}

bool cueCell(const EmulatedCell& cell) {
    // Black on light grey: ANSI 47, or the VGA grey in 24-bit colour.
    return cell.backgroundIndex == 7 || cell.backgroundRgb == 0xAAAAAA;
}

// The cue word as shown: the grey cells after the frame's first blank, less
// the frame's last blank.
std::u32string cueWord(const EmulatedTerminal& t, int row) {
    int last = 11;
    while (last < rowWidth(t, row) && cueCell(t.cell(row, last + 1))) ++last;
    std::u32string word;
    for (int column = 12; column < last; ++column) word += t.cell(row, column).glyph;
    return word;
}

struct Item {
    int number;
    std::u32string word;  // trailing blanks dropped
    int wordEndColumn;    // the last column the word could show in
};

// Items on a row: digits, a blank, a full stop, then the word up to the
// next item's number.
std::vector<Item> itemsOf(const std::u32string& row) {
    struct Start {
        std::size_t at, wordAt;
        int number;
    };
    std::vector<Start> starts;
    const auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    for (std::size_t i = 0; i < row.size();) {
        if (!digit(row[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        int number = 0;
        while (end < row.size() && digit(row[end])) {
            if (number < 1000) number = number * 10 + static_cast<int>(row[end] - U'0');
            ++end;
        }
        if (end + 1 < row.size() && row[end] == U' ' && row[end + 1] == U'.') {
            // The number's sign blank belongs to it: the word before ends
            // one column earlier.
            starts.push_back({i > 0 ? i - 1 : i, end + 2, number});
            i = end + 2;
        } else {
            i = end;
        }
    }
    std::vector<Item> items;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1].at : row.size();
        const std::size_t from = std::min(starts[k].wordAt, end);
        items.push_back(
            {starts[k].number, trimmed(row.substr(from, end - from)), static_cast<int>(end)});
    }
    return items;
}

}  // namespace

const char* nameOf(ScreenKind kind) {
    static constexpr std::array<const char*, 20> kNames = {
        "title",   "splash",   "splash (loading)", "teacher", "intro",  "name",  "used before",
        "control", "class",    "activity menu",    "list",    "answer", "JUSTE", "FAUX",
        "results", "continue", "next step",        "notice",  "blank",  "other"};
    return kNames[static_cast<std::size_t>(kind)];
}

int rowWidth(const EmulatedTerminal& t, int row) {
    if (t.doubleWidth(row)) return std::min(40, t.columns() / 2);
    return std::min(80, t.columns());
}

std::u32string rowGlyphs(const EmulatedTerminal& t, int row) {
    std::u32string out;
    if (row > t.rows()) return out;
    for (int column = 1; column <= rowWidth(t, row); ++column) out += t.cell(row, column).glyph;
    return out;
}

std::string rowTrimmed(const EmulatedTerminal& t, int row) {
    return utf8Of(trimmed(rowGlyphs(t, row)));
}

int cueRow(const EmulatedTerminal& t) {
    for (int row : {2, 1})
        if (row <= t.rows() && cueCell(t.cell(row, 11)) && cueCell(t.cell(row, 12))) return row;
    return 0;
}

ScreenKind kindOf(const EmulatedTerminal& t) {
    const auto row = [&](int r) { return rowTrimmed(t, r); };
    // A window too small for the screen shows the notice, if anything.
    if (t.rows() < 25 || t.columns() < 80)
        return begins(row(1), "Agrandissez") ? ScreenKind::Notice : ScreenKind::Other;
    // The one classifier of every robot: tests/support/screens.txt.
    ScreenView view;
    view.columns = t.doubleWidth(1) ? 40 : 80;
    view.row = row;
    view.cursorRow = t.cursorRow();
    view.cue = cueRow(t) != 0;
    const std::string kind = screenKindOf(view);
    for (int k = 0; k <= static_cast<int>(ScreenKind::Other); ++k)
        if (kind == nameOf(static_cast<ScreenKind>(k))) return static_cast<ScreenKind>(k);
    throw std::runtime_error("tests/support/screens.txt names a screen the robot lacks: " + kind);
}

std::string dump(const EmulatedTerminal& t) {
    // Appended piece by piece: g++ 12 sees a false overlap in long chains
    // of operator+ when optimising.
    std::string out = "(";
    out += nameOf(kindOf(t));
    out += ", ";
    out += std::to_string(t.rows());
    out += "x";
    out += std::to_string(t.columns());
    out += ", cursor ";
    out += std::to_string(t.cursorRow());
    out += ",";
    out += std::to_string(t.cursorColumn());
    out += t.cursorVisible() ? " shown)\n" : " hidden)\n";
    for (int row = 1; row <= t.rows(); ++row) {
        const std::string number = std::to_string(row);
        out.append(3 - std::min<std::size_t>(3, number.size()), ' ');
        out += number;
        out += t.doubleWidth(row) ? "=" : "|";
        out += rowTrimmed(t, row);
        out += "\n";
    }
    return out;
}

std::vector<std::string> snapshot(const EmulatedTerminal& t) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
        std::string line = t.doubleWidth(row) ? "=" : "|";
        line += rowTrimmed(t, row);
        // Where the inverse cells are, too: a cue redrawn in the wrong
        // colour is not the same screen.
        for (int column = 1; column <= rowWidth(t, row); ++column)
            if (cueCell(t.cell(row, column))) line += " #" + std::to_string(column);
        rows.push_back(line);
    }
    return rows;
}

ListReading readList(const EmulatedTerminal& t, int listSize) {
    ListReading reading;
    const int cue = cueRow(t);
    if (cue == 0) return reading;
    const std::u32string word = trimmed(cueWord(t, cue));
    std::set<int> numbers;
    std::vector<int> exact;
    std::vector<int> covered;
    std::vector<int> moved;
    for (int row = 1; row <= 24; ++row) {
        if (row == cue) continue;
        for (const Item& item : itemsOf(rowGlyphs(t, row))) {
            if (item.number < 1 || item.number > listSize) continue;
            numbers.insert(item.number);
            if (item.word == word) exact.push_back(item.number);
            // A 15-letter word of the left column loses its last letter
            // under the right column's first blank.
            else if (!item.word.empty() && item.word.size() + 1 == word.size() &&
                     word.compare(0, item.word.size(), item.word) == 0 && item.wordEndColumn == 19)
                covered.push_back(item.number);
            // A word that would pass the right edge is printed on the next
            // row, where the next item may cover it: its own row shows the
            // number alone.
            else if (item.word.empty())
                moved.push_back(item.number);
        }
    }
    reading.items = static_cast<int>(numbers.size());
    if (reading.items != listSize) return reading;
    if (exact.size() == 1)
        reading.answer = exact.front();
    else if (exact.empty() && covered.size() == 1)
        reading.answer = covered.front();
    else if (exact.empty() && covered.empty() && moved.size() == 1)
        reading.answer = moved.front();
    return reading;
}

termios freshModes() {
    int master = -1;
    int slave = -1;
    termios modes{};
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty");
    ::tcgetattr(slave, &modes);
    ::close(master);
    ::close(slave);
    return modes;
}

std::string restoreFaults(const PtySession& session, const termios& before) {
    std::string faults;
    const auto fault = [&](const std::string& what) { faults += what + "; "; };
    if (!sameModes(session.modes(), before)) fault("termios modes differ");
    const std::string& out = session.output();
    const auto last = [&](std::string_view s) { return out.rfind(s); };
    const auto after = [&](std::string_view later, std::string_view earlier) {
        const std::size_t l = last(later);
        const std::size_t e = last(earlier);
        return l != std::string::npos && (e == std::string::npos || l > e);
    };
    if (!after("\x1b[?1049l", "\x1b[?1049h")) fault("alternate screen not left");
    if (!after("\x1b[?25h", "\x1b[?25l")) fault("cursor not shown again");
    if (!after("\x1b[?7h", "\x1b[?7l")) fault("autowrap not back");
    // The last pen change must be the reset.
    const std::size_t sgr = [&] {
        for (std::size_t at = out.rfind("\x1b["); at != std::string::npos;
             at = at == 0 ? std::string::npos : out.rfind("\x1b[", at - 1)) {
            std::size_t p = at + 2;
            while (p < out.size() &&
                   (std::isdigit(static_cast<unsigned char>(out[p])) || out[p] == ';'))
                ++p;
            if (p < out.size() && out[p] == 'm') return at;
        }
        return std::string::npos;
    }();
    if (sgr == std::string::npos ||
        (out.compare(sgr, 4, "\x1b[0m") != 0 && out.compare(sgr, 3, "\x1b[m") != 0))
        fault("pen not reset");
    if (session.screen().altScreen()) fault("emulator still on the alternate screen");
    if (!session.screen().cursorVisible()) fault("emulator's cursor hidden");
    for (int row = 1; row <= session.screen().rows(); ++row)
        if (session.screen().doubleWidth(row)) {
            fault("double-width line left on row " + std::to_string(row));
            break;
        }
    return faults;
}

std::string lastFrameBeforeRestore(const std::string& output) {
    const std::size_t leave = output.rfind("\x1b[?1049l");
    if (leave == std::string::npos) return output;
    // The restore clears the alternate screen just before leaving it.
    const std::size_t clear = output.rfind("\x1b[0m\x1b[2J\x1b[H", leave);
    return output.substr(0, clear == std::string::npos ? leave : clear);
}

void TerminalPupil::await(ScreenKind kind, Limit limit) {
    if (!session_.pumpUntil([&] { return shows(kind); }, limit))
        throw StepFailed(std::string("waited in vain for the ") + nameOf(kind) +
                         " screen; the terminal shows:\n" + dump(session_.screen()));
}

void TerminalPupil::leave(ScreenKind kind, std::string_view bytes) {
    for (int press = 1;; ++press) {
        type(bytes);
        if (session_.pumpUntil([&] { return !shows(kind); }, std::chrono::seconds(2))) return;
        if (press == 10)
            throw StepFailed(std::string("the ") + nameOf(kind) +
                             " screen stays after ten keys; the terminal shows:\n" +
                             dump(session_.screen()));
    }
}

void TerminalPupil::awaitText(std::string_view utf8, Limit limit) {
    if (!session_.waitForText(utf8, limit))
        throw StepFailed("waited in vain for \"" + std::string(utf8) + "\"; the terminal shows:\n" +
                         dump(session_.screen()));
}

void TerminalPupil::signInUpToClass(std::string_view typed) {
    leave(ScreenKind::Intro, " ");
    await(ScreenKind::Name);
    type("ana\r");
    await(ScreenKind::UsedBefore);
    type("non\r");
    await(ScreenKind::SchoolClass);
    type(typed);
    awaitText("(CP CE1 CE2 CM1 CM2) : ? " + std::string(typed));
}

void TerminalPupil::startUpTo(char limit) {
    testing::startUpTo(*this, limit);
}

void TerminalPupil::startUpToName(char limit) {
    testing::startUpToName(*this, limit);
}

void TerminalPupil::signInNew(const std::string& name, const std::string& schoolClass) {
    await(ScreenKind::Intro);
    leave(ScreenKind::Intro, " ");
    await(ScreenKind::Name);
    testing::signInNewFromName(*this, name, schoolClass);
}

void TerminalPupil::signInReturning(const std::string& name, int level) {
    await(ScreenKind::Intro);
    leave(ScreenKind::Intro, " ");
    await(ScreenKind::Name);
    type(name + "\r");
    await(ScreenKind::UsedBefore);
    type("oui\r");
    await(ScreenKind::ControlTest);
    type(std::to_string(level) + "\r");
    await(ScreenKind::ActivityMenu);
}

void TerminalPupil::choose(char activity) {
    await(ScreenKind::ActivityMenu);
    type(std::string(1, activity));
}

int TerminalPupil::awaitList(int listSize) {
    ListReading reading;
    const bool complete = session_.pumpUntil(
        [&] {
            reading = readList(session_.screen(), listSize);
            return reading.answer.has_value();
        },
        kPatience);
    if (!complete)
        throw StepFailed("no complete list of " + std::to_string(listSize) + " with the cue (" +
                         std::to_string(reading.items) + " items read); the terminal shows:\n" +
                         dump(session_.screen()));
    return *reading.answer;
}

bool TerminalPupil::awaitVerdict(std::size_t offset) {
    int verdict = 0;
    // The verdict stays only 0.8 s: look for it in what was sent, so that a
    // slow reader cannot miss it.
    const bool seen = session_.pumpUntil(
        [&] {
            const std::string& out = session_.output();
            const std::size_t right = out.find("JUSTE", offset);
            const std::size_t wrong = out.find("FAUX", offset);
            if (right == std::string::npos && wrong == std::string::npos) return false;
            verdict = right < wrong ? 1 : -1;
            return true;
        },
        kPatience);
    if (!seen)
        throw StepFailed("no verdict after the answer; the terminal shows:\n" +
                         dump(session_.screen()));
    return verdict > 0;
}

TerminalPupil::Trial TerminalPupil::answerTrial(int listSize, bool right) {
    Trial trial;
    trial.cueNumber = awaitList(listSize);
    type(" ");
    await(ScreenKind::Answer);
    // A wrong answer that is still a plausible number: the first slot, never
    // the cue's.
    trial.typed = right ? trial.cueNumber : 1;
    const std::size_t offset = session_.output().size();
    type(std::to_string(trial.typed) + "\r");
    trial.judgedRight = awaitVerdict(offset);
    return trial;
}

std::vector<std::string> TerminalPupil::readResultsAndGoOn() {
    await(ScreenKind::Results);
    std::vector<std::string> rows;
    for (int row = 1; row <= 9; row += 2) rows.push_back(rowTrimmed(session_.screen(), row));
    leave(ScreenKind::Results, "\r");
    return rows;
}

void TerminalPupil::answerContinue(const std::string& answer) {
    await(ScreenKind::Continue);
    type(answer + "\r");
}

Ending TerminalPupil::finish() {
    await(ScreenKind::NextStep);
    type("3");
    const std::optional<Ending> ending = session_.waitForEnd(kPatience);
    if (!ending)
        throw StepFailed("still running after 3  FIN; the terminal shows:\n" +
                         dump(session_.screen()));
    return *ending;
}

std::vector<double> listsLeftToRunOut(PtySession& s, int lists, int level,
                                      std::chrono::seconds limit) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    ScreenKind acted = ScreenKind::Blank;
    std::optional<Clock::time_point> listShown;
    std::size_t read = 0;
    const auto end = Clock::now() + limit;
    while (static_cast<int>(seconds.size()) < lists) {
        ScreenKind kind = acted;
        s.pumpUntil(
            [&] {
                if (s.output().size() == read) return false;
                read = s.output().size();
                kind = kindOf(s.screen());
                return kind != acted;
            },
            60s);
        const auto now = Clock::now();
        if (now > end || kind == acted)
            throw StepFailed("the program stopped moving on:\n" + dump(s.screen()));
        acted = kind;
        switch (kind) {
            case ScreenKind::Title:
            case ScreenKind::Splash:
            case ScreenKind::Intro:
                s.type(" ");
                break;
            case ScreenKind::Teacher:
                s.type("5");
                break;
            case ScreenKind::Name:
                s.type("P\r");
                break;
            case ScreenKind::UsedBefore:
                s.type("oui\r");
                break;
            case ScreenKind::ControlTest:
                s.type(std::to_string(level) + "\r");
                break;
            case ScreenKind::ActivityMenu:
                s.type("2");
                break;
            case ScreenKind::Continue:
                s.type("OUI\r");
                break;
            case ScreenKind::List:
                listShown = now;
                break;
            case ScreenKind::Answer:
                if (listShown) {
                    seconds.push_back(std::chrono::duration<double>(now - *listShown).count());
                    listShown.reset();
                }
                s.type("1\r");
                break;
            default:
                break;
        }
    }
    return seconds;
}

}  // namespace orbeline::testing
