// The real program in its window on a private X server, as the window's
// end-to-end tests run it: a returning pupil signed in with keys, beside a
// notebook and a class list, the first list of an evaluation or of a
// training left to time out. The list's visible time is read from the
// frames the window shows: each frame's copy in the window's trace, stamped
// as it is written (right after the frame went to the X server) by a thread
// woken by inotify, so that the pupil's slower look at the screens adds
// nothing to the figure.
#include "bench/window_session_bench.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "exercises/level_evaluation.hpp"
#include "exercises/measures.hpp"
#include "exercises/search_trial.hpp"
#include "exercises/training.hpp"
#include "platform/pacing.hpp"
#include "terminal/renderer.hpp"
#include "tests/e2e/terminal_pupil.hpp"
#include "tests/terminal/vterm_screen.hpp"
#include "tests/window/window_pupil.hpp"
#include "tests/window/window_session.hpp"

namespace orbeline::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orbeline::testing;
using Clock = std::chrono::steady_clock;

// The time each frame of a trace file was written: the header "frame N"
// stamped when inotify says the file grew with it.
class FrameClock {
public:
    explicit FrameClock(const std::string& tracePath) : path_(tracePath) {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ < 0 || ::inotify_add_watch(fd_, path_.c_str(), IN_MODIFY) < 0)
            throw std::runtime_error("inotify on " + path_ + " failed");
        thread_ = std::thread([this] { run(); });
    }
    ~FrameClock() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // When frame `number` was written; waits for it up to a second.
    Clock::time_point at(int number) const {
        const auto end = Clock::now() + 1s;
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (const auto found = stamps_.find(number); found != stamps_.end())
                    return found->second;
            }
            if (Clock::now() > end)
                throw std::runtime_error("frame " + std::to_string(number) + " never stamped");
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    void run() {
        read(Clock::now());
        char events[4096];
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0) continue;
            const Clock::time_point now = Clock::now();
            while (::read(fd_, events, sizeof events) > 0) {
            }
            read(now);
        }
    }
    // The new bytes; each complete header line among them stamped `now`.
    void read(Clock::time_point now) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        char buffer[65536];
        ssize_t n;
        while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(offset_))) > 0) {
            pending_.append(buffer, static_cast<std::size_t>(n));
            offset_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos;
             start = end + 1) {
            if (pending_.compare(start, 6, "frame ") != 0) continue;
            const int number = std::atoi(pending_.c_str() + start + 6);
            const std::lock_guard<std::mutex> lock(mutex_);
            stamps_.emplace(number, now);
        }
        pending_.erase(0, start);
    }

    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::size_t offset_ = 0;
    std::string pending_;
    mutable std::mutex mutex_;
    std::map<int, Clock::time_point> stamps_;
    std::thread thread_;
};

struct Plan {
    int level;
    bool evaluation;
};

struct Run {
    double seconds = 0;
    int spacedCells = 0;  // in the frame that shows the whole list
};

// One program, in a folder of its own: its notebook and a class list that
// names the pupil NOE (listed) or only another pupil; NOE signs in as a
// returning pupil at `plan.level` and leaves the first list to time out.
Run firstList(const std::string& program, const Plan& plan, bool listed) {
    char pattern[] = "/tmp/orbeline-bench-window-listed-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string folder = pattern;
    std::ofstream(folder + "/liste-de-la-classe.csv", std::ios::binary)
        << "\xEF\xBB\xBF"
        << "eleve;temps_majore;lettres_espacees\n"
        << (listed ? "Noé" : "Léa") << ";oui;oui\n";
    Run run;
    {
        WindowOptions options;
        options.arguments = {"--carnet", folder + "/carnet.csv"};
        WindowSession session(program, options);
        FrameClock clock(session.keepDir() + "/trace");
        WindowPupil pupil(session);
        pupil.startUpToName('5');
        pupil.type("noe\r");
        pupil.await(ScreenKind::UsedBefore);
        pupil.type("oui\r");
        pupil.await(ScreenKind::ControlTest);
        pupil.type(std::to_string(plan.level) + "\r");
        pupil.await(ScreenKind::ActivityMenu);
        std::size_t seen = session.frames().size();
        pupil.type(plan.evaluation ? "1" : "2");

        // Every frame from here, each replayed on its own, so that none is
        // skipped between two looks.
        const int listSize = plan.evaluation ? 40 : 20;
        EmulatedTerminal terminal(TextScreen::kRows, TextScreen::kMaxColumns);
        terminal::Front front;
        std::optional<int> shown, gone;
        session.pumpUntil(
            [&] {
                for (; seen < session.frames().size() && !gone; ++seen) {
                    const TraceFrame& frame = session.frames()[seen];
                    terminal.feed(terminal::render(front, frame.image, terminal::kNeededSize, {}));
                    const bool whole = readList(terminal, listSize).answer.has_value();
                    if (!shown && whole) {
                        shown = frame.number;
                        for (int row = 1; row <= TextScreen::kRows; ++row)
                            for (int column = 1; column <= frame.image.width; ++column)
                                run.spacedCells += frame.image.at(row, column).spaced ? 1 : 0;
                    } else if (shown && !whole) {
                        gone = frame.number;
                    }
                }
                return gone.has_value();
            },
            120s);
        if (!gone)
            throw StepFailed("the first list never went; the window shows:\n" +
                             dump(session.screen()));
        run.seconds = std::chrono::duration<double>(clock.at(*gone) - clock.at(*shown)).count();
    }
    fs::remove_all(folder);
    return run;
}

