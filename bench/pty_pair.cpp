/*
 * Gives the measurements a pseudo-terminal of a chosen size, child processes that load the
 * processor, and a summary of samples. A background thread empties the master side until the
 * destructor sets stop_ and joins it; only then are both descriptors closed.
 */
#include "bench/pty_pair.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orbeline::bench {

PtyPair::PtyPair(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty");
}

PtyPair::~PtyPair() {
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    ::close(master_);
    ::close(slave_);
}

void PtyPair::drainInBackground() {
    drain_ = std::thread([this] {
        char buffer[16384];
        while (!stop_) {
            // The 100 ms timeout lets the loop notice stop_ even when no output comes, so the
            // destructor's join can return.
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) return;
        }
    });
}

BusyCores::BusyCores() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (pid > 0) children_.push_back(pid);
    }
}

BusyCores::~BusyCores() {
    // Signals every child before waiting for the first, then reaps each so that none stays a
    // zombie.
    for (pid_t pid : children_) ::kill(pid, SIGKILL);
    for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
}

Summary summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle value: index 10 of 20.
    s.median = values[values.size() / 2];
    s.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    for (double v : values)
        if (std::fabs(v) > std::fabs(s.worst)) s.worst = v;
    return s;
}

}  // namespace orbeline::bench
