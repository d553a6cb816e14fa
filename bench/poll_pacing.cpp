// How long N keyboard polls really last against N nominal slices, on the
// real terminal platform over a pty, idle and with every core busy; and the
// CPU time a list wait and a pause cost. Prints Markdown.
//   orbeline_bench_pacing           the full plan (about two minutes)
//   orbeline_bench_pacing --quick   a few short runs, to try it out
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/pty_pair.hpp"
#include "console/console.hpp"
#include "platform/pacing.hpp"
#include "terminal/terminal_platform.hpp"

namespace {

using namespace orbeline;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A screen like a search list, changed before every run so that the first
// poll of the run presents a new frame, as after a real list is drawn.
void drawList(Console& console, int run) {
    console.screen.clearScreen();
    console.screen.moveCursor(2, 15);
    console.screen.setColors(0, 15);
    console.screen.printText("MAISON");
    console.screen.setColors(7, 0);
    console.screen.moveCursor(4, 1);
    for (int item = 1; item <= 20; ++item) {
        console.screen.printText(" ");
        console.screen.printNumber(item + run % 7);
        console.screen.printText(".jardin");
        console.screen.endLine();
    }
}

struct Run {
    long polls;
    int repeats;
};

// The visible time of a list of `polls` polls: from the moment it is drawn,
// after a verdict's pause, to the end of its last poll.
std::vector<double> errorsMs(Console& console, terminal::TerminalPlatform& platform, Run run) {
    std::vector<double> errors;
    for (int r = 0; r < run.repeats; ++r) {
        // The verdict's pause before every list: the schedule starts afresh.
        platform.waitTickChange(platform.tickCount());
        drawList(console, r);
        const auto start = Clock::now();
        for (long i = 0; i < run.polls; ++i) (void)console.keyboard.pollKey();
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        const double nominal = run.polls * 1000.0 / pacing::kPollsPerSecond;
        errors.push_back(took.count() - nominal);
    }
    return errors;
}

void printPlan(Console& console, terminal::TerminalPlatform& platform, const std::vector<Run>& plan,
               const char* condition) {
    std::printf("\n### %s\n\n", condition);
    std::printf("| polls N | nominal N slices | runs | median error | worst error |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    for (const Run& run : plan) {
        const bench::Summary s = bench::summarise(errorsMs(console, platform, run));
        const double nominal = run.polls * 1000.0 / pacing::kPollsPerSecond;
        std::printf("| %ld | %.1f ms | %d | %+.3f ms | %+.3f ms |\n", run.polls, nominal,
                    run.repeats, s.median, s.worst);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::vector<Run> plan =
        quick ? std::vector<Run>{{1, 10}, {100, 5}, {1000, 2}, {10000, 1}}
              : std::vector<Run>{{1, 30}, {10, 30}, {100, 20}, {1000, 6}, {10000, 2}, {100000, 1}};

    bench::PtyPair pty(25, 80);
    pty.drainInBackground();
    terminal::TerminalOptions options;
    options.input = pty.slave();
    options.output = pty.slave();
    terminal::TerminalPlatform platform(options);
    Console console(platform);

    std::printf("## Poll pacing\n\n");
    std::printf(
        "One poll is one slice of 1/%d s on an absolute schedule. Error: measured "
        "minus nominal visible time of a list of N polls, drawn after a pause.\n",
        pacing::kPollsPerSecond);
    printPlan(console, platform, plan, "Idle machine");
    {
        bench::BusyCores busy;
        std::string title =
            "Every core busy (" + std::to_string(busy.count()) + " spinning processes)";
        printPlan(console, platform, plan, title.c_str());
    }

    std::printf("\n## CPU time during waits\n\n");
    std::printf("| wait | wall time | CPU time (user + system) | share of one core |\n");
    std::printf("|---|---:|---:|---:|\n");
    const auto measure = [&](const char* what, auto&& wait) {
        const double cpu0 = cpuSeconds();
        const auto t0 = Clock::now();
        wait();
        const std::chrono::duration<double> wall = Clock::now() - t0;
        const double cpu = cpuSeconds() - cpu0;
        std::printf("| %s | %.2f s | %.1f ms | %.2f %% |\n", what, wall.count(), cpu * 1000,
                    100 * cpu / wall.count());
        std::fflush(stdout);
    };
    const long listPolls = quick ? 2000 : 40000;
    measure(quick ? "list wait, 2,000 polls" : "list wait, 40,000 polls (20 s)", [&] {
        drawList(console, 1);
        for (long i = 0; i < listPolls; ++i) (void)console.keyboard.pollKey();
    });
    measure(quick ? "pause of 0.5 s" : "pause of 2 s", [&] { console.pause(quick ? 0.5 : 2); });
    platform.restore();
    return 0;
}