std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", value);
    return text;
}
std::string signedMs(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f ms", value);
    return text;
}

}  // namespace

void printListedSessions(const std::string& program, int trials) {
    const Plan plans[] = {{22, true}, {44, true}, {22, false}};
    std::printf("\n## A listed pupil's list visible time\n\n");
    std::printf(
        "The real program (`%s`) in its window, each run on a private Xvfb at 1600x1000 with "
        "its notebook (`--carnet`) and `liste-de-la-classe.csv` in a folder of its own. The "
        "pupil NOE signs in with keys (XTest) as a returning pupil at the level given at the "
        "control test, then the first list of an evaluation or of a training is left to time "
        "out. Not listed: the class list names only another pupil; listed: it names NOE with "
        "`temps_majore` oui and `lettres_espacees` oui. N: the list's budget in polls of 1/%d "
        "s, a third more on the list (rounded down); nominal: N / %d s. Visible: from the "
        "frame that shows the whole list to the frame that replaces it, as the window's trace "
        "writes them (each frame's copy, written right after it went to the X server), "
        "stamped as they are written. %d runs a row, each a new program; error: visible "
        "minus nominal. Letters apart: the cells drawn with wide spacing in the list's "
        "frame (the listed pupil's cue and words).\n\n",
        fs::path(program).filename().c_str(), pacing::kPollsPerSecond, pacing::kPollsPerSecond,
        trials);
    std::printf(
        "| level | activity | class list | N | nominal | runs | visible (median) | error "
        "(median) | error (least to most) | letters apart |\n");
    std::printf("|---|---|---|---:|---:|---:|---:|---:|---|---:|\n");
    for (const Plan& plan : plans) {
        for (const bool listed : {false, true}) {
            const float base = plan.evaluation ? kEvaluationBudgetBase : kTrainingBudgetBase;
            const long polls = listPolls(
                budgetWithExtraTime(computePollBudget(base, static_cast<float>(plan.level)),
                                    listed ? ExtraTime::Third : ExtraTime::None));
            const double nominal = static_cast<double>(polls) / pacing::kPollsPerSecond * 1000;
            std::vector<double> visible;
            int spaced = 0;
            for (int t = 0; t < trials; ++t) {
                const Run run = firstList(program, plan, listed);
                visible.push_back(run.seconds * 1000);
                spaced = t == 0 ? run.spacedCells : std::min(spaced, run.spacedCells);
            }
            std::sort(visible.begin(), visible.end());
            const double median = visible[visible.size() / 2];
            std::printf("| %d | %s | %s | %ld | %s | %d | %s | %s | %s to %s | %d |\n", plan.level,
                        plan.evaluation ? "evaluation" : "training",
                        listed ? "listed" : "not listed", polls, ms(nominal).c_str(), trials,
                        ms(median).c_str(), signedMs(median - nominal).c_str(),
                        signedMs(visible.front() - nominal).c_str(),
                        signedMs(visible.back() - nominal).c_str(), spaced);
            std::fflush(stdout);
        }
    }
}

}  // namespace orbeline::bench
