#include "bench/list_wait.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench/pty_pair.hpp"
#include "exercises/search_trial.hpp"
#include "platform/pacing.hpp"

namespace orbeline::bench {

namespace {
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

double nominalMs(long polls) {
    return static_cast<double>(polls) * 1000.0 / pacing::kPollsPerSecond;
}
}  // namespace

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void drawList(Console& console, int run) {
    TextScreen& screen = console.screen;
    screen.setWidth(40);
    screen.clearScreen();
    screen.moveCursor(2, 11);
    screen.setColors(0, 15);
    screen.printText(" MAISON ");
    screen.setColors(7, 0);
    screen.moveCursor(4, 1);
    for (int item = 1; item <= 20; ++item) {
        screen.printText(" ");
        screen.printNumber(item + run % 7);
        screen.printText(".jardin");
        screen.endLine();
    }
}

std::vector<Run> pacingPlan(bool quick) {
    if (quick) return {{1, 10}, {100, 5}, {1000, 2}, {10000, 1}};
    return {{1, 30}, {10, 30}, {100, 20}, {1000, 6}, {10000, 2}, {100000, 1}};
}

void printPacingTable(Console& console, const std::vector<Run>& plan) {
    Platform& platform = console.platform();
    std::printf("| polls N | nominal N slices | runs | median error | worst error |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    for (const Run& run : plan) {
        std::vector<double> errors;
        for (int r = 0; r < run.repeats; ++r) {
            platform.waitTickChange(platform.tickCount());
            drawList(console, r);
            // Visible from the moment its frame is out.
            platform.present(console.screen);
            const auto start = Clock::now();
            // The search trial's own wait, as a list left to time out.
            waitForSpace(console, static_cast<float>(run.polls));
            errors.push_back(Ms(Clock::now() - start).count() - nominalMs(run.polls));
        }
        const Summary s = summarise(errors);
        std::printf("| %ld | %.1f ms | %d | %+.3f ms | %+.3f ms |\n", run.polls,
                    nominalMs(run.polls), run.repeats, s.median, s.worst);
        std::fflush(stdout);
    }
}

void printWaitCosts(Console& console, bool quick) {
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
        waitForSpace(console, static_cast<float>(listPolls));
    });
    measure(quick ? "pause of 0.5 s" : "pause of 2 s", [&] { console.pause(quick ? 0.5 : 2); });
}

}  // namespace orbeline::bench
