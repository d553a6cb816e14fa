// A pseudo-terminal for the measurements: the platform runs on its slave
// side as on a real terminal; the master side is read (and discarded, or
// searched) as a terminal emulator would.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orbeline::bench {

class PtyPair {
public:
    PtyPair(int rows, int columns);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    // Reads and drops everything the slave side writes, on a thread.
    void drainInBackground();

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

// Processes that keep every core busy until destroyed.
class BusyCores {
public:
    BusyCores();
    ~BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    int count() const { return static_cast<int>(children_.size()); }

private:
    std::vector<pid_t> children_;
};

struct Summary {
    double median = 0;
    double worst = 0;  // largest absolute value
    double p99 = 0;
};
Summary summarise(std::vector<double> values);

}  // namespace orbeline::bench
