#include "tests/terminal/pty_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace orbeline::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> childEnvironment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
    // The emulator is libvterm, whatever terminal runs the tests: none of
    // the variables by which the program knows other terminals.
    std::vector<std::pair<std::string, std::string>> all = {{"TERM", "xterm-256color"},
                                                            {"COLORTERM", ""},
                                                            {"VTE_VERSION", ""},
                                                            {"TMUX", ""},
                                                            {"KITTY_WINDOW_ID", ""},
                                                            {"ALACRITTY_WINDOW_ID", ""},
                                                            {"STY", ""},
                                                            {"LC_ALL", ""},
                                                            {"LC_CTYPE", ""},
                                                            {"LANG", "C.UTF-8"}};
    for (const auto& change : changes) all.push_back(change);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& change : all) replaced = replaced || change.first == name;
        if (!replaced) env.push_back(entry);
    }
    // The last word on a name wins.
    for (std::size_t i = 0; i < all.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < all.size(); ++j)
            later = later || all[j].first == all[i].first;
        if (!later && !all[i].second.empty()) env.push_back(all[i].first + "=" + all[i].second);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child, after fork: a clean signal state and no core files.
void childBasics(bool ignoreHangup) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGPIPE, SIGCHLD})
        ::signal(s, SIG_DFL);
    if (ignoreHangup) ::signal(SIGHUP, SIG_IGN);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

Ending endingOf(int status) {
    Ending e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.status = WTERMSIG(status);
    }
    return e;
}

void readAvailable(int fd, std::string& into) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        return;
    }
}

}  // namespace

PtySession::PtySession(const PtyOptions& options)
    : silent_(options.silent), terminal_(options.rows, options.columns) {
    terminal_.answerBackground(options.background);
    terminal_.answerForeground(options.foreground);
    terminal_.answerCursorColour(options.cursorColour);
    terminal_.ignoreLineSize(options.ignoreLineSize);
    terminal_.ignoreColourResets(options.ignoreColourResets);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // Before the program can touch them: what every way out must give back.
    ::tcgetattr(slave_, &modesAtStart_);
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

    std::vector<std::string> args = {options.program};
    for (const std::string& a : options.arguments) args.push_back(a);
    std::vector<std::string> env = childEnvironment(options.environment);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    // As a shell runs a job: a session leader that owns the terminal, and
    // the program in a process group of its own in the foreground. (A
    // session leader's own group is orphaned, and there a stop signal is
    // discarded.) The leader ends as the program ends.
    int pidPipe[2];
    int goPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0 || ::pipe2(goPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::signal(SIGHUP, SIG_IGN);
        ::signal(SIGTTOU, SIG_IGN);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            char go = 0;
            while (::read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
            }
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(errorPipe[1], 2);
            ::close_range(3, ~0U, 0);
            childBasics(options.ignoreHangup);
            if (options.nonBlocking) ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
            ::signal(SIGTTOU, SIG_DFL);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::setpgid(job, job);
        ::tcsetpgrp(slave_, job);
        // The parent reads both; a failed write shows there as a broken start.
        if (::write(pidPipe[1], &job, sizeof job) < 0) ::_exit(126);
        if (::write(goPipe[1], "g", 1) < 0) ::_exit(126);
        ::close_range(0, ~0U, 0);
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
        const int sig = WTERMSIG(status);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        ::signal(sig, SIG_DFL);
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    ::close(pidPipe[1]);
    ::close(goPipe[0]);
    ::close(goPipe[1]);
    if (::read(pidPipe[0], &program_, sizeof program_) != sizeof program_)
        throw std::runtime_error("the job did not start");
    ::close(pidPipe[0]);
    ::close(errorPipe[1]);
    errorPipe_ = errorPipe[0];
    ::fcntl(errorPipe_, F_SETFL, O_NONBLOCK);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

PtySession::~PtySession() {
    if (!ended_ && pid_ > 0) {
        ::kill(program_, SIGKILL);
        ::kill(program_, SIGCONT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    if (errorPipe_ >= 0) ::close(errorPipe_);
}

void PtySession::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            drain();
            continue;
        }
        if (n <= 0) throw std::runtime_error("write to the pty");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::signal(int signal) {
    ::kill(program_, signal);
}

bool PtySession::programStopped() const {
    FILE* stat = std::fopen(("/proc/" + std::to_string(program_) + "/stat").c_str(), "r");
    if (stat == nullptr) return false;
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    const std::string_view line(buffer, n);
    const std::size_t close = line.rfind(')');
    return close != std::string_view::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

bool PtySession::ended() const {
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    return info.si_pid == pid_;
}

void PtySession::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    terminal_.resize(rows, columns);
    ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtySession::hangUp() {
    ::close(master_);
    master_ = -1;
    ::close(slave_);
    slave_ = -1;
}

void PtySession::drain() {
    if (master_ >= 0) {
        std::string chunk;
        readAvailable(master_, chunk);
        if (!chunk.empty()) {
            output_ += chunk;
            terminal_.feed(chunk);
        }
        // The terminal's answers, typed back as a terminal sends them.
        const std::string answers = terminal_.takeAnswers();
        if (!silent_ && !answers.empty())
            if (::write(master_, answers.data(), answers.size()) < 0) {
                // The program may have gone; its end is read below.
            }
    }
    readAvailable(errorPipe_, errors_);
}

bool PtySession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        drain();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        pollfd fds[2] = {{master_, POLLIN, 0}, {errorPipe_, POLLIN, 0}};
        ::poll(fds, 2, 10);
    }
}

bool PtySession::waitForText(std::string_view utf8, std::chrono::milliseconds limit) {
    return pumpUntil([&] { return screenContains(utf8); }, limit);
}

std::optional<Ending> PtySession::waitForEnd(std::chrono::milliseconds limit) {
    std::optional<Ending> ending;
    pumpUntil(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) ending = endingOf(status);
            return ending.has_value();
        },
        limit);
    if (ending) ended_ = true;
    drain();
    return ending;
}

