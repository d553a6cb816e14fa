#include "tests/window/window_session.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orbeline::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

bool controlCode(std::uint8_t code) {
    return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::runtime_error(std::string("trace: not a hex digit: ") + c);
}

// One record of the trace (without its "end" line).
TraceFrame parseFrame(const std::string& record) {
    std::istringstream in(record);
    TraceFrame frame;
    std::string word, font;
    int width = 0, visible = 0, on = 0;
    in >> word >> frame.number >> word >> width >> word >> frame.image.cursorRow >>
        frame.image.cursorColumn >> visible >> on >> word >> font >> word >> frame.x >> frame.y >>
        frame.width >> frame.height;
    if (!in) throw std::runtime_error("trace: bad header in\n" + record);
    // The part of the image the window uploaded for this frame.
    if (std::string box; in >> box && box == "box")
        in >> frame.boxX >> frame.boxY >> frame.boxWidth >> frame.boxHeight;
    frame.image.width = width;
    frame.image.cursorVisible = visible != 0;
    frame.cursorOn = on != 0;
    frame.font = pixels::FontSize::Small;
    for (pixels::FontSize size : pixels::kFontSizes)
        if (font == pixels::face(size).name) frame.font = size;
    std::string line;
    std::getline(in, line);
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        std::getline(in, line);
        if (line.size() != static_cast<std::size_t>(width) * 4)
            throw std::runtime_error("trace: row " + std::to_string(row) + " has " +
                                     std::to_string(line.size()) + " digits");
        for (int column = 1; column <= width; ++column) {
            const char* at = line.data() + (column - 1) * 4;
            Cell& cell = frame.image.at(row, column);
            cell.code = static_cast<std::uint8_t>(hexDigit(at[0]) * 16 + hexDigit(at[1]));
            cell.attribute = static_cast<std::uint8_t>(hexDigit(at[2]) * 16 + hexDigit(at[3]));
        }
    }
    // Then the rows whose letters are drawn apart, each cell's flag.
    for (std::string word; in >> word && word == "spaced";) {
        int row = 0;
        std::string flags;
        in >> row >> flags;
        if (!in || row < 1 || row > TextScreen::kRows ||
            flags.size() != static_cast<std::size_t>(width))
            throw std::runtime_error("trace: bad spaced line in\n" + record);
        for (int column = 1; column <= width; ++column)
            frame.image.at(row, column).spaced = flags[static_cast<std::size_t>(column - 1)] == '1';
    }
    return frame;
}

void writePpm(const std::string& path, int width, int height,
              const std::function<std::uint32_t(int, int)>& rgbAt) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = rgbAt(x, y);
            const char bytes[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                                   static_cast<char>(rgb)};
            out.write(bytes, 3);
        }
}

// A window that went away during a request is a failed check, not the end
// of the test program.
int xErrors = 0;
int countError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// The program's window, viewable, anywhere under `under` (a window manager
// puts it in a frame of its own): titled ORBELINE and, where it says so, of
// the process `pid`.
Window findProgramWindow(Display* d, Window under, pid_t pid) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes{};
        if (XFetchName(d, children[i], &title) != 0 && title != nullptr &&
            std::string_view(title) == "ORBELINE" &&
            XGetWindowAttributes(d, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            bool ours = true;
            if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &items, &after, &data) == Success &&
                items == 1 && format == 32)
                ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data != nullptr) XFree(data);
            if (ours) found = children[i];
        }
        if (title != nullptr) XFree(title);
        if (found == 0) found = findProgramWindow(d, children[i], pid);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The window manager's frame around `window`: its ancestor just under the
// root (the window itself without a window manager).
Window frameOf(Display* d, Window window) {
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, window, &root, &parent, &children, &count) == 0) return window;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// The square at the output's corner where weston draws its pointer.
constexpr int kWestonPointer = 28;

std::uint32_t rgbOf(pixels::Pixel p) {
    return (p & 0xFFu) << 16 | (p >> 8 & 0xFFu) << 8 | (p >> 16 & 0xFFu);
}

}  // namespace

