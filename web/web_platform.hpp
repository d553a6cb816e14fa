// The platform of the web page: the pixel screen drawn into the page's
// canvas, keys from the page's keydown events, polls and tick waits that
// sleep on the browser's timers (Asyncify turns each sleep into a return to
// the browser's event loop), a Web Audio beep.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/platform.hpp"
#include "platform/paced_platform.hpp"
#include "platform/pacing.hpp"
#include "platform/pixel_screen.hpp"

namespace orbeline::web {

// The page's text copy of the screen: the 25 rows in UTF-8, joined by line
// breaks, each its full width.
std::string screenText(const TextScreen& screen);

// The page's backend under the shared paced platform: keys from the page's
// keydown events (a bounded number per look), sleeps on the browser's
// timers (Asyncify turns each into a return to the browser's event loop),
// the pixel screen's changed rows into the canvas, and whether the window
// is large enough for the screen.
class WebPlatform final : public paced::Backend, public paced::PacedPlatform {
public:
    WebPlatform();

    // Keys taken by one look at most.
    static constexpr int kKeysPerLook = 256;

    // After the run: the last screen stays, with a line below it, for as
    // long as the page is open (never returns).
    [[noreturn]] void showEnding(const std::string& utf8Line);

    // paced::Backend
    pacing::Clock::time_point now() override;
    void waitUntil(std::optional<pacing::Clock::time_point> until) override;
    void take(paced::Arrivals& arrivals) override;
    void show(const TextScreen& screen, bool cursorOn, bool whole) override;
    bool canBeSeen() override;
    void ring() override;

    // Platform: the keys the page shows follow what the next read awaits.
    void awaiting(Awaited what) override { awaited_ = what; }

private:
    // Written by the page: its layout's generation (it grows when the window
    // changes size), the keys waiting, whether the last frame was painted.
    enum Shared { kLayout, kKeys, kPainted, kSharedCount };
    std::array<std::int32_t, kSharedCount> shared_{};

    pixels::PixelScreen pixels_;
    int layout_ = -1;                 // the page's layout generation the fit was made for
    std::uint64_t textRevision_ = 0;  // the screen the text copy shows
    // Whether the window is large enough, asked of the page once per layout
    // generation (only a new layout can change it), and the notice as shown.
    int seenLayout_ = -1;
    bool seen_ = true;
    int noticeShown_ = -1;
    bool ended_ = false;
    // What the reads await, and what the page was last told.
    Awaited awaited_ = Awaited::Key;
    int awaitedShown_ = -1;
};

}  // namespace orbeline::web
