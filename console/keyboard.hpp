// The type-ahead queue over the platform's keys, and the three ways of
// reading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "console/platform.hpp"

namespace orbeline {

class TextScreen;

class Keyboard {
public:
    // Keys struck while the queue is this full are dropped, as a PC beeps
    // and forgets them.
    static constexpr std::size_t kQueueCapacity = 4096;

    Keyboard(Platform& platform, TextScreen& screen);

    // One poll: never waits beyond the platform's slice; empty when no key.
    KeyText pollKey();
    // Up to `most` polls in one go, exactly as that many pollKey calls that
    // stop at the first key: the key (empty when none came) and the polls
    // spent, the one that found the key included. The screen is the same
    // for all of them, so it is presented once.
    struct Polled {
        KeyText key;
        std::uint64_t polls = 0;
    };
    Polled pollKeys(std::uint64_t most);
    // One key as one character; a scan code is dropped with its key.
    KeyText waitKey();
    // A typed line with echo and simple editing; returns its first field.
    std::string readLine();

    // Keys still waiting in the queue (taking in what has arrived).
    std::size_t pending();
    // Drops every key typed so far.
    void discardTypedAhead();

    // While it lives, the reads await `what` (the platform is told at each
    // read); any key otherwise.
    class Awaiting {
    public:
        Awaiting(Keyboard& keyboard, Awaited what)
            : keyboard_(keyboard), before_(keyboard.awaited_) {
            keyboard.awaited_ = what;
        }
        ~Awaiting() { keyboard_.awaited_ = before_; }
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;

    private:
        Keyboard& keyboard_;
        Awaited before_;
    };

private:
    void collect();
    KeyText nextKeyWaiting();  // whole key, scan code kept

    Platform& platform_;
    TextScreen& screen_;
    std::deque<KeyText> queue_;
    Awaited awaited_ = Awaited::Key;
};

// The first field of a typed line: leading blanks skipped, a quoted text or
// everything up to the first comma.
std::string firstField(std::string_view line);

}  // namespace orbeline
