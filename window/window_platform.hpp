// The platform in a window of its own (SDL2): the text screen drawn as
// pixels at the largest whole-number scale that fits, keys from SDL events
// through the shared key table, polls and ticks paced by the shared paced
// platform, a short tone for the bell.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/platform.hpp"
#include "platform/paced_platform.hpp"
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

// The window's backend under the shared paced platform: SDL's events in
// (a bounded number per look), the pixel screen's changed rows out into the
// window's own surface (no 3D library: the picture is only scaled by a whole
// number), the French notice while the window is smaller than the picture.
class WindowPlatform final : public paced::Backend, public paced::PacedPlatform {
public:
    // Opens the window. Throws WindowUnavailable.
    explicit WindowPlatform(WindowOptions options = {});
    ~WindowPlatform() override;
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    void toggleFullScreen();
    bool fullScreen() const;

    // Events handled by one look at most, so that a flood of them never
    // holds a wait past its time.
    static constexpr int kEventsPerLook = 256;

    // For the benchmarks: draws the screen now, as a changed screen is
    // drawn, and reports the time spent in pixels, in the copy to the
    // window's surface and in showing it.
    struct DrawCost {
        Clock::duration pixels{}, upload{}, show{};
    };
    DrawCost drawNow(const TextScreen& screen);
    // How the window draws ("window surface, software").
    std::string rendererName() const;

    // paced::Backend
    Clock::time_point now() override;
    void waitUntil(std::optional<Clock::time_point> until) override;
    void take(paced::Arrivals& arrivals) override;
    void show(const TextScreen& screen, bool cursorOn, bool whole) override;
    bool canBeSeen() override;
    void ring() override;

private:
    void handle(const SDL_Event& event);
    DrawCost draw(const TextScreen& screen, bool cursor, bool whole);
    // Copies that part of the image to the surface at the fit's scale.
    void copyBox(SDL_Surface* surface, const pixels::PixelScreen::Box& box);
    // One frame as text, with the part of the image uploaded for it.
    void writeTrace(const TextScreen& screen, bool cursor, const pixels::Fit& fit,
                    const pixels::PixelScreen::Box& box);
    void stopToneWhenDone(Clock::time_point now);

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    pixels::PixelScreen pixels_;
    pixels::Fit fit_{};
    bool fitKnown_ = false;
    bool dirty_ = false;  // the window must be drawn again (exposed, resized)

    SdlKeys mapper_;
    std::vector<KeyText> keys_;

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
    // The notice shown while the window is smaller than the picture.
    std::unique_ptr<TextScreen> notice_;
    bool showingNotice_ = false;
};

}  // namespace orbeline::window
