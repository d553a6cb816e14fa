// The whole program measured from outside, on pseudo-terminals as a pupil
// sees it: the bytes one evaluation trial sends to the terminal, the time
// from start to the title screen, the peak resident memory of a whole run,
// the CPU of a field waiting for a key and the memory after a long paste,
// and thirty programs at once each keeping its lists to their poll budget.
// Prints Markdown.
//   orbeline_bench_program [--quick] [path/to/orbeline]
//   orbeline_bench_program --only start|run|paste|thirty   one part alone
//   orbeline_bench_program --raw LEVEL   five list times of one program in training
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exercises/search_trial.hpp"
#include "exercises/training.hpp"
#include "platform/pacing.hpp"
#include "tests/e2e/terminal_pupil.hpp"

namespace {

using namespace orbeline::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string gProgram = ORBELINE_BINARY;

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Stats {
    double median = 0;
    double worst = 0;  // largest absolute value
    double least = 0;
    double most = 0;
    double p99 = 0;
};

Stats statsOf(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.least = values.front();
    s.most = values.back();
    s.p99 = values[std::min(n - 1, static_cast<std::size_t>(std::ceil(0.99 * n)) - 1)];
    for (double v : values) s.worst = std::max(s.worst, std::abs(v));
    return s;
}

std::unique_ptr<PtySession> startProgram() {
    PtyOptions options;
    options.program = gProgram;
    return std::make_unique<PtySession>(options);
}

// Pumps until nothing new has come for `quiet`: a frame is complete.
std::size_t settled(PtySession& session, std::chrono::milliseconds quiet = 150ms) {
    std::size_t size = session.output().size();
    auto since = Clock::now();
    session.pumpUntil(
        [&] {
            if (session.output().size() != size) {
                size = session.output().size();
                since = Clock::now();
            }
            return Clock::now() - since >= quiet;
        },
        60s);
    return session.output().size();
}

// The polls of a training list at a level, as the trial works them out.
long pollsFor(int level) {
    return orbeline::listPolls(
        orbeline::computePollBudget(orbeline::kTrainingBudgetBase, static_cast<float>(level)));
}

// Times the process went to sleep of its own accord: its wake-ups.
long voluntarySwitches(pid_t pid) {
    return statusField(pid, "voluntary_ctxt_switches:");
}

void endByTerm(PtySession& session) {
    session.signal(SIGTERM);
    session.waitForEnd(60s);
}

// -- Start to title --------------------------------------------------------

void startToTitle(int starts) {
    std::vector<double> ms;
    for (int i = 0; i < starts; ++i) {
        const auto start = Clock::now();
        std::unique_ptr<PtySession> session = startProgram();
        TerminalPupil pupil(*session);
        pupil.await(ScreenKind::Title);
        ms.push_back(msSince(start));
        endByTerm(*session);
    }
    const Stats s = statsOf(ms);
    std::printf("## From start to the title screen\n\n");
    std::printf(
        "From the fork of the program on a fresh 80x25 pty to its title screen, "
        "prompt included, read back by a terminal emulator; %d starts.\n\n",
        starts);
    std::printf("| median | worst |\n|---|---|\n| %.1f ms | %.1f ms |\n\n", s.median, s.most);
}

// -- A whole run: bytes per trial, and peak memory ---------------------------

void wholeRun() {
    std::unique_ptr<PtySession> session = startProgram();
    TerminalPupil pupil(*session);
    pupil.await(ScreenKind::Title);
    settled(*session);
    const long titleKb = vmHighWaterKb(session->pid());
    pupil.startUpTo('5');
    pupil.signInNew("lea", "CP");
    std::size_t end = settled(*session);

    std::vector<double> list, answer, verdict, total;
    pupil.type("1");
    for (int trial = 1; trial <= 20; ++trial) {
        const int cue = pupil.awaitList(40);
        const std::size_t listed = settled(*session);
        pupil.type(" ");
        pupil.await(ScreenKind::Answer);
        pupil.type(std::to_string(cue));
        session->pumpUntil(
            [&] {
                return rowTrimmed(session->screen(), 1) == "TON NUMERO : " + std::to_string(cue);
            },
            60s);
        const std::size_t answered = settled(*session);
        pupil.type("\r");
        if (!pupil.awaitVerdict(answered)) throw StepFailed("the cue's number judged wrong");
        const std::size_t judged = settled(*session);
        list.push_back(static_cast<double>(listed - end));
        answer.push_back(static_cast<double>(answered - listed));
        verdict.push_back(static_cast<double>(judged - answered));
        total.push_back(static_cast<double>(judged - end));
        end = judged;
    }
    pupil.readResultsAndGoOn();
    pupil.await(ScreenKind::NextStep);
    pupil.type("1");
    pupil.choose('2');
    for (int trial = 1; trial <= 10; ++trial) pupil.answerTrial(20, true);
    pupil.answerContinue("NON");
    pupil.await(ScreenKind::NextStep);
    settled(*session);
    const long peakKb = vmHighWaterKb(session->pid());
    const Ending ending = pupil.finish();
    if (!ending.exited || ending.status != 0) throw StepFailed("the run did not end cleanly");

    std::printf("## Bytes sent to the terminal for one evaluation trial\n\n");
    std::printf(
        "Read from the pty's master side over a CP pupil's evaluation of twenty "
        "right answers (teacher's limit CM2): from the end of one verdict to the end "
        "of the next, escape sequences included. The list is forty items on "
        "double-width lines; the answer screen includes the echo of the typed "
        "number.\n\n");
    std::printf("| part | median | least | most |\n|---|---|---|---|\n");
    const auto row = [](const char* name, const std::vector<double>& v) {
        const Stats s = statsOf(v);
        std::printf("| %s | %.0f B | %.0f B | %.0f B |\n", name, s.median, s.least, s.most);
    };
    row("cue and list", list);
    row("answer screen and echo", answer);
    row("verdict", verdict);
    row("whole trial", total);
    std::printf("\n## Peak resident memory\n\n");
    std::printf(
        "VmHWM of the program (/proc/PID/status) on its title screen, and after a "
        "whole run: title, teacher's limit, sign-in, an evaluation of twenty trials "
        "and a training set of ten, up to the last menu.\n\n");
    std::printf("| on the title | over the whole run |\n|---|---|\n| %.1f MiB | %.1f MiB |\n\n",
                titleKb / 1024.0, peakKb / 1024.0);
}

// -- A paste into the name field, and the CPU of a field wait ---------------

// From the start to the sign-in's name field.
void toNameField(PtySession& session, TerminalPupil& pupil) {
    pupil.startUpToName('5');
    settled(session);
}

// user + system time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) fields >> field;
    fields >> utime >> stime;
    return utime + stime;
}

