// The class notebook measured: the teacher's report for 30 pupils over a
// school year (about 100,000 rows) from the file's text to the page, and the
// visible time of a list with the notebook on against the same without it,
// the real program on pseudo-terminals. Prints Markdown.
//   orbeline_bench_notebook [--quick] [--report] [path/to/orbeline]
// (--report: the report of a school year alone)
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exercises/measures.hpp"
#include "exercises/search_trial.hpp"
#include "notebook/csv.hpp"
#include "notebook/report.hpp"
#include "platform/pacing.hpp"
#include "tests/e2e/terminal_pupil.hpp"

namespace {

using namespace orbeline;
using namespace orbeline::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string gProgram = ORBELINE_BINARY;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A school year of a class: 30 pupils, 36 weeks, each week two evaluations
// (Monday and Thursday) and five training sets per pupil: 99,360 rows.
std::string schoolYear(std::size_t& rows) {
    std::mt19937 random(2026);
    std::string text = notebook::fileStart();
    rows = 0;
    const char* layouts[] = {"colonne", "diagonale vers la droite", "diagonale vers la gauche",
                             "escalier"};
    for (int week = 0; week < 36; ++week) {
        const int month = (8 + week / 4) % 12 + 1;
        for (int day : {1 + (week % 4) * 7, 4 + (week % 4) * 7}) {
            for (int p = 0; p < 30; ++p) {
                char pupil[16], date[40], session[24];
                std::snprintf(pupil, sizeof pupil, "ELEVE%02d", p);
                std::snprintf(date, sizeof date, "%d-%02d-%02dT09:%02d:00+01:00",
                              month >= 9 ? 2026 : 2027, month, day, p);
                std::snprintf(session, sizeof session, "s%d-%d-%d", week, day, p);
                int level = 10 + week / 2 + p % 7;
                const int start = level;
                for (int t = 1; t <= 20; ++t) {
                    const bool right = random() % 4 != 0;
                    const long polls =
                        static_cast<long>(computePollBudget(5000, static_cast<float>(level)));
                    const int after = level + (right ? 1 : -1);
                    const notebook::Row row{
                        {date, session, pupil, "CE2", "evaluation", std::to_string(t),
                         "deux colonnes", "40", "12", right ? "12" : "3", right ? "oui" : "non",
                         notebook::secondsText(polls, pacing::kPollsPerSecond),
                         notebook::secondsText(static_cast<long>(random() % polls),
                                               pacing::kPollsPerSecond),
                         std::to_string(level), std::to_string(after)}};
                    text += notebook::csvLine(row);
                    level = after;
                    ++rows;
                }
                text += notebook::csvLine(
                    notebook::Row{{date, session, pupil, "CE2", "bilan", "", "", "", "", "", "", "",
                                   "", std::to_string(start), std::to_string(level)}});
                ++rows;
                const int sets = day % 7 == 1 ? 3 : 2;
                for (int s = 0; s < sets * 10; ++s) {
                    const bool right = random() % 3 != 0;
                    const notebook::Row row{
                        {date, session, pupil, "CE2", "entrainement", std::to_string(s % 10 + 1),
                         layouts[random() % 4], "20", "7", right ? "7" : "2", right ? "oui" : "non",
                         "4,00", "1,50", std::to_string(level), std::to_string(level)}};
                    text += notebook::csvLine(row);
                    ++rows;
                }
            }
        }
    }
    return text;
}

void reportTiming(bool quick) {
    std::size_t rows = 0;
    const std::string text = schoolYear(rows);
    const int repeats = quick ? 3 : 15;
    std::vector<double> read, page, total;
    std::size_t pageBytes = 0;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const notebook::ReadResult result = notebook::readNotebook(text);
        const double readMs = msSince(start);
        const auto built = Clock::now();
        const std::string html = notebook::reportHtml(result, {});
        page.push_back(msSince(built));
        read.push_back(readMs);
        total.push_back(msSince(start));
        pageBytes = html.size();
        if (result.rows.size() != rows)
            std::fprintf(stderr, "rows lost: %zu of %zu\n", result.rows.size(), rows);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto worst = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("## The report of a school year\n\n");
    std::printf(
        "30 pupils, 36 weeks, each week two evaluations and five training sets: "
        "%zu rows, %.1f MiB of CSV. Read (`readNotebook`) then the page (`reportHtml`, "
        "%.0f KiB), %d runs. The aim: well under a second.\n\n",
        rows, static_cast<double>(text.size()) / (1 << 20), static_cast<double>(pageBytes) / 1024,
        repeats);
    std::printf("| step | median | worst |\n|---|---|---|\n");
    std::printf("| read the CSV | %.0f ms | %.0f ms |\n", median(read), worst(read));
    std::printf("| build the page | %.0f ms | %.0f ms |\n", median(page), worst(page));
    std::printf("| both | %.0f ms | %.0f ms |\n\n", median(total), worst(total));
}

// A returning pupil at `level` in training: the time from each list on the
// terminal to the answer screen, no space pressed.
std::vector<double> listTimes(const std::vector<std::string>& arguments, int trials, int level) {
    PtyOptions options;
    options.program = gProgram;
    options.arguments = arguments;
    PtySession s(options);
    std::vector<double> seconds = listsLeftToRunOut(s, trials, level, 600s);
    s.signal(SIGTERM);
    s.waitForEnd(60s);
    return seconds;
}

void visibleTime(bool quick) {
    constexpr int kLevel = 20;
    const int trials = quick ? 3 : 20;
    const long polls = static_cast<long>(computePollBudget(3300, kLevel));
    const double nominal = static_cast<double>(polls) / pacing::kPollsPerSecond;
    char folder[] = "/tmp/orbeline-bench-notebook-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    const std::string path = std::string(folder) + "/carnet.csv";
    const std::vector<double> off = listTimes({}, trials, kLevel);
    const std::vector<double> on = listTimes({"--carnet", path}, trials, kLevel);
    // The same pupil on the class list beside another notebook: a third more
    // time (the terminal leaves the letters as they are).
    const std::string listedPath = std::string(folder) + "/liste/carnet.csv";
    std::filesystem::create_directories(std::string(folder) + "/liste");
    {
        std::ofstream list(std::string(folder) + "/liste/liste-de-la-classe.csv");
        list << "\xEF\xBB\xBF"
             << "eleve;temps_majore;lettres_espacees\nP;oui;oui\n";
    }
    const std::vector<double> listed = listTimes({"--carnet", listedPath}, trials, kLevel);
    const long listedPolls =
        static_cast<long>(budgetWithExtraTime(computePollBudget(3300, kLevel), ExtraTime::Third));
    const double listedNominal = static_cast<double>(listedPolls) / pacing::kPollsPerSecond;
    std::size_t kept = 0;
    {
        const notebook::ReadResult r = notebook::readNotebook(fileText(path));
        kept = r.rows.size();
    }
    std::filesystem::remove_all(folder);
    std::printf("## A list's visible time with the notebook on\n\n");
    std::printf(
        "A returning pupil at level %d in training: %ld polls, nominally %.4f s. Time from the "
        "list on the terminal to the answer screen, no space pressed, against that nominal; "
        "%d lists without the notebook, then %d with `--carnet` (each trial's row written, "
        "locked and flushed to the disk after its verdict: %zu rows kept, the last list's "
        "row never written as each run is stopped on its answer screen).\n\n",
        kLevel, polls, nominal, trials, trials, kept);
    std::printf(
        "Then %d lists of the same pupil on the class list (`temps_majore` oui: %ld polls, "
        "nominally %.4f s), with `--carnet`, against that longer nominal.\n\n",
        trials, listedPolls, listedNominal);
    std::printf("| notebook | lists | median deviation | worst deviation |\n|---|---|---|---|\n");
    for (const auto& [name, times, against] :
         {std::tuple{"off", off, nominal}, std::tuple{"on", on, nominal},
          std::tuple{"on, pupil on the class list", listed, listedNominal}}) {
        std::vector<double> ms;
        for (double s : times) ms.push_back((s - against) * 1000);
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double worst = 0;
        for (double d : ms) worst = std::max(worst, std::abs(d));
        std::printf("| %s | %zu | %+.1f ms | %.1f ms |\n", name, ms.size(),
                    sorted[sorted.size() / 2], worst);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, reportOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick")
            quick = true;
        else if (argument == "--report")
            reportOnly = true;
        else
            gProgram = argument;
    }
    try {
        reportTiming(quick);
        if (!reportOnly) visibleTime(quick);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbeline_bench_notebook: %s\n", e.what());
        return 1;
    }
    return 0;
}
