#include "tests/support/scripted_platform.hpp"

#include "console/text_screen.hpp"
#include "tests/support/screen_text.hpp"

namespace orbeline::testing {

namespace {
// 65536 / 1193180 s per tick.
std::uint64_t ticksAt(std::uint64_t micros) {
    // Exact for virtual runs of up to about five months.
    return micros * 1193180u / (65536u * 1000000ull);
}
}  // namespace

void ScriptedPlatform::type(std::string_view cp437Keys) {
    for (char c : cp437Keys) arrived_.push_back(KeyText(1, c));
}

void ScriptedPlatform::press(KeyText key) {
    arrived_.push_back(std::move(key));
}

void ScriptedPlatform::typeAtPoll(std::uint64_t poll, KeyText key) {
    atPoll_.emplace(poll, std::move(key));
}

void ScriptedPlatform::typeAtTime(std::uint64_t micros, KeyText key) {
    atTime_.emplace(micros, std::move(key));
}

std::size_t ScriptedPlatform::keysNotDelivered() const {
    return arrived_.size() + atPoll_.size() + atTime_.size();
}

void ScriptedPlatform::present(const TextScreen& screen) {
    ++presents_;
    lastScreen_ = &screen;
    if (screen.revision() != lastRevision_) {
        lastRevision_ = screen.revision();
        ++frames_;
        if (frame_) frame_(screen);
    }
}

void ScriptedPlatform::deliverDue() {
    while (!atPoll_.empty() && atPoll_.begin()->first <= polls_) {
        arrived_.push_back(atPoll_.begin()->second);
        atPoll_.erase(atPoll_.begin());
        idlePolls_ = 0;
    }
    while (!atTime_.empty() && atTime_.begin()->first <= now_) {
        arrived_.push_back(atTime_.begin()->second);
        atTime_.erase(atTime_.begin());
        idlePolls_ = 0;
    }
}

void ScriptedPlatform::takeKeys(std::deque<KeyText>& queue) {
    deliverDue();
    if (!arrived_.empty()) idlePolls_ = 0;
    while (!arrived_.empty()) {
        queue.push_back(std::move(arrived_.front()));
        arrived_.pop_front();
    }
}

void ScriptedPlatform::askIdle(const char* where) {
    if (idle_ && lastScreen_ != nullptr) idle_(*this, *lastScreen_);
    if (arrived_.empty() && !scheduledLeft()) {
        std::string screen = lastScreen_ ? dumpScreen(*lastScreen_) : std::string("(none)");
        throw ScriptExhausted(std::string("the program ") + where +
                              " for a key the script does not have; screen:\n" + screen);
    }
}

void ScriptedPlatform::waitForKeys() {
    deliverDue();
    if (!arrived_.empty()) return;
    if (!scheduledLeft()) askIdle("waits");
    deliverDue();
    if (!arrived_.empty()) return;
    // Nobody polls while the program waits: jump to the next scripted key.
    if (!atTime_.empty()) {
        if (atTime_.begin()->first > now_) now_ = atTime_.begin()->first;
    } else if (!atPoll_.empty()) {
        arrived_.push_back(atPoll_.begin()->second);
        atPoll_.erase(atPoll_.begin());
    }
    deliverDue();
}

std::uint64_t ScriptedPlatform::pollSlices(std::uint64_t most) {
    ++pollCalls_;
    // Poll by poll on the virtual clock, so that a key scripted at a poll
    // count or a time is found by the very poll it would be one at a time.
    for (std::uint64_t poll = 1;; ++poll) {
        ++polls_;
        now_ += kPollMicros;
        ++idlePolls_;
        deliverDue();
        if (arrived_.empty() && idlePolls_ > idlePollLimit_) {
            idlePolls_ = 0;
            if (!scheduledLeft()) askIdle("polls");
        }
        if (!arrived_.empty() || poll >= most) return poll;
    }
}

std::uint32_t ScriptedPlatform::tickCount() {
    deliverDue();
    return static_cast<std::uint32_t>(ticksAt(now_));
}

void ScriptedPlatform::waitTickChange(std::uint32_t seen) {
    ++tickWaits_;
    // Straight to the first microsecond of the next tick.
    const std::uint64_t next = static_cast<std::uint64_t>(seen) + 1;
    const std::uint64_t start = (next * 65536u * 1000000ull + 1193180u - 1) / 1193180u;
    if (start > now_) now_ = start;
    while (static_cast<std::uint32_t>(ticksAt(now_)) == seen) ++now_;
    deliverDue();
}

}  // namespace orbeline::testing