void pasteAndFieldWait(int pasteMiB, int waitSeconds) {
    std::unique_ptr<PtySession> session = startProgram();
    TerminalPupil pupil(*session);
    toNameField(*session, pupil);

    // The CPU of the name field waiting for its first key.
    const long hz = ::sysconf(_SC_CLK_TCK);
    const long before = cpuTicks(session->pid());
    const long switchesBefore = voluntarySwitches(session->pid());
    const auto start = Clock::now();
    session->pumpUntil([&] { return Clock::now() - start >= std::chrono::seconds(waitSeconds); },
                       std::chrono::seconds(waitSeconds + 5));
    const double wall = msSince(start) / 1000;
    const double cpuMs =
        static_cast<double>(cpuTicks(session->pid()) - before) * 1000.0 / static_cast<double>(hz);
    const double wakeUps =
        static_cast<double>(voluntarySwitches(session->pid()) - switchesBefore) / wall;

    // Letters pasted into the field in one go, as a terminal sends a paste.
    const long startKb = vmHighWaterKb(session->pid());
    const std::string chunk(64 * 1024, 'a');
    for (int i = 0; i < pasteMiB * 16; ++i) session->type(chunk);
    settled(*session, 500ms);
    const long peakKb = vmHighWaterKb(session->pid());
    const bool alive = !session->ended();
    endByTerm(*session);

    std::printf("## A field waiting for a key\n\n");
    std::printf(
        "The sign-in's name field with nothing typed: CPU time of the program "
        "(utime + stime from /proc/PID/stat, in %ld Hz ticks) over %.1f s, and its "
        "wake-ups (voluntary context switches from /proc/PID/status).\n\n",
        hz, wall);
    std::printf(
        "| wall time | CPU time | share of one core | wake-ups a second |\n"
        "|---|---:|---:|---:|\n");
    std::printf("| %.1f s | %.0f ms | %.2f %% | %.1f |\n\n", wall, cpuMs, cpuMs / (wall * 10),
                wakeUps);
    std::printf("## Peak memory after a paste\n\n");
    std::printf(
        "%d MiB of letters pasted into the name field (written to the pty as fast as "
        "it takes them), then VmHWM once the output has settled.\n\n",
        pasteMiB);
    std::printf("| before the paste | after the paste | program still running |\n|---|---|---|\n");
    std::printf("| %.1f MiB | %.1f MiB | %s |\n\n", startKb / 1024.0, peakKb / 1024.0,
                alive ? "yes" : "no");
}

