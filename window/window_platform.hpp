// The platform in a window of its own (SDL2): the text screen drawn as
// pixels at the largest whole-number scale that fits, keys from SDL events
// through the shared key table, polls and ticks paced by the monotonic clock
// as in the terminal, a short tone for the bell.
#pragma once

#include <SDL.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/platform.hpp"
#include "platform/pacing.hpp"
#include "platform/pixel_screen.hpp"
#include "window/sdl_keys.hpp"
#include "window/window_system.hpp"

namespace orbeline::window {

using pacing::Clock;

struct WindowOptions {
    bool fullScreen = false;
    // The window's size in pixels; 0 chooses the largest picture of the
    // screen (see pixels::fitWindow) that leaves room for the desktop's panels.
    int width = 0;
    int height = 0;
    // A file the platform writes a text copy of every frame to (the tests
    // read it); empty for none.
    std::string tracePath;
};

// The options from the environment: ORBELINE_WINDOW_TRACE names the trace.
WindowOptions windowOptionsFromEnvironment();

// Whether a display is there to open a window on.
bool displayAvailable();

// The window cannot be opened; what() says why (SDL's words).
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class WindowPlatform final : public Platform {
public:
    // Opens the window. Throws WindowUnavailable.
    explicit WindowPlatform(WindowOptions options = {});
    ~WindowPlatform() override;
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    void present(const TextScreen& screen) override;
    void takeKeys(std::deque<KeyText>& queue) override;
    void waitForKeys() override;
    void pollSlice() override;
    std::uint32_t tickCount() override;
    void waitTickChange(std::uint32_t seen) override;
    void beep() override;

    void toggleFullScreen();
    bool fullScreen() const;

    // For the benchmarks: draws the screen now, as present does when it
    // changed, and reports the time spent in pixels and in the texture.
    struct DrawCost {
        Clock::duration pixels{}, upload{}, show{};
    };
    DrawCost drawNow(const TextScreen& screen);
    // SDL's name of the renderer in use ("opengl", "software"...).
    std::string rendererName() const;

private:
    // The one place that sleeps: until `deadline`, or with `untilKey` until
    // a key arrives, handling events and blinking the cursor meanwhile.
    void wait(std::optional<Clock::time_point> deadline, bool untilKey);
    void drainEvents();
    void handle(const SDL_Event& event);
    // Draws when the screen, the cursor's phase or the window changed.
    void refresh(Clock::time_point now);
    bool cursorOn(Clock::time_point now) const;
    std::optional<Clock::time_point> nextBlink(Clock::time_point now) const;
    DrawCost draw(const TextScreen& screen, bool cursor);
    void writeTrace(const TextScreen& screen, bool cursor, const pixels::Fit& fit);
    void stopToneWhenDone(Clock::time_point now);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    pixels::PixelScreen pixels_;
    pixels::Fit fit_{};
    bool fitKnown_ = false;

    const TextScreen* screen_ = nullptr;
    std::uint64_t shownRevision_ = 0;
    bool shownCursor_ = false;
    bool dirty_ = true;  // the window must be drawn again (exposed, resized)
    Clock::time_point changedAt_{};
    // What the texture holds, to upload only the rows that changed.
    std::array<std::array<Cell, TextScreen::kMaxColumns>, TextScreen::kRows> uploaded_{};
    int uploadedWidth_ = 0;
    int uploadedCursorRow_ = 0;
    bool textureFresh_ = false;

    SdlKeys mapper_;
    std::vector<KeyText> keys_;
    Clock::time_point lastLook_{};
    pacing::PollSchedule schedule_;

    SDL_AudioDeviceID audio_ = 0;
    bool audioTried_ = false;
    Clock::time_point toneEnds_{};
    std::vector<std::int16_t> tone_;

    int xConnection_ = -1;
    // A window manager makes the window full screen; without one, the
    // window covers the screen itself.
    bool managed_ = true;
    bool bareFullScreen_ = false;
    SDL_Rect windowed_{};
    desktop::Pointer pointer_;
    int trace_ = -1;
    std::uint64_t frames_ = 0;
};

}  // namespace orbeline::window
