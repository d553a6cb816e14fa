// The platform of the tests: keys scripted to arrive at a poll count or a
// virtual time, a virtual clock that pauses advance at once, recorded beeps
// and frames. A program that waits for a key the script does not have fails
// the test (ScriptExhausted) instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.hpp"

namespace orbeline::testing {

struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptedPlatform : public Platform {
public:
    // Virtual time one poll lasts.
    static constexpr std::uint64_t kPollMicros = 500;

    // Each byte of the CP437 text is one key, available now.
    void type(std::string_view cp437Keys);
    // One key (for instance "\0K"s, the left arrow), available now.
    void press(KeyText key);
    // A key that arrives once the program has made `poll` polls in all.
    void typeAtPoll(std::uint64_t poll, KeyText key);
    // A key that arrives at a virtual time, in microseconds from the start.
    void typeAtTime(std::uint64_t micros, KeyText key);

    // Called when the program wants a key and the script has none left; it
    // may type more. When it types nothing the run fails with ScriptExhausted.
    using IdleHandler = std::function<void(ScriptedPlatform&, const TextScreen&)>;
    void onIdle(IdleHandler handler) { idle_ = std::move(handler); }
    // Called with each frame that shows a changed screen, as it is shown.
    using FrameHandler = std::function<void(const TextScreen&)>;
    void onFrame(FrameHandler handler) { frame_ = std::move(handler); }
    // Polls in a row with nothing arriving that count as waiting for a key.
    void setIdlePollLimit(std::uint64_t polls) { idlePollLimit_ = polls; }

    std::uint64_t polls() const { return polls_; }
    // How often the program asked for polls (one call may spend many).
    std::uint64_t pollCalls() const { return pollCalls_; }
    std::uint64_t nowMicros() const { return now_; }
    int beeps() const { return beeps_; }
    // Frames that showed a changed screen, and all present calls.
    int frames() const { return frames_; }
    int presents() const { return presents_; }
    std::uint64_t tickWaits() const { return tickWaits_; }
    std::size_t keysNotDelivered() const;
    // Keys arrived that takeKeys has not given yet.
    bool keysArrived() const { return !arrived_.empty(); }

    // Platform
    void present(const TextScreen& screen) override;
    void takeKeys(std::deque<KeyText>& queue) override;
    void waitForKeys() override;
    std::uint64_t pollSlices(std::uint64_t most) override;
    std::uint32_t tickCount() override;
    void waitTickChange(std::uint32_t seen) override;
    void beep() override { ++beeps_; }

private:
    void deliverDue();
    bool scheduledLeft() const { return !atPoll_.empty() || !atTime_.empty(); }
    void askIdle(const char* where);

    std::deque<KeyText> arrived_;
    std::multimap<std::uint64_t, KeyText> atPoll_;
    std::multimap<std::uint64_t, KeyText> atTime_;
    IdleHandler idle_;
    FrameHandler frame_;
    const TextScreen* lastScreen_ = nullptr;
    std::uint64_t lastRevision_ = 0;
    std::uint64_t idlePollLimit_ = 200000;
    std::uint64_t idlePolls_ = 0;
    std::uint64_t polls_ = 0;
    std::uint64_t pollCalls_ = 0;
    std::uint64_t now_ = 0;
    std::uint64_t tickWaits_ = 0;
    int beeps_ = 0;
    int frames_ = 0;
    int presents_ = 0;
};

}  // namespace orbeline::testing
