// The window's dealings with the desktop around it, kept apart from the
// drawing and the keys: which video driver SDL uses and why it refuses, the
// minimum size and the placement the window manager is told, the display
// or the window lost from outside, and the mouse pointer in full screen.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orbeline::window::desktop {

// The drivers SDL may use, for SDL_HINT_VIDEODRIVER: the desktop's own
// display, never a window nobody sees (SDL's off-screen and dummy drivers)
// nor the console's frame buffer. X first where both are there: SDL's
// Wayland driver is the more fragile (no title bar without a decoration
// plugin, a start-up crash under a compositor without a keyboard).
// Empty when SDL_VIDEODRIVER decides; none when no driver can be used
// without harm (no display at all, or only a compositor without a seat).
std::optional<std::string> videoDrivers();

// Why SDL_Init(SDL_INIT_VIDEO) failed, in French, for the one-line notice.
std::string videoRefusal();

// Before SDL_Init: under Wayland SDL draws the window's title bar through
// a libdecor plugin; with none installed, libdecor would print English
// lines and draw nothing, so it is not asked (the window then opens
// without a title bar, which the journal records).
void prepareDecorations();

// Whether SDL's video driver, once started, is Wayland's.
bool onWayland();

// What the window manager must know before the window shows: the minimum
// size, so that the window cannot be dragged smaller than its smallest
// picture, and no position of the program's own, so that a second copy is
// placed where the desktop puts new windows instead of exactly on top of
// the first. Then the window is shown. Call once the renderer is made
// (SDL may make the window again for it, losing what it was told).
void settleAndShow(SDL_Window* window, int minimumWidth, int minimumHeight);

// Watches the display the window is on: when the X server goes away or
// the window is destroyed from outside, Xlib's own reports (English text,
// then an exit) give way to one event of the type `lostEvent()` returns,
// which the platform turns into an orderly end. Once per process.
void watchDisplay(SDL_Window* window);

// The event type of a lost display or window; 0 before watchDisplay.
std::uint32_t lostEvent();
// Whether `event` says the display or the window was lost, and why (French).
bool lost(const SDL_Event& event, std::string& why);
// Whether a quit that SDL reports is the Wayland compositor gone (SDL
// says so by a quit, as if the window were closed): then the display is
// lost, not closed by the user.
bool waylandLost(SDL_Window* window);
// Whether the display or the window was lost: nothing more is asked of
// them (every request would fail, and SDL's goodbye on a lost display
// hands the errors back to Xlib, which prints them).
bool lostFromOutside();

// The mouse pointer in full screen: hidden while keys are typed, shown
// again when the mouse moves or the window leaves full screen.
class Pointer {
public:
    void keyTyped(bool fullScreen);
    void mouseMoved();
    void fullScreenLeft();
    bool hidden() const { return hidden_; }

private:
    void show(bool on);
    bool hidden_ = false;
};

}  // namespace orbeline::window::desktop
