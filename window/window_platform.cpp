#include "window/window_platform.hpp"

#include <SDL_syswm.h>
#ifdef ORBELINE_WINDOW_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <thread>
#include <unordered_set>
#include <utility>

#include "console/cp437.hpp"
#include "console/text_screen.hpp"
#include "platform/journal.hpp"
#include "window/sound.hpp"
#include "window/window_system.hpp"

namespace orbeline::window {

using namespace std::chrono_literals;

namespace {

// The bell: a short 800 Hz tone, faded in and out so that it does not click.
constexpr int kToneRate = 44100;
constexpr int kToneHertz = 800;
constexpr auto kToneLength = 150ms;
// An audio device left open keeps a thread awake: closed again when the
// bell has been quiet this long.
constexpr auto kAudioIdle = 3s;

// A failed SDL call, for the journal, once per call: one that fails on a
// frame fails on every frame after it.
void sdlFailed(const std::string& call) {
    static std::unordered_set<std::string> seen;
    if (!seen.insert(call).second) return;
    journal::record("fenêtre", call + " : " + SDL_GetError());
}

std::vector<std::int16_t> makeTone() {
    const int samples = static_cast<int>(kToneRate * kToneLength / 1s);
    const int fade = kToneRate / 200;  // 5 ms
    std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double envelope =
            std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(samples - i) / fade});
        const double wave = std::sin(2.0 * std::numbers::pi * kToneHertz * i / kToneRate);
        tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(8000.0 * envelope * wave);
    }
    return tone;
}

// The window's first size: the picture the screen would show in nine tenths
// of the desktop (a tenth left for its panels and the window's frame), so
// that it opens without a border; 960x600 on a 1366x768 laptop.
void chooseSize(int& width, int& height) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        sdlFailed("SDL_GetDesktopDisplayMode");
        width = pixels::kLogicalWidth;
        height = pixels::kLogicalHeight;
        return;
    }
    const pixels::Fit fit = pixels::fitWindow(mode.w * 9 / 10, mode.h * 9 / 10);
    width = fit.width;
    height = fit.height;
}

const char* fontName(pixels::FontSize font) {
    return pixels::face(font).name;
}

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            static bool told = false;
            if (!std::exchange(told, true))
                journal::record("fenêtre", "la trace des images n'a pas pu être écrite",
                                n < 0 ? errno : 0);
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

#ifdef ORBELINE_WINDOW_X11
// Whether a window manager runs that can make a window full screen (it
// names itself on the root window, as EWMH asks).
bool managedScreen(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && items == 1;
}
#endif

}  // namespace

namespace {
// Set when the process goes on after a stop (job control): the list's time
// stood still meanwhile, as in the terminal.
volatile sig_atomic_t continued = 0;
void onContinue(int) {
    continued = 1;
}
}  // namespace

WindowOptions windowOptionsFromEnvironment() {
    WindowOptions options;
    if (const char* trace = std::getenv("ORBELINE_WINDOW_TRACE")) options.tracePath = trace;
    return options;
}

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