std::optional<Ending> PtySession::waitForEndUnread(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            return endingOf(status);
        }
        if (Clock::now() >= deadline) return std::nullopt;
        ::usleep(5000);
    }
}

int PtySession::unreadOutput() const {
    int n = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &n) != 0) return -1;
    return n;
}

bool PtySession::waitForInputTaken(std::chrono::milliseconds limit) {
    // Typed bytes reach the terminal's input queue through the kernel's
    // buffer a moment after the write, so an empty queue right after typing
    // may mean "not there yet": it must stay empty for a while.
    constexpr auto kSettled = std::chrono::milliseconds(200);
    std::optional<std::chrono::steady_clock::time_point> emptySince;
    return pumpUntil(
        [&] {
            int n = 0;
            const bool empty = ::ioctl(slave_, FIONREAD, &n) == 0 && n == 0;
            const auto now = std::chrono::steady_clock::now();
            if (!empty)
                emptySince.reset();
            else if (!emptySince)
                emptySince = now;
            return emptySince && now - *emptySince >= kSettled;
        },
        limit);
}

bool PtySession::waitForStop(std::chrono::milliseconds limit) {
    const bool stopped = pumpUntil([&] { return programStopped(); }, limit);
    drain();  // what it wrote before stopping
    return stopped;
}

bool PtySession::screenContains(std::string_view utf8) const {
    for (int row = 1; row <= terminal_.rows(); ++row)
        if (terminal_.rowText(row, terminal_.columns()).find(utf8) != std::string::npos)
            return true;
    return false;
}

std::string PtySession::screenText() const {
    std::string out;
    for (int row = 1; row <= terminal_.rows(); ++row) {
        std::string line = terminal_.rowText(row, terminal_.columns());
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string PtySession::errorOutput() {
    drain();
    return errors_;
}

termios PtySession::modes() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

Captured runCaptured(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::pair<std::string, std::string>>& environment) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> args = {program};
    for (const std::string& a : arguments) args.push_back(a);
    std::vector<std::string> env = childEnvironment(environment);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();  // no controlling terminal either
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close_range(3, ~0U, 0);
        childBasics(false);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    Captured captured;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, 1000);
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
            if (n > 0) {
                (fd.fd == out[0] ? captured.out : captured.err)
                    .append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fd.fd);
                fd.fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    captured.ending = endingOf(status);
    return captured;
}

long statusField(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

}  // namespace orbeline::testing