// -- Thirty at once ----------------------------------------------------------

// One program driven by its own reader thread (the pupil who lets each list
// run out, listsLeftToRunOut), then ended.
std::vector<double> driveForLists(PtySession& s, int trialsEach, int level) {
    std::vector<double> seconds = listsLeftToRunOut(s, trialsEach, level, 300s);
    endByTerm(s);
    return seconds;
}

// `instances` programs at once, each with its reader thread. The programs
// are all started before any thread, as fork wants.
std::vector<double> listTimes(int instances, int trialsEach, int level) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    for (int i = 0; i < instances; ++i) sessions.push_back(startProgram());
    std::vector<std::vector<double>> times(sessions.size());
    std::vector<std::string> failures(sessions.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        readers.emplace_back([&, i] {
            try {
                times[i] = driveForLists(*sessions[i], trialsEach, level);
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    for (std::thread& reader : readers) reader.join();
    std::vector<double> seconds;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!failures[i].empty()) throw StepFailed(failures[i]);
        seconds.insert(seconds.end(), times[i].begin(), times[i].end());
    }
    return seconds;
}

void thirtyAtOnce(int instances, int trialsEach) {
    constexpr int kLevel = 20;
    const long polls = pollsFor(kLevel);
    const double nominal = static_cast<double>(polls) / orbeline::pacing::kPollsPerSecond;
    const auto deviations = [&](const std::vector<double>& seconds) {
        std::vector<double> ms;
        for (double s : seconds) ms.push_back((s - nominal) * 1000);
        return ms;
    };
    const std::vector<double> alone = deviations(listTimes(1, trialsEach, kLevel));
    const std::vector<double> crowd = deviations(listTimes(instances, trialsEach, kLevel));
    std::printf("## Thirty programs at once\n\n");
    std::printf(
        "Returning pupils at control-test level %d in training: every list has a "
        "budget of %ld polls, nominally %.4f s at %d polls a second. Time from the "
        "list appearing on the terminal to the answer screen appearing, no space "
        "pressed, against that nominal; %d trials per program, the programs "
        "started together, each read by a thread of its own. The aim: within "
        "16 ms.\n\n",
        kLevel, polls, nominal, orbeline::pacing::kPollsPerSecond, trialsEach);
    std::printf(
        "| programs | lists | median deviation | worst deviation | least | most | "
        "within 16 ms |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    const auto row = [](int n, const std::vector<double>& ms) {
        const Stats s = statsOf(ms);
        const auto within =
            std::count_if(ms.begin(), ms.end(), [](double d) { return std::abs(d) <= 16; });
        std::printf("| %d | %zu | %+.1f ms | %.1f ms | %+.1f ms | %+.1f ms | %ld of %zu |\n", n,
                    ms.size(), s.median, s.worst, s.least, s.most, static_cast<long>(within),
                    ms.size());
    };
    row(1, alone);
    row(instances, crowd);
    std::printf(
        "\nA deviation is how much later or earlier than its N slices the answer "
        "screen reached the terminal: the platform sleeps until the list's end (or a "
        "key) and counts the polls from the clock.\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    int rawLevel = -1;
    std::string only;  // start, run, paste or thirty: that part alone
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick")
            quick = true;
        else if (argument == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (argument == "--raw" && i + 1 < argc)
            rawLevel = std::stoi(argv[++i]);
        else
            gProgram = argument;
    }
    try {
        if (rawLevel >= 0) {
            // One program's list times at a training level, one per line.
            std::printf("polls %ld\n", pollsFor(rawLevel));
            for (double s : listTimes(1, 5, rawLevel)) std::printf("%.6f\n", s);
            return 0;
        }
        if (only.empty() || only == "start") startToTitle(quick ? 5 : 20);
        if (only.empty() || only == "run") wholeRun();
        if (only.empty() || only == "paste") pasteAndFieldWait(10, quick ? 3 : 10);
        if (only.empty() || only == "thirty") thirtyAtOnce(quick ? 5 : 30, quick ? 1 : 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbeline_bench_program: %s\n", e.what());
        return 1;
    }
    return 0;
}
