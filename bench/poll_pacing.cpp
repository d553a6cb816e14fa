// How long N keyboard polls really last against N nominal slices, on the
// real terminal platform over a pty, idle and with every core busy; and the
// CPU time a list wait and a pause cost. Prints Markdown.
//   orbeline_bench_pacing           the full plan (about two minutes)
//   orbeline_bench_pacing --quick   a few short runs, to try it out
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/list_wait.hpp"
#include "bench/pty_pair.hpp"
#include "console/console.hpp"
#include "platform/pacing.hpp"
#include "terminal/terminal_platform.hpp"

int main(int argc, char** argv) {
    using namespace orbeline;
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::vector<bench::Run> plan = bench::pacingPlan(quick);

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
    std::printf("\n### Idle machine\n\n");
    bench::printPacingTable(console, plan);
    {
        bench::BusyCores busy;
        std::printf("\n### Every core busy (%d spinning processes)\n\n", busy.count());
        bench::printPacingTable(console, plan);
    }

    std::printf("\n## CPU time during waits\n\n");
    bench::printWaitCosts(console, quick);
    platform.restore();
    return 0;
}
