// Key-to-echo latency of the real program through a pty: at the name field
// of the sign-in, the time from writing a letter to the terminal until the
// frame with its echo comes back. Prints Markdown.
//   orbeline_bench_echo [keys [path/to/orbeline]]    (default 300 letters)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/pty_pair.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const char* gProgram = ORBELINE_BINARY;

class Program {
public:
    explicit Program(orbeline::bench::PtyPair& pty) : pty_(pty) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(pty.slave(), TIOCSCTTY, 0);
            ::dup2(pty.slave(), 0);
            ::dup2(pty.slave(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::setenv("TERM", "xterm-256color", 1);
            ::unsetenv("COLORTERM");
            // The variables of the terminal around us would change what is drawn.
            for (const char* name : {"VTE_VERSION", "TMUX", "STY", "KITTY_WINDOW_ID",
                                     "ALACRITTY_WINDOW_ID"})
                ::unsetenv(name);
            ::execl(gProgram, gProgram, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::fcntl(pty.master(), F_SETFL, O_NONBLOCK);
    }
    ~Program() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    void type(std::string_view keys) {
        mark_ = output_.size();
        if (::write(pty_.master(), keys.data(), keys.size()) < 0) std::perror("write");
    }
    // Reads until `text` appears in what came after the last typing.
    bool waitFor(std::string_view text, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (output_.find(text, mark_) == std::string::npos) {
            if (Clock::now() > deadline) return false;
            pollfd fd{pty_.master(), POLLIN, 0};
            ::poll(&fd, 1, 50);
            char buffer[16384];
            const ssize_t n = ::read(pty_.master(), buffer, sizeof buffer);
            if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    orbeline::bench::PtyPair& pty_;
    pid_t pid_ = -1;
    std::string output_;
    std::size_t mark_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    const int keys = argc > 1 ? std::atoi(argv[1]) : 300;
    if (argc > 2) gProgram = argv[2];
    orbeline::bench::PtyPair pty(25, 80);
    Program program(pty);
    // Title, splash, teacher's limit, introduction, then the name field.
    const std::pair<const char*, const char*> steps[] = {
        {"Pressez une touche", " "},
        {"Appuie sur une touche", " "},
        {"5...CM2", "5"},
        {"Appuie sur une touche", " "},
    };
    for (const auto& [shows, answer] : steps) {
        if (!program.waitFor(shows, 10s)) {
            std::fprintf(stderr, "echo bench: \"%s\" never came\n", shows);
            return 1;
        }
        program.type(answer);
    }
    if (!program.waitFor("TON NOM", 10s)) return 1;
    std::this_thread::sleep_for(50ms);

    // Letters whose capitals are no final byte of what the renderer sends.
    const char letters[] = "qwxyzvu";
    std::vector<double> latencies;
    for (int i = 0; i < keys; ++i) {
        const char letter = letters[i % 7];
        const char echo[2] = {static_cast<char>(letter - 32), 0};
        const auto start = Clock::now();
        program.type(std::string_view(&letter, 1));
        if (!program.waitFor(echo, 5s)) return 1;
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Erase it again (the frame ends by showing the cursor), then rest a
        // little, as between two key strokes.
        program.type("\x7f");
        if (!program.waitFor("\x1b[?25h", 5s)) return 1;
        std::this_thread::sleep_for(3ms);
    }
    const orbeline::bench::Summary s = orbeline::bench::summarise(latencies);
    std::printf("\n## Key-to-echo latency\n\n");
    std::printf(
        "The real program at the sign-in's name field (asleep until a key comes), "
        "through a pty: from writing a letter to reading the frame with its echo.\n\n");
    std::printf("| keys | median | 99th percentile | worst |\n|---:|---:|---:|---:|\n");
    std::printf("| %d | %.3f ms | %.3f ms | %.3f ms |\n", keys, s.median, s.p99, s.worst);
    return 0;
}