WindowPlatform::WindowPlatform(WindowOptions options)
    : PacedPlatform(static_cast<paced::Backend&>(*this), {.blinks = true}),
      options_(std::move(options)),
      tone_(makeTone()) {
    // Closing the window is the user's doing, never a signal's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The environment's SDL_VIDEODRIVER still wins over the drivers chosen.
    const std::optional<std::string> drivers = desktop::videoDrivers();
    if (!drivers) throw WindowUnavailable(desktop::videoRefusal());
    if (!drivers->empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
    desktop::prepareDecorations();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        journal::record("fenêtre", std::string("SDL_Init : ") + SDL_GetError());
        throw WindowUnavailable(desktop::videoRefusal());
    }
    // X: the picture goes into the window's own surface (shared memory with
    // the X server), never through a 3D library: it is only scaled by a
    // whole number, and loading the software OpenGL of a machine without a
    // graphics driver would cost tens of megabytes and threads. Wayland has
    // no such surface in SDL: there the picture goes through a texture
    // drawn at its own size, pixel for pixel (without it the window has no
    // surface at all).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, desktop::onWayland() ? "1" : "0");
    // Mesa's software OpenGL, on a machine without a graphics driver, would
    // start a thread per core for a picture it only copies: one is enough
    // (2 threads instead of 32 here; a user's own setting wins).
    if (desktop::onWayland()) ::setenv("LP_NUM_THREADS", "0", 0);
    int width = options_.width;
    int height = options_.height;
    if (width <= 0 || height <= 0) chooseSize(width, height);
    // Shown once the window manager knows its minimum size and placement.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("ORBELINE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    std::string why;
    if (window_ == nullptr) {
        why = "le bureau refuse de créer la fenêtre";
        journal::record("fenêtre", std::string("SDL_CreateWindow : ") + SDL_GetError());
    } else if (SDL_GetWindowSurface(window_) == nullptr) {
        why = desktop::onWayland()
                  ? "aucun moyen de dessiner dans une fenêtre Wayland (OpenGL ou EGL absent)"
                  : "aucune image ne peut être donnée à la fenêtre";
        journal::record("fenêtre", std::string("SDL_GetWindowSurface : ") + SDL_GetError());
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (window_ == nullptr) {
        SDL_Quit();
        throw WindowUnavailable(why);
    }
    SDL_StartTextInput();
    // The X connection, to sleep on it to the nanosecond with one wake-up.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        xConnection_ = ConnectionNumber(info.info.x11.display);
#ifdef ORBELINE_WINDOW_X11
        managed_ = managedScreen(info.info.x11.display);
#endif
    }
    desktop::settleAndShow(window_, pixels::kLogicalWidth, pixels::kLogicalHeight);
    desktop::watchDisplay(window_);
    struct sigaction onCont {};
    onCont.sa_handler = onContinue;
    sigemptyset(&onCont.sa_mask);
    if (::sigaction(SIGCONT, &onCont, nullptr) != 0)
        journal::record("fenêtre", "la reprise après un arrêt ne sera pas vue (sigaction)", errno);
    if (options_.fullScreen) toggleFullScreen();
    // Without a sound device the bell is silent, and says nothing.
    if (!sound::deviceLikely()) {
        audioTried_ = true;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sdlFailed("SDL_InitSubSystem(audio)");
        audioTried_ = true;
    }
    if (!options_.tracePath.empty()) {
        trace_ = ::open(options_.tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (trace_ < 0)
            journal::record("fenêtre", "la trace " + options_.tracePath + " ne s'ouvre pas", errno);
    }
}

WindowPlatform::~WindowPlatform() {
    if (trace_ >= 0) ::close(trace_);
    // The process ends next: SDL's goodbye would only fail.
    if (desktop::lostFromOutside()) return;
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool WindowPlatform::fullScreen() const {
    if (!managed_) return bareFullScreen_;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowPlatform::toggleFullScreen() {
    dirty_ = true;
    // The pointer hidden by typing comes back with the window's frame.
    if (fullScreen()) pointer_.fullScreenLeft();
    if (managed_) {
        const bool full = fullScreen();
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            sdlFailed("SDL_SetWindowFullscreen");
        return;
    }
    // No window manager to ask (a bare X session): the window itself covers
    // the screen, and goes back to where it was.
    if (!bareFullScreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
            sdlFailed("SDL_GetDisplayBounds");
            return;
        }
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    bareFullScreen_ = !bareFullScreen_;
}

void WindowPlatform::handle(const SDL_Event& event) {
    // The X server gone, the window destroyed from outside: an end in
    // order, with one line.
    if (std::string why; desktop::lost(event, why)) throw SessionEnded{why};
    switch (event.type) {
        case SDL_QUIT:
            if (desktop::waylandLost(window_)) throw SessionEnded{"l'affichage a disparu"};
            // The window closed: the run ends here, in good order.
            throw SessionEnded{"fenêtre fermée", true};
        case SDL_WINDOWEVENT:
            dirty_ = true;
            return;
        case SDL_KEYDOWN:
            // F11, the browser's full-screen key, does what Alt+Enter does;
            // the core never sees it.
            if (event.key.keysym.sym == SDLK_F11) {
                if (event.key.repeat == 0) toggleFullScreen();
                return;
            }
            pointer_.keyTyped(fullScreen());
            break;
        case SDL_MOUSEMOTION:
            pointer_.mouseMoved();
            return;
        default:
            break;
    }
    if (mapper_.feed(event, keys_) == SdlKeys::Action::ToggleFullScreen) toggleFullScreen();
}

Clock::time_point WindowPlatform::now() {
    return Clock::now();
}

void WindowPlatform::take(paced::Arrivals& arrivals) {
    SDL_Event event;
    for (int n = 0; n < kEventsPerLook && SDL_PollEvent(&event) != 0; ++n) handle(event);
    for (KeyText& key : keys_) arrivals.keys.push_back(std::move(key));
    keys_.clear();
    if (dirty_) arrivals.redraw = true;
    dirty_ = false;
    if (continued != 0) {
        continued = 0;
        arrivals.continuedAt = Clock::now();
    }
    stopToneWhenDone(Clock::now());
}

void WindowPlatform::waitUntil(std::optional<Clock::time_point> until) {
    if (!keys_.empty() || dirty_ || continued != 0) return;
    const auto now = Clock::now();
    std::optional<Clock::time_point> wake = until;
    if (audio_ != 0 && (!wake || toneEnds_ + kAudioIdle < *wake)) wake = toneEnds_ + kAudioIdle;
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    if (xConnection_ >= 0) {
        // On the X connection itself, which SDL has just read to the end: to
        // the nanosecond, one wake-up. SDL's own wait counts in milliseconds
        // and looks at its queues before and after.
        const auto ns = wake ? std::chrono::duration_cast<std::chrono::nanoseconds>(*wake - now)
                             : std::chrono::nanoseconds(0);
        const timespec timeout{
            static_cast<time_t>(std::max<std::int64_t>(0, ns.count()) / 1'000'000'000),
            static_cast<long>(std::max<std::int64_t>(0, ns.count()) % 1'000'000'000)};
        pollfd fd{xConnection_, POLLIN, 0};
        if (::ppoll(&fd, 1, wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
            // The next look at SDL's queue goes on; a wait that keeps failing
            // only costs a core.
            static bool told = false;
            if (!std::exchange(told, true))
                journal::record("fenêtre", "attente sur la connexion X : ppoll a échoué", errno);
        }
        return;
    }
    SDL_Event event;
    int got = 0;
    if (!wake) {
        got = SDL_WaitEvent(&event);
    } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now);
        if (ms.count() >= 1)
            got = SDL_WaitEventTimeout(&event, static_cast<int>(ms.count()));
        else
            std::this_thread::sleep_until(*wake);
    }
    if (got != 0) handle(event);
}

bool WindowPlatform::canBeSeen() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // A window the desktop made smaller than the picture would cut it.
    return width >= pixels::kLogicalWidth && height >= pixels::kLogicalHeight;
}

void WindowPlatform::show(const TextScreen& screen, bool cursorOn, bool whole) {
    if (canBeSeen()) {
        if (showingNotice_) whole = true;
        showingNotice_ = false;
        draw(screen, cursorOn, whole);
        return;
    }
    // Smaller than the picture (the desktop allowed it despite the minimum
    // size): the terminal's notice instead of a cut screen.
    showingNotice_ = true;
    if (!notice_) {
        notice_ = std::make_unique<TextScreen>(*this);
        notice_->moveCursor(1, 1);
        notice_->printText("Agrandissez la fenêtre :"_cp);
        notice_->endLine();
        notice_->printText("il faut au moins 640 x 400 points.");
        notice_->setCursorVisible(0);
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) throw SessionEnded{std::string("fenêtre : ") + SDL_GetError()};
    const pixels::Image image = pixels::render(*notice_, pixels::FontSize::Small, false);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) sdlFailed("SDL_LockSurface");
    if (SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0)
        sdlFailed("SDL_FillRect");
    for (int y = 0; y < std::min(surface->h, image.height); ++y) {
        auto* target = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < std::min(surface->w, image.width); ++x) {
            const pixels::Pixel p = image.at(x, y);
            target[x] = SDL_MapRGB(surface->format, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (SDL_UpdateWindowSurface(window_) != 0) sdlFailed("SDL_UpdateWindowSurface");
    fitKnown_ = false;  // the picture is drawn whole when it comes back
}

void WindowPlatform::copyBox(SDL_Surface* surface, const pixels::PixelScreen::Box& box) {
    const pixels::Image& image = pixels_.image();
    const int magnify = fit_.magnify;
    const SDL_PixelFormat* format = surface->format;
    // The usual 32-bit surface (X's TrueColor) takes the rows as they are.
    const bool direct =
        format->format == SDL_PIXELFORMAT_RGB888 || format->format == SDL_PIXELFORMAT_ARGB8888;
    std::vector<Uint32> line(static_cast<std::size_t>(box.width) *
                             static_cast<std::size_t>(magnify));
    // Cut alike on both sides in a window smaller than the picture.
    const int left = fit_.x + box.x * magnify;
    const int from = std::max(0, -left);
    const int to = std::min(static_cast<int>(line.size()), surface->w - left);
    for (int row = box.y; row < box.y + box.height; ++row) {
        const pixels::Pixel* source =
            image.pixels.data() +
            static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
            static_cast<std::size_t>(box.x);
        for (int x = 0; x < box.width; ++x) {
            const pixels::Pixel p = source[x];
            const Uint32 value =
                0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
            for (int m = 0; m < magnify; ++m)
                line[static_cast<std::size_t>(x * magnify + m)] = value;
        }
        if (to <= from) continue;
        for (int m = 0; m < magnify; ++m) {
            const int targetY = fit_.y + row * magnify + m;
            if (targetY < 0 || targetY >= surface->h) continue;
            auto* target = static_cast<Uint8*>(surface->pixels) +
                           static_cast<std::ptrdiff_t>(targetY) * surface->pitch;
            if (direct) {
                std::memcpy(target + static_cast<std::ptrdiff_t>(left + from) * 4,
                            line.data() + from, static_cast<std::size_t>(to - from) * 4);
            } else {
                if (SDL_ConvertPixels(
                        to - from, 1, SDL_PIXELFORMAT_ARGB8888, line.data() + from, (to - from) * 4,
                        format->format,
                        target + static_cast<std::ptrdiff_t>(left + from) * format->BytesPerPixel,
                        surface->pitch) != 0)
                    sdlFailed("SDL_ConvertPixels");
            }
        }
    }
}

WindowPlatform::DrawCost WindowPlatform::draw(const TextScreen& screen, bool cursor, bool whole) {
    DrawCost cost;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) throw SessionEnded{std::string("fenêtre : ") + SDL_GetError()};
    const pixels::Fit fit = pixels::fitWindow(surface->w, surface->h);
    if (!fitKnown_ || fit.font != fit_.font || fit.x != fit_.x || fit.y != fit_.y ||
        fit.magnify != fit_.magnify) {
        if (!fitKnown_ || fit.font != fit_.font) pixels_.setSize(fit.font);
        whole = true;
    }
    fit_ = fit;
    fitKnown_ = true;

    const auto start = Clock::now();
    pixels_.update(screen, cursor);
    const pixels::Image& image = pixels_.image();
    const auto drawn = Clock::now();
    cost.pixels = drawn - start;

    // Exactly what the pixel screen changed; everything after a change of
    // the window.
    const pixels::PixelScreen::Box box =
        whole ? pixels::PixelScreen::Box{0, 0, image.width, image.height} : pixels_.changed();
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) sdlFailed("SDL_LockSurface");
    if (whole && SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0)
        sdlFailed("SDL_FillRect");
    if (box.height > 0) copyBox(surface, box);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const auto uploaded = Clock::now();
    cost.upload = uploaded - drawn;
    if (whole) {
        if (SDL_UpdateWindowSurface(window_) != 0) sdlFailed("SDL_UpdateWindowSurface");
    } else if (box.height > 0) {
        const int x = fit.x + box.x * fit.magnify, y = fit.y + box.y * fit.magnify;
        SDL_Rect rect{std::max(0, x), std::max(0, y), 0, 0};
        rect.w = std::min(surface->w, x + box.width * fit.magnify) - rect.x;
        rect.h = std::min(surface->h, y + box.height * fit.magnify) - rect.y;
        if (rect.w > 0 && rect.h > 0 && SDL_UpdateWindowSurfaceRects(window_, &rect, 1) != 0)
            sdlFailed("SDL_UpdateWindowSurfaceRects");
    }
    cost.show = Clock::now() - uploaded;
    if (trace_ >= 0) writeTrace(screen, cursor, fit, box);
    return cost;
}

// One frame as text: a header line, then the 25 rows as the code and the
// attribute of every cell in hex, then "end". One write, so that a reader
// never sees half a frame.
void WindowPlatform::writeTrace(const TextScreen& screen, bool cursor, const pixels::Fit& fit,
                                const pixels::PixelScreen::Box& box) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out =
        "frame " + std::to_string(++frames_) + " width " + std::to_string(screen.width()) +
        " cursor " + std::to_string(screen.cursorRow()) + " " +
        std::to_string(screen.cursorColumn()) + " " + (screen.cursorVisible() ? "1" : "0") + " " +
        (cursor ? "1" : "0") + " font " + fontName(fit.font) + " place " + std::to_string(fit.x) +
        " " + std::to_string(fit.y) + " " + std::to_string(fit.width) + " " +
        std::to_string(fit.height) + " box " + std::to_string(box.x) + " " + std::to_string(box.y) +
        " " + std::to_string(box.width) + " " + std::to_string(box.height) + "\n";
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        for (int column = 1; column <= screen.width(); ++column) {
            const Cell& cell = screen.cell(row, column);
            for (const std::uint8_t byte : {cell.code, cell.attribute}) {
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            }
        }
        out += '\n';
    }
    // The rows with letters drawn apart: "spaced ROW" and a 0 or 1 a cell.
    for (int row = 1; row <= TextScreen::kRows; ++row) {
        std::string flags;
        bool any = false;
        for (int column = 1; column <= screen.width(); ++column) {
            const bool spaced = screen.cell(row, column).spaced;
            flags += spaced ? '1' : '0';
            any = any || spaced;
        }
        if (any) out += "spaced " + std::to_string(row) + " " + flags + "\n";
    }
    out += "end\n";
    writeAll(trace_, out);
}

WindowPlatform::DrawCost WindowPlatform::drawNow(const TextScreen& screen) {
    return draw(screen, cursorOn(Clock::now()), false);
}

std::string WindowPlatform::rendererName() const {
    return "window surface, software";
}

void WindowPlatform::ring() {
    if (audio_ == 0 && !audioTried_) {
        SDL_AudioSpec want{};
        want.freq = kToneRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        // No device: silence, and no second try.
        if (audio_ == 0) {
            sdlFailed("SDL_OpenAudioDevice");
            audioTried_ = true;
        }
    }
    if (audio_ == 0) return;
    const auto bytes = static_cast<Uint32>(tone_.size() * sizeof(std::int16_t));
    // Bells in a row sound as one tone, not as a queue that outlasts them.
    if (SDL_GetQueuedAudioSize(audio_) < bytes && SDL_QueueAudio(audio_, tone_.data(), bytes) != 0)
        sdlFailed("SDL_QueueAudio");
    SDL_PauseAudioDevice(audio_, 0);
    toneEnds_ = Clock::now() + kToneLength;
}

void WindowPlatform::stopToneWhenDone(Clock::time_point now) {
    if (audio_ != 0 && now >= toneEnds_ + kAudioIdle) {
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
    }
}

}  // namespace orbeline::window
