// The whole program under a million random keys: every kind of key a
// keyboard can deliver, in bursts, mixed with answers that move the run on
// so that every screen keeps being reached. It must never stop with a run
// error, never stop taking keys, and never put the cursor outside the grid.
// Restarted from the title each time a pupil chooses "3  FIN".
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/run_error.hpp"
#include "flow/program.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/unit/exercises/exercise_robot.hpp"

namespace orbeline::testing {
namespace {

constexpr std::uint64_t kKeys = 1'000'000;
constexpr std::uint64_t kWindow = 10'000;
constexpr unsigned kSeed = 20261222;

enum class Kind {
    Title,
    Splash,
    Teacher,
    Intro,
    Name,
    UsedBefore,
    ControlTest,
    SchoolClass,
    ActivityMenu,
    List,
    Answer,
    Results,
    Continue,
    NextStep,
    Other,
};
constexpr int kKinds = static_cast<int>(Kind::Other) + 1;

const char* nameOf(Kind kind) {
    static constexpr std::array<const char*, kKinds> kNames = {
        "title",       "splash",       "teacher",  "intro",     "name",
        "used before", "control test", "class",    "activity",  "list",
        "answer",      "results",      "continue", "next step", "other"};
    return kNames[static_cast<std::size_t>(kind)];
}

bool begins(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

Kind kindOf(const TextScreen& s) {
    if (s.width() == 80)
        return rowTrimmed(s, 24).find("Pressez une touche pour continuer") != std::string::npos
                   ? Kind::Title
                   : Kind::Other;
    if (rowTrimmed(s, 10).find("LIRE PLUS VITE") != std::string::npos) return Kind::Splash;
    if (rowTrimmed(s, 6) == "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES") return Kind::Teacher;
    if (rowTrimmed(s, 2) == "  Ce logiciel va te permettre") return Kind::Intro;
    if (begins(rowTrimmed(s, 2), "TON NOM:") && s.cursorRow() == 2) return Kind::Name;
    if (begins(rowTrimmed(s, 7), "OUI/NON:") && s.cursorRow() == 7) return Kind::UsedBefore;
    if (rowTrimmed(s, 10) == "QUEL EST TON NIVEAU") return Kind::ControlTest;
    if (rowTrimmed(s, 14) == "DANS QUELLE CLASSE ES-TU") return Kind::SchoolClass;
    if (rowTrimmed(s, 3) == "TU VEUX:") return Kind::ActivityMenu;
    if (cueRow(s) != 0) return Kind::List;
    if (begins(rowTrimmed(s, 1), "TON NUMERO :")) return Kind::Answer;
    if (begins(rowTrimmed(s, 1), "NOM:")) return Kind::Results;
    if (rowTrimmed(s, 5) == " ON CONTINUE L'ENTRAINEMENT") return Kind::Continue;
    if (rowTrimmed(s, 9) == "3  FIN") return Kind::NextStep;
    return Kind::Other;
}

// The number of the list item showing the cue word, read as the pupil
// reads it: items are a number, a blank and a full stop, then the word up to
// the next item on the row. (As findCueNumber, without a regex, which would
// cost most of the soak's time.)
std::optional<int> cueNumber(const TextScreen& s) {
    const int cue = cueRow(s);
    if (cue == 0) return std::nullopt;
    const std::string word = trimmedRight(cueWord(s, cue));
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (int row = 1; row <= 24; ++row) {
        if (row == cue) continue;
        const std::string codes = rowCodes(s, row);
        struct Item {
            std::size_t start, wordStart;
            int number;
        };
        std::vector<Item> items;
        for (std::size_t i = 0; i < codes.size();) {
            if (!digit(codes[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < codes.size() && digit(codes[end])) ++end;
            if (end + 1 < codes.size() && codes[end] == ' ' && codes[end + 1] == '.') {
                items.push_back(
                    {i, end + 2, std::stoi(codes.substr(i, std::min<std::size_t>(end - i, 6)))});
                i = end + 2;
            } else {
                i = end;
            }
        }
        for (std::size_t k = 0; k < items.size(); ++k) {
            const std::size_t wordEnd =
                k + 1 < items.size() ? items[k + 1].start - 1 : codes.size();
            if (wordEnd >= items[k].wordStart &&
                trimmedRight(codes.substr(items[k].wordStart, wordEnd - items[k].wordStart)) ==
                    word)
                return items[k].number;
        }
    }
    return std::nullopt;
}

// Checks every frame the program shows: the grid's width, and the cursor
// inside it. Keeps the first fault only, so that a broken run stays readable.
class SoakPlatform : public ScriptedPlatform {
public:
    void present(const TextScreen& screen) override {
        if (fault.empty()) {
            const int w = screen.width();
            const int row = screen.cursorRow();
            const int column = screen.cursorColumn();
            if ((w != 40 && w != 80) || row < 1 || row > 25 || column < 1 || column > w)
                fault = "width " + std::to_string(w) + ", cursor at row " + std::to_string(row) +
                        " column " + std::to_string(column) + ":\n" + dumpScreen(screen);
        }
        ScriptedPlatform::present(screen);
    }
    std::string fault;
};

// Thrown by the key source once the soak has typed all its keys.
struct SoakDone {};

// Scan codes of keys without a character (IBM PC numbering): arrows, Home,
// End, PgUp, PgDn, Ins, Del, F1-F12, Ctrl+@, Shift+Tab; Ctrl with Left,
// Right, Home, End, PgUp, PgDn; Alt with A, Q, P, Z, M.
constexpr auto kScanCodes = std::to_array<unsigned char>(
    {72, 80, 75,  77,  71, 79, 73,  81,  82,  83,  59,  60,  61, 62, 63, 64, 65, 66,
     67, 68, 133, 134, 3,  15, 115, 116, 119, 117, 132, 118, 30, 16, 25, 44, 50});
// Accented letters of a French keyboard, by their CP437 codes: é è à ç ù â ê
// î ô û.
constexpr std::array<unsigned char, 10> kAccents = {130, 138, 133, 135, 151,
                                                    131, 136, 140, 147, 150};

class KeySource {
public:
    explicit KeySource(unsigned seed) : random_(seed) {}

    std::uint64_t typed() const { return typed_; }
    const std::array<std::uint64_t, 7>& kindsTyped() const { return kindCounts_; }

    // Called whenever the program wants a key and has none.
    void feed(ScriptedPlatform& p, const TextScreen& s, Kind kind) {
        if (typed_ >= kKeys) throw SoakDone{};
        if (chance(35)) {
            const int burst = chance(10) ? between(20, 200) : between(1, 12);
            for (int i = 0; i < burst; ++i) put(p, randomKey());
        }
        if (chance(80)) purposeful(p, s, kind);
        if (pending_ == 0) put(p, randomKey());
        pending_ = 0;
    }

private:
    bool chance(int percent) { return between(1, 100) <= percent; }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    void put(ScriptedPlatform& p, const KeyText& key) {
        p.press(key);
        ++typed_;
        ++pending_;
    }
    void putText(ScriptedPlatform& p, const std::string& keys) {
        for (char c : keys) put(p, KeyText(1, c));
    }

    KeyText randomKey() {
        const int kind = between(0, 6);
        ++kindCounts_[static_cast<std::size_t>(kind)];
        switch (kind) {
            case 0:  // letters, both cases
                return KeyText(1, static_cast<char>((chance(50) ? 'a' : 'A') + between(0, 25)));
            case 1:  // digits
                return KeyText(1, static_cast<char>('0' + between(0, 9)));
            case 2:  // accented letters
                return KeyText(
                    1, static_cast<char>(
                           kAccents[static_cast<std::size_t>(between(0, kAccents.size() - 1))]));
            case 3: {  // control characters, Enter, Backspace, Esc and Tab most often
                static constexpr std::array<char, 4> kCommon = {13, 8, 27, 9};
                if (chance(50)) return KeyText(1, kCommon[static_cast<std::size_t>(between(0, 3))]);
                return KeyText(1, static_cast<char>(between(0, 31)));
            }
            case 4: {  // keys without a character
                const unsigned char scan =
                    chance(90)
                        ? kScanCodes[static_cast<std::size_t>(between(0, kScanCodes.size() - 1))]
                        : static_cast<unsigned char>(between(1, 255));
                return KeyText{'\0', static_cast<char>(scan)};
            }
            case 5:  // space, the key of the lists
                return KeyText(1, ' ');
            default:  // anything else of the code page
                return KeyText(1, static_cast<char>(between(32, 255)));
        }
    }

    // The answer a pupil or teacher would give on this screen, now and then
    // a wrong one.
    void purposeful(ScriptedPlatform& p, const TextScreen& s, Kind kind) {
        static const std::array<const char*, 10> kClasses = {"CP",  "cp",  "CE1", "ce1", "CE2",
                                                             "ce2", "CM1", "cm1", "CM2", "cm2"};
        switch (kind) {
            case Kind::Teacher:
                putText(p, std::string(1, static_cast<char>('0' + between(0, 6))));
                break;
            case Kind::Name:
                for (int i = between(0, 12); i > 0; --i)
                    putText(p, std::string(1, static_cast<char>('a' + between(0, 25))));
                putText(p, "\r");
                break;
            case Kind::UsedBefore:
                putText(p, chance(45) ? "oui\r" : chance(80) ? "NON\r" : "OUII\r");
                break;
            case Kind::ControlTest:
                putText(p, std::to_string(between(0, chance(90) ? 99 : 999)) + "\r");
                break;
            case Kind::SchoolClass:
                putText(p, std::string(kClasses[static_cast<std::size_t>(between(0, 9))]) +
                               (chance(90) ? "\r" : "x\r"));
                break;
            case Kind::ActivityMenu:
                putText(p, std::string(1, static_cast<char>('0' + between(0, 3))));
                break;
            case Kind::List: {
                const std::optional<int> number = cueNumber(s);
                const int answer = number && chance(70) ? *number : between(0, 45);
                putText(p, " ");
                putText(p, std::to_string(answer) + "\r");
                break;
            }
            case Kind::Answer:
                putText(p, std::to_string(between(0, 120)) + "\r");
                break;
            case Kind::Continue:
                putText(p, chance(55) ? "NON\r" : chance(60) ? "oui\r" : "Oui\r");
                break;
            case Kind::NextStep:
                putText(p, std::string(1, static_cast<char>(chance(12)   ? '3'
                                                            : chance(50) ? '1'
                                                            : chance(80) ? '2'
                                                                         : '4')));
                break;
            default:  // title, splash, intro, results, or a screen scrambled by typing
                putText(p, chance(50) ? " " : "\r");
                break;
        }
    }

    std::mt19937 random_;
    std::uint64_t typed_ = 0;
    int pending_ = 0;
    std::array<std::uint64_t, 7> kindCounts_{};
};

// A run that stops taking keys for this long is hung; the message says where.
class Watchdog {
public:
    explicit Watchdog(const std::atomic<std::uint64_t>& progress) : progress_(progress) {
        thread_ = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t last = progress_.load();
        int quiet = 0;
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
            const std::uint64_t now = progress_.load();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            if (quiet >= 120) {
                std::fprintf(stderr, "soak: no key taken for two minutes after %llu keys\n",
                             static_cast<unsigned long long>(now));
                std::abort();
            }
        }
    }

    const std::atomic<std::uint64_t>& progress_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

TEST(KeySoak, AMillionRandomKeysThroughTheWholeProgram) {
    KeySource keys(kSeed);
    std::atomic<std::uint64_t> progress{0};
    Watchdog watchdog(progress);

    std::array<std::uint64_t, kKinds> reached{};
    std::set<Kind> inWindow;
    std::uint64_t windowEnd = kWindow;
    int poorWindows = 0;
    std::string poorWindowReport;
    int runs = 0;
    int finished = 0;
    bool done = false;

    while (!done) {
        SoakPlatform platform;
        Console console(platform);
        // Every poll without a key asks for more, so the polling loops (the
        // introduction, the field editor, the list wait) take keys as fast
        // as the waiting reads do.
        platform.setIdlePollLimit(1);
        Kind lastKind = Kind::Other;
        platform.onIdle([&](ScriptedPlatform& p, const TextScreen& s) {
            const Kind kind = kindOf(s);
            lastKind = kind;
            ++reached[static_cast<std::size_t>(kind)];
            inWindow.insert(kind);
            if (keys.typed() >= windowEnd) {
                // A window in which the run kept to one screen is a run that
                // no longer moves on.
                if (inWindow.size() < 2) {
                    ++poorWindows;
                    if (poorWindowReport.empty())
                        poorWindowReport = "only " + std::string(nameOf(kind)) + " in keys " +
                                           std::to_string(windowEnd - kWindow) + "-" +
                                           std::to_string(windowEnd) + ":\n" + dumpScreen(s);
                }
                inWindow.clear();
                windowEnd += kWindow;
            }
            keys.feed(p, s, kind);
            progress.store(keys.typed());
        });
        ++runs;
        try {
            runProgram(console);
            ++finished;
            // "3  FIN": an empty 80-column screen.
            EXPECT_EQ(console.screen.width(), 80);
            for (int row = 1; row <= 25; ++row)
                ASSERT_TRUE(rowBlank(console.screen, row)) << dumpScreen(console.screen);
        } catch (const SoakDone&) {
            done = true;
        } catch (const RunError& error) {
            FAIL() << "run error " << error.code << " at place " << static_cast<int>(error.place)
                   << " after " << keys.typed() << " keys, on the screen of kind "
                   << nameOf(lastKind) << ":\n"
                   << dumpScreen(console.screen);
        } catch (const ScriptExhausted& e) {
            FAIL() << "the program waited without asking for keys: " << e.what();
        }
        ASSERT_EQ(platform.fault, "") << "after " << keys.typed() << " keys";
    }

    EXPECT_GE(keys.typed(), kKeys);
    EXPECT_EQ(poorWindows, 0) << poorWindowReport;
    for (int k = 0; k < kKinds; ++k)
        EXPECT_GT(reached[static_cast<std::size_t>(k)], 0u)
            << "never reached: " << nameOf(static_cast<Kind>(k));
    for (std::uint64_t count : keys.kindsTyped()) EXPECT_GT(count, 1000u);
    EXPECT_GT(finished, 10) << "runs ended by 3  FIN";
    std::string summary = std::to_string(runs) + " runs, " + std::to_string(finished) +
                          " ended by FIN; screens reached:";
    for (int k = 0; k < kKinds; ++k)
        summary += std::string(" ") + nameOf(static_cast<Kind>(k)) + " " +
                   std::to_string(reached[static_cast<std::size_t>(k)]);
    RecordProperty("summary", summary);
    std::printf("%s\n", summary.c_str());
}

}  // namespace
}  // namespace orbeline::testing
