// The platform of the web page: the pixel screen drawn into the page's
// canvas, keys from the page's keydown events, polls and tick waits that
// sleep on the browser's timers (Asyncify turns each sleep into a return to
// the browser's event loop), a Web Audio beep.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "console/platform.hpp"
#include "platform/pacing.hpp"
#include "platform/pixel_screen.hpp"

namespace orbeline::web {

// The page's text copy of the screen: the 25 rows in UTF-8, joined by line
// breaks, each its full width.
std::string screenText(const TextScreen& screen);

// How far ahead of the clock a poll's deadline is when the page sleeps.
inline constexpr std::chrono::nanoseconds kSleepAhead{10'000'000};

class WebPlatform : public Platform {
public:
    WebPlatform();

    void present(const TextScreen& screen) override;
    void takeKeys(std::deque<KeyText>& queue) override;
    void waitForKeys() override;
    void pollSlice() override;
    std::uint32_t tickCount() override;
    void waitTickChange(std::uint32_t seen) override;
    void beep() override;

    // After the run: the last screen stays, with a line below it, for as
    // long as the page is open (never returns).
    [[noreturn]] void showEnding(const std::string& utf8Line);

private:
    void draw(const TextScreen& screen, bool force);
    bool cursorOn(const TextScreen& screen, pacing::Clock::time_point now) const;
    // How long until the cursor's blink phase next changes; negative when
    // it never does (no cursor shown).
    double millisToBlink(const TextScreen& screen, pacing::Clock::time_point now) const;

    // Written by the page: its layout's generation (it grows when the window
    // changes size), the keys waiting, whether the last frame was painted.
    enum Shared { kLayout, kKeys, kPainted, kSharedCount };
    std::array<std::int32_t, kSharedCount> shared_{};

    pixels::PixelScreen pixels_;
    int layout_ = -1;  // the page's layout generation the fit was made for
    const TextScreen* screen_ = nullptr;
    std::uint64_t shownRevision_ = 0;
    bool shownCursor_ = false;
    pacing::Clock::time_point changedAt_{};
    // A browser's timer costs more than a kernel's sleep: the page sleeps
    // once every 20 polls (10 ms ahead of the clock) rather than every 8.
    pacing::PollSchedule schedule_{pacing::kPollSlice, kSleepAhead};
    pacing::Clock::time_point lastDeadline_{};
    bool ended_ = false;
    bool catchingUp_ = false;  // behind the schedule after a late wake-up
};

}  // namespace orbeline::web
