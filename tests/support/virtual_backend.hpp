// A backend for the paced platform on a virtual clock: keys scripted at
// times, stretches where the screen cannot be seen, stops of the process,
// the clock jumping as on a busy machine; it counts its wake-ups and the
// frames it was asked to show. Each front-end's outside behaviour (a
// terminal too small, a minimised window, a hidden tab, job control) is one
// of these scripts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paced_platform.hpp"

namespace orbeline::testing {

class VirtualBackend : public paced::Backend {
public:
    using TimePoint = paced::TimePoint;
    using Duration = paced::Clock::duration;

    explicit VirtualBackend(TimePoint start = TimePoint(std::chrono::seconds(1000)))
        : now_(start), start_(start) {}

    // Script, in time from the start.
    void keyAt(Duration at, KeyText key) { keys_.emplace(start_ + at, std::move(key)); }
    // The screen cannot be seen from `from` for `length`.
    void unseen(Duration from, Duration length) {
        unseen_.push_back({start_ + from, start_ + from + length});
    }
    // The process is stopped at `at` for `length` (the clock jumps; a
    // continue is reported on the next look).
    void stoppedAt(Duration at, Duration length) { stops_.emplace(start_ + at, length); }
    // The machine is busy at `at` for `length`: the clock jumps, nothing else.
    void busyAt(Duration at, Duration length) { busy_.emplace(start_ + at, length); }
    // Every take brings this many more keys (a flood), from `from` on.
    void floodFrom(Duration from, int perTake) {
        floodFrom_ = start_ + from;
        flood_ = perTake;
    }
    void setPerTake(int most) { perTake_ = most; }

    Duration elapsed() const { return now_ - start_; }
    int wakeUps() const { return wakeUps_; }
    int frames() const { return frames_; }
    int wholeFrames() const { return wholeFrames_; }
    const std::vector<bool>& cursorStates() const { return cursorStates_; }
    int rings() const { return rings_; }

    // paced::Backend
    TimePoint now() override { return now_; }
    void waitUntil(std::optional<TimePoint> until) override {
        ++wakeUps_;
        std::optional<TimePoint> next = until;
        const auto sooner = [&](TimePoint t) {
            if (!next || t < *next) next = t;
        };
        if (!keys_.empty()) sooner(keys_.begin()->first);
        if (!stops_.empty()) sooner(stops_.begin()->first);
        if (!busy_.empty()) sooner(busy_.begin()->first);
        for (const auto& u : unseen_) {
            if (u.from > now_) sooner(u.from);
            if (u.to > now_) sooner(u.to);
        }
        if (!next) throw std::runtime_error("a wait with nothing to end it");
        if (*next > now_) now_ = *next;
        jump();
    }
    void take(paced::Arrivals& arrivals) override {
        jump();
        if (continued_) arrivals.continuedAt = continued_;
        continued_.reset();
        int taken = 0;
        while (!keys_.empty() && keys_.begin()->first <= now_ && taken < perTake_) {
            arrivals.keys.push_back(keys_.begin()->second);
            keys_.erase(keys_.begin());
            ++taken;
        }
        if (flood_ > 0 && now_ >= floodFrom_)
            for (int i = 0; i < flood_; ++i) arrivals.keys.push_back("x");
        const bool seen = canBeSeen();
        if (seen != lastSeen_) arrivals.redraw = true;
        lastSeen_ = seen;
    }
    void show(const TextScreen&, bool cursorOn, bool whole) override {
        ++frames_;
        if (whole) ++wholeFrames_;
        cursorStates_.push_back(cursorOn);
    }
    bool canBeSeen() override {
        for (const auto& u : unseen_)
            if (now_ >= u.from && now_ < u.to) return false;
        return true;
    }
    void ring() override { ++rings_; }

private:
    void jump() {
        while (!stops_.empty() && stops_.begin()->first <= now_) {
            now_ += stops_.begin()->second;
            continued_ = now_;
            stops_.erase(stops_.begin());
        }
        while (!busy_.empty() && busy_.begin()->first <= now_) {
            now_ += busy_.begin()->second;
            busy_.erase(busy_.begin());
        }
    }
    struct Stretch {
        TimePoint from, to;
    };
    TimePoint now_;
    TimePoint start_;
    std::multimap<TimePoint, KeyText> keys_;
    std::vector<Stretch> unseen_;
    std::multimap<TimePoint, Duration> stops_;
    std::multimap<TimePoint, Duration> busy_;
    std::optional<TimePoint> continued_;
    TimePoint floodFrom_{};
    int flood_ = 0;
    int perTake_ = 1 << 30;
    bool lastSeen_ = true;
    int wakeUps_ = 0;
    int frames_ = 0;
    int wholeFrames_ = 0;
    int rings_ = 0;
    std::vector<bool> cursorStates_;
};

}  // namespace orbeline::testing
