// The real program in its own window on a private X server (Xvfb): keys
// typed through XTest, the window read back with XGetImage, and the text
// copy of every frame the window platform writes (ORBELINE_WINDOW_TRACE),
// replayed into an emulated terminal so that the terminal tests' pupil
// reads the screens.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.hpp"
#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"
#include "terminal/renderer.hpp"
#include "tests/support/quiet_platform.hpp"
#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/vterm_screen.hpp"

typedef struct _XDisplay Display;

namespace orbeline::testing {

// A private X server on a free display number, for the life of the object.
class XServer {
public:
    // `layout`: an XKB keyboard layout ("fr"), or empty for the server's.
    // `windowManager`: openbox runs on it, as on a desktop.
    XServer(int width, int height, const std::string& layout = {}, bool windowManager = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& name() const { return name_; }  // ":5"
    Display* display() const { return display_; }
    // Ends the server now, as a crash or a logout would (our own
    // connection closed first).
    void stop();

private:
    void startWindowManager();
    pid_t pid_ = -1;
    pid_t windowManager_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// One frame the program showed, as its trace gives it.
struct TraceFrame {
    int number = 0;
    terminal::ScreenImage image;
    bool cursorOn = false;
    pixels::FontSize font = pixels::FontSize::Small;
    int x = 0, y = 0, width = 0, height = 0;  // the image's place in the window
    // The part of the image uploaded (height -1: not told).
    int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = -1;
};

// A text screen that shows exactly a frame's cells and cursor, printed
// through the screen's own calls.
class RebuiltScreen {
public:
    explicit RebuiltScreen(const TraceFrame& frame);
    const TextScreen& screen() const { return screen_; }

private:
    QuietPlatform platform_;
    TextScreen screen_{platform_};
};

// A Wayland compositor with a seat: weston on the X server, its one output
// a window there, whose keyboard and mouse are the X server's. Its kiosk
// shell gives the program's window the whole output.
class Weston {
public:
    Weston(const std::string& display, int width, int height);
    // Weston without a seat: its headless backend, no keyboard, no mouse.
    Weston();
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;
    const std::string& socket() const { return socket_; }
    const std::string& runtimeDir() const { return dir_; }
    // Its output's window on the X server; 0 until it shows.
    unsigned long outputWindow(Display* display, std::chrono::milliseconds limit);
    // The compositor ends, as when the session is left.
    void stop();
    // Where weston is installed; empty when it is not.
    static std::string program();

private:
    void start(const std::vector<std::string>& arguments, const std::string& display);
    std::string dir_, socket_;
    pid_t pid_ = -1;
};

struct WindowOptions {
    std::vector<std::string> arguments;
    int serverWidth = 1600;
    int serverHeight = 1000;
    std::string keyboardLayout;  // empty: the server's (US)
    // Extra variables for the program (LANG...).
    std::vector<std::pair<std::string, std::string>> environment;
    bool windowManager = false;  // openbox on the server
    // The program on weston (see Weston) instead of X: DISPLAY unset, its
    // window the compositor's output, of this size.
    bool wayland = false;
    int outputWidth = 1200;
    int outputHeight = 760;
};

class WindowSession {
public:
    explicit WindowSession(const std::string& program, WindowOptions options = {});
    // Another copy of the program on the server of `first` (whose options
    // for the server are kept; `options` gives the program's).
    WindowSession(const std::string& program, WindowOptions options, WindowSession& first);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Reads new frames until `done` holds or the limit passes.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // The last frame, replayed in an 80x25 terminal.
    const EmulatedTerminal& screen() const { return terminal_; }
    const std::vector<TraceFrame>& frames() const { return frames_; }

    // ASCII keys typed on the X keyboard ('\r' is Return).
    void type(std::string_view keys);
    // A key by its X keysym, with Alt or Ctrl held.
    void press(unsigned long keysym, bool alt = false, bool ctrl = false);
    // A key's third level by its keysym, with AltGr (ISO_Level3_Shift) held.
    void pressAltGr(unsigned long keysym);
    // The window manager's close button.
    void closeWindow();
    void resizeWindow(int width, int height);
    // The window's size on the screen.
    std::pair<int, int> windowSize() const;
    // The window's top-left corner on the screen.
    std::pair<int, int> windowPosition() const;
    // The minimum size the window manager is told (WM_NORMAL_HINTS); none
    // when it is not told one.
    std::optional<std::pair<int, int>> minimumSize() const;
    // A drag with the mouse's first button of the window frame's
    // bottom-right corner by (dx, dy), as a teacher shrinks a window.
    void dragFrameCorner(int dx, int dy);
    // The mouse to a point of the window (its own coordinates).
    void movePointer(int x, int y);
    // Whether the pointer is drawn as nothing (XFixes' cursor image).
    bool pointerHidden() const;
    // From outside: the window destroyed (XDestroyWindow), the program's
    // connection cut (XKillClient, what xkill does), the X server ended.
    void destroyWindow();
    void killClient();
    void stopServer();
    // The Wayland compositor ends (with `wayland`).
    void stopCompositor();

    // Whether the window shows, pixel for pixel, what the pixel screen draws
    // for the last frame: waits for that up to `limit`; `why` says what
    // differed. The last images compared are left in `keepDir` as PPM.
    bool showsLastFrame(std::string& why,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::optional<Ending> waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(30));
    std::string errorOutput() const;
    const std::string& keepDir() const { return dir_; }

private:
    void start(const std::string& program, WindowOptions options);
    void readTrace();
    void findWindow(std::chrono::milliseconds limit);

    std::unique_ptr<XServer> ownServer_;
    XServer& server_;
    std::unique_ptr<Weston> weston_;
    std::string dir_;
    std::string tracePath_;
    pid_t pid_ = -1;
    std::optional<Ending> ending_;
    unsigned long window_ = 0;
    std::size_t traceRead_ = 0;
    std::string pending_;
    std::vector<TraceFrame> frames_;
    terminal::Front front_{};
    EmulatedTerminal terminal_{25, 80};
};

}  // namespace orbeline::testing