XServer::XServer(int width, int height, const std::string& layout, bool windowManager) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw failure("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw failure("fork");
    if (pid_ == 0) {
        ::fcntl(fds[1], F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                 "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (is xvfb installed?)");
    name_ = ":" + number;
    if (!layout.empty()) {
        const pid_t setter = ::fork();
        if (setter == 0) {
            ::execlp("setxkbmap", "setxkbmap", "-display", name_.c_str(), layout.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(setter, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("setxkbmap " + layout +
                                     " failed (is x11-xkb-utils installed?)");
    }
    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + name_);
    XSetErrorHandler(countError);
    if (windowManager) startWindowManager();
}

void XServer::startWindowManager() {
    windowManager_ = ::fork();
    if (windowManager_ < 0) throw failure("fork");
    if (windowManager_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("DISPLAY", name_.c_str(), 1);
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Running once it names itself on the root window, as EWMH asks.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &items, &after, &data);
        if (data != nullptr) XFree(data);
        if (status == Success && items == 1) return;
        int wmStatus = 0;
        if (::waitpid(windowManager_, &wmStatus, WNOHANG) == windowManager_) {
            windowManager_ = -1;
            throw std::runtime_error("openbox did not start (is openbox installed?)");
        }
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("openbox did not take the screen in 20 s");
}

void XServer::stop() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (windowManager_ > 0) ::waitpid(windowManager_, nullptr, 0);  // it ends with its server
    windowManager_ = -1;
}

XServer::~XServer() {
    if (windowManager_ > 0) {
        ::kill(windowManager_, SIGTERM);
        ::waitpid(windowManager_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string Weston::program() {
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
        const std::string path = std::string(folder) + "weston";
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

Weston::Weston(const std::string& display, int width, int height) {
    // Pixman: the X server has no GPU. No idle blanking.
    start({"--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
           "--width=" + std::to_string(width), "--height=" + std::to_string(height)},
          display);
}

Weston::Weston() {
    start({"--backend=headless-backend.so"}, {});
}

void Weston::start(const std::vector<std::string>& arguments, const std::string& display) {
    char dir[] = "/tmp/orbeline-weston-XXXXXX";
    if (::mkdtemp(dir) == nullptr) throw failure("mkdtemp");
    dir_ = dir;
    socket_ = "orbeline-wayland";
    const std::string path = program();
    if (path.empty()) throw std::runtime_error("weston is not installed");
    std::vector<std::string> all = arguments;
    all.push_back("--idle-time=0");
    all.push_back("--socket=" + socket_);
    pid_ = ::fork();
    if (pid_ < 0) throw failure("fork");
    if (pid_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int log = ::open((dir_ + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        if (display.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv{const_cast<char*>("weston")};
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    const auto end = Clock::now() + 30s;
    while (::access((dir_ + "/" + socket_).c_str(), F_OK) != 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("weston ended at its start; see " + dir_ + "/log");
        }
        if (Clock::now() >= end) throw std::runtime_error("weston made no socket in 30 s");
        std::this_thread::sleep_for(10ms);
    }
}

unsigned long Weston::outputWindow(Display* d, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(d, children[i], &attributes) == 0 ||
                    attributes.map_state != IsViewable)
                    continue;
                // Its class ("Weston Compositor"): its name is only in UTF-8.
                XClassHint hint{};
                if (XGetClassHint(d, children[i], &hint) != 0) {
                    if (hint.res_class != nullptr &&
                        std::string_view(hint.res_class).starts_with("Weston"))
                        found = children[i];
                    if (hint.res_name != nullptr) XFree(hint.res_name);
                    if (hint.res_class != nullptr) XFree(hint.res_class);
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (found != 0) return found;
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

void Weston::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

Weston::~Weston() {
    stop();
    for (const char* name : {"/log", "/orbeline-wayland.lock"}) ::unlink((dir_ + name).c_str());
    ::rmdir(dir_.c_str());
}

RebuiltScreen::RebuiltScreen(const TraceFrame& frame) {
    const terminal::ScreenImage& image = frame.image;
    if (image.width != 80) screen_.setWidth(image.width);
    for (int row = 1; row <= TextScreen::kRows; ++row)
        for (int column = 1; column <= image.width; ++column) {
            const Cell& cell = image.at(row, column);
            if (controlCode(cell.code))
                throw std::runtime_error("a control code on the screen at row " +
                                         std::to_string(row));
            const int blink = (cell.attribute & 0x80) != 0 ? 16 : 0;
            screen_.setColors((cell.attribute & 15) + blink, (cell.attribute >> 4) & 7);
            screen_.moveCursor(row, column);
            screen_.setLetterSpacing(cell.spaced);
            screen_.printText(std::string(1, static_cast<char>(cell.code)));
        }
    screen_.moveCursor(image.cursorRow, image.cursorColumn);
    screen_.setCursorVisible(image.cursorVisible ? 1 : 0);
}

WindowSession::WindowSession(const std::string& program, WindowOptions options)
    : ownServer_(std::make_unique<XServer>(options.serverWidth, options.serverHeight,
                                           options.keyboardLayout, options.windowManager)),
      server_(*ownServer_) {
    start(program, std::move(options));
}

WindowSession::WindowSession(const std::string& program, WindowOptions options,
                             WindowSession& first)
    : server_(first.server_) {
    start(program, std::move(options));
}

void WindowSession::start(const std::string& program, WindowOptions options) {
    char dir[] = "/tmp/orbeline-window-XXXXXX";
    if (::mkdtemp(dir) == nullptr) throw failure("mkdtemp");
    dir_ = dir;
    tracePath_ = dir_ + "/trace";
    if (options.wayland)
        weston_ =
            std::make_unique<Weston>(server_.name(), options.outputWidth, options.outputHeight);
    pid_ = ::fork();
    if (pid_ < 0) throw failure("fork");
    if (pid_ == 0) {
        if (weston_) {
            ::unsetenv("DISPLAY");
            ::setenv("WAYLAND_DISPLAY", weston_->socket().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", weston_->runtimeDir().c_str(), 1);
        } else {
            ::setenv("DISPLAY", server_.name().c_str(), 1);
        }
        ::setenv("ORBELINE_WINDOW_TRACE", tracePath_.c_str(), 1);
        // No sound card here: the bell goes nowhere, quietly.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL's software renderer: the X server has no GPU, and no GL driver
        // need be loaded.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        // A sanitized build would report at exit memory that the X
        // libraries SDL loads keep and that is no longer theirs to free once
        // SDL has unloaded them (nameless frames, which no suppression can
        // name). The core's own leaks are checked by its tests.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        for (const auto& [name, value] : options.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        const int null = ::open("/dev/null", O_RDONLY);
        const int out = ::open((dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : options.arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    try {
        findWindow(60s);
    } catch (...) {
        // No destructor runs for a half-made session: the program goes here.
        if (!ending_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        throw;
    }
}

WindowSession::~WindowSession() {
    if (!ending_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const char* name : {"/trace", "/out", "/err"}) ::unlink((dir_ + name).c_str());
    ::rmdir(dir_.c_str());  // left when it holds the images of a failed check
}

void WindowSession::findWindow(std::chrono::milliseconds limit) {
    Display* d = server_.display();
    const auto end = Clock::now() + limit;
    // SDL may make the window again for its renderer: the one to look at
    // is there once the first frame is drawn.
    while (frames_.empty() && Clock::now() < end && !waitForEnd(0ms)) {
        readTrace();
        std::this_thread::sleep_for(5ms);
    }
    if (weston_ && !frames_.empty()) {
        // The compositor's output, which the program's window fills; the
        // pointer off it, so that the compositor draws none over the window.
        window_ = weston_->outputWindow(
            d, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
        if (window_ != 0) {
            XSetInputFocus(d, window_, RevertToParent, CurrentTime);
            // In, so that the compositor's pointer leaves the middle, then
            // out: it draws no pointer while the X pointer is off its output.
            for (int step = 3; step >= 1; --step) {
                XWarpPointer(d, None, window_, 0, 0, 0, 0, step, step);
                XSync(d, False);
                std::this_thread::sleep_for(100ms);
            }
            XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0,
                         DisplayWidth(d, DefaultScreen(d)) - 1,
                         DisplayHeight(d, DefaultScreen(d)) - 1);
            XSync(d, False);
            return;
        }
    }
    while (!weston_ && Clock::now() < end) {
        window_ = findProgramWindow(d, DefaultRootWindow(d), pid_);
        if (window_ != 0) {
            XSetInputFocus(d, window_, RevertToParent, CurrentTime);
            XSync(d, False);
            return;
        }
        if (waitForEnd(0ms)) break;
        std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("no ORBELINE window appeared; error output: " + errorOutput());
}

void WindowSession::readTrace() {
    const int fd = ::open(tracePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[65536];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(traceRead_))) > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        traceRead_ += static_cast<std::size_t>(n);
    }
    ::close(fd);
    for (;;) {
        const std::size_t end = pending_.find("\nend\n");
        if (end == std::string::npos) break;
        frames_.push_back(parseFrame(pending_.substr(0, end + 1)));
        pending_.erase(0, end + 5);
        terminal_.feed(terminal::render(front_, frames_.back().image, terminal::kNeededSize, {}));
    }
}

bool WindowSession::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        readTrace();
        if (done()) return true;
        if (ending_ || Clock::now() >= end) return false;
        if (waitForEnd(0ms)) {
            readTrace();
            return done();
        }
        std::this_thread::sleep_for(2ms);
    }
}

void WindowSession::press(unsigned long keysym, bool alt, bool ctrl) {
    Display* d = server_.display();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
    const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != keysym;
    const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
    const KeyCode altCode = XKeysymToKeycode(d, XK_Alt_L);
    const KeyCode ctrlCode = XKeysymToKeycode(d, XK_Control_L);
    if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
    if (alt) XTestFakeKeyEvent(d, altCode, True, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(d, ctrlCode, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (ctrl) XTestFakeKeyEvent(d, ctrlCode, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(d, altCode, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
    XSync(d, False);
}

void WindowSession::pressAltGr(unsigned long keysym) {
    Display* d = server_.display();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    const KeyCode altGr = XKeysymToKeycode(d, XK_ISO_Level3_Shift);
    if (code == 0 || altGr == 0)
        throw std::runtime_error("no AltGr key for keysym " + std::to_string(keysym));
    XTestFakeKeyEvent(d, altGr, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XTestFakeKeyEvent(d, altGr, False, CurrentTime);
    XSync(d, False);
}

void WindowSession::type(std::string_view keys) {
    for (const char c : keys) {
        if (c == '\r')
            press(XK_Return);
        else if (c == ' ')
            press(XK_space);
        else
            press(static_cast<unsigned char>(c));  // Latin-1 keysyms are the characters
    }
}

void WindowSession::closeWindow() {
    Display* d = server_.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_, False, NoEventMask, &event);
    XSync(d, False);
}

void WindowSession::resizeWindow(int width, int height) {
    // At the corner, so that the whole window stays on the screen.
    XMoveResizeWindow(server_.display(), window_, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XSync(server_.display(), False);
}

std::pair<int, int> WindowSession::windowPosition() const {
    Display* d = server_.display();
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y};
}

std::optional<std::pair<int, int>> WindowSession::minimumSize() const {
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    std::optional<std::pair<int, int>> size;
    if (XGetWMNormalHints(server_.display(), window_, hints, &supplied) != 0 &&
        (hints->flags & PMinSize) != 0)
        size = std::make_pair(hints->min_width, hints->min_height);
    XFree(hints);
    return size;
}

void WindowSession::dragFrameCorner(int dx, int dy) {
    Display* d = server_.display();
    const Window frame = frameOf(d, window_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, frame, &attributes);
    int x = attributes.x + attributes.width - 2;
    int y = attributes.y + attributes.height - 2;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    // In steps, as a hand moves, with time for the window manager between.
    constexpr int kSteps = 20;
    for (int step = 1; step <= kSteps; ++step) {
        XTestFakeMotionEvent(d, -1, x + dx * step / kSteps, y + dy * step / kSteps, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(20ms);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void WindowSession::movePointer(int x, int y) {
    Display* d = server_.display();
    const auto [left, top] = windowPosition();
    XTestFakeMotionEvent(d, -1, left + x, top + y, CurrentTime);
    XSync(d, False);
}

bool WindowSession::pointerHidden() const {
    XFixesCursorImage* image = XFixesGetCursorImage(server_.display());
    if (image == nullptr) throw std::runtime_error("XFixesGetCursorImage failed");
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i)
        if ((image->pixels[i] >> 24 & 0xFFu) != 0) blank = false;
    XFree(image);
    return blank;
}

void WindowSession::destroyWindow() {
    XDestroyWindow(server_.display(), window_);
    XSync(server_.display(), False);
}

void WindowSession::killClient() {
    XKillClient(server_.display(), window_);
    XSync(server_.display(), False);
}

void WindowSession::stopCompositor() {
    if (weston_) weston_->stop();
}

void WindowSession::stopServer() {
    server_.stop();
}

std::pair<int, int> WindowSession::windowSize() const {
    XWindowAttributes attributes{};
    XGetWindowAttributes(server_.display(), window_, &attributes);
    return {attributes.width, attributes.height};
}

bool WindowSession::showsLastFrame(std::string& why, std::chrono::milliseconds limit) {
    Display* d = server_.display();
    const auto end = Clock::now() + limit;
    why = "no frame";
    for (;;) {
        readTrace();
        if (!frames_.empty()) {
            const TraceFrame frame = frames_.back();
            const auto [width, height] = windowSize();
            XImage* shot = XGetImage(d, window_, 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), AllPlanes, ZPixmap);
            readTrace();
            // A frame that came during the grab: grab again.
            if (shot != nullptr && frames_.back().number == frame.number) {
                const pixels::Fit fit = pixels::fitWindow(width, height);
                const RebuiltScreen rebuilt(frame);
                const pixels::Image expected =
                    pixels::render(rebuilt.screen(), frame.font, frame.cursorOn);
                const auto wanted = [&](int x, int y) -> std::uint32_t {
                    const int ix = x - fit.x;
                    const int iy = y - fit.y;
                    if (ix < 0 || iy < 0 || ix >= fit.width || iy >= fit.height) return 0;
                    return rgbOf(expected.at(ix / fit.magnify, iy / fit.magnify));
                };
                // On weston, its pointer, left at the output's corner: the
                // compositor's drawing, in the margin, not the window's.
                const auto pointer = [&](int x, int y) {
                    return weston_ && x < kWestonPointer && y < kWestonPointer;
                };
                long differing = 0;
                int firstX = -1, firstY = -1;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (!pointer(x, y) && (XGetPixel(shot, x, y) & 0xFFFFFFu) != wanted(x, y)) {
                            if (differing++ == 0) {
                                firstX = x;
                                firstY = y;
                            }
                        }
                const bool placed = fit.x == frame.x && fit.y == frame.y &&
                                    fit.width == frame.width && fit.height == frame.height &&
                                    fit.font == frame.font &&
                                    expected.width * fit.magnify == fit.width;
                if (!placed)
                    why = "frame " + std::to_string(frame.number) + " placed at " +
                          std::to_string(frame.x) + "," + std::to_string(frame.y) + " " +
                          std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                          ", fitWindow says " + std::to_string(fit.x) + "," +
                          std::to_string(fit.y) + " " + std::to_string(fit.width) + "x" +
                          std::to_string(fit.height);
                else if (differing > 0)
                    why = "frame " + std::to_string(frame.number) + ": " +
                          std::to_string(differing) + " pixels differ, the first at " +
                          std::to_string(firstX) + "," + std::to_string(firstY);
                if (placed && differing == 0) {
                    XDestroyImage(shot);
                    return true;
                }
                if (Clock::now() >= end) {
                    writePpm(dir_ + "/expected.ppm", width, height, wanted);
                    writePpm(dir_ + "/shown.ppm", width, height, [&](int x, int y) {
                        return static_cast<std::uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFFu);
                    });
                    why += " (images in " + dir_ + ")";
                    XDestroyImage(shot);
                    return false;
                }
            }
            if (shot != nullptr) XDestroyImage(shot);
        }
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::optional<Ending> WindowSession::waitForEnd(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!ending_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ending_ = Ending{WIFEXITED(status),
                             WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status)};
            break;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(5ms);
    }
    return ending_;
}

std::string WindowSession::errorOutput() const {
    std::ifstream in(dir_ + "/err");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace orbeline::testing
