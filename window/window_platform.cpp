#include "window/window_platform.hpp"

#include <SDL_syswm.h>
#ifdef ORBELINE_WINDOW_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "console/text_screen.hpp"
#include "window/sound.hpp"
#include "window/window_system.hpp"

namespace orbeline::window {

using namespace std::chrono_literals;
using pacing::kPollSlice;
using pacing::tickStart;
using pacing::ticksAt;

namespace {

// The bell: a short 800 Hz tone, faded in and out so that it does not click.
constexpr int kToneRate = 44100;
constexpr int kToneHertz = 800;
constexpr auto kToneLength = 150ms;
// An audio device left open keeps a thread awake: closed again when the
// bell has been quiet this long.
constexpr auto kAudioIdle = 3s;
// Waits up to this long sleep on the X connection; longer ones in SDL.
constexpr auto kShortWait = 100ms;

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
        width = pixels::kLogicalWidth;
        height = pixels::kLogicalHeight;
        return;
    }
    const pixels::Fit fit = pixels::fitWindow(mode.w * 9 / 10, mode.h * 9 / 10);
    width = fit.width;
    height = fit.height;
}

const char* fontName(pixels::FontSize font) { return pixels::face(font).name; }

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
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
    : options_(std::move(options)), tone_(makeTone()) {
    // Sharp pixels at every scale.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Closing the window is the user's doing, never a signal's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The environment's SDL_VIDEODRIVER still wins over the drivers chosen.
    const std::optional<std::string> drivers = desktop::videoDrivers();
    if (!drivers) throw WindowUnavailable(desktop::videoRefusal());
    if (!drivers->empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw WindowUnavailable(desktop::videoRefusal());
    int width = options_.width;
    int height = options_.height;
    if (width <= 0 || height <= 0) chooseSize(width, height);
    // Shown once the window manager knows its minimum size and placement.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow("ORBELINE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr)
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        const std::string why = SDL_GetError();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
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
    if (options_.fullScreen) toggleFullScreen();
    // Without a sound device the bell is silent, and says nothing.
    if (!sound::deviceLikely() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) audioTried_ = true;
    if (!options_.tracePath.empty())
        trace_ = ::open(options_.tracePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    lastLook_ = Clock::now();
    changedAt_ = lastLook_;
}

WindowPlatform::~WindowPlatform() {
    if (trace_ >= 0) ::close(trace_);
    // The process ends next: SDL's goodbye would only fail.
    if (desktop::lostFromOutside()) return;
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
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
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // No window manager to ask (a bare X session): the window itself covers
    // the screen, and goes back to where it was.
    if (!bareFullScreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0)
            return;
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
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            textureFresh_ = false;
            dirty_ = true;
            return;
        default:
            break;
    }
    if (mapper_.feed(event, keys_) == SdlKeys::Action::ToggleFullScreen) toggleFullScreen();
}

void WindowPlatform::drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
}

bool WindowPlatform::cursorOn(Clock::time_point now) const {
    return screen_ != nullptr && screen_->cursorVisible() && pixels::cursorPhase(now - changedAt_);
}

std::optional<Clock::time_point> WindowPlatform::nextBlink(Clock::time_point now) const {
    if (screen_ == nullptr || !screen_->cursorVisible()) return std::nullopt;
    // The phase is a function of the time since the last change: step ahead
    // to the next change of it, then narrow it down to the millisecond.
    const auto since = now - changedAt_;
    const bool phase = pixels::cursorPhase(since);
    constexpr auto kStep = 10ms;
    for (auto ahead = kStep; ahead <= 3s; ahead += kStep) {
        if (pixels::cursorPhase(since + ahead) == phase) continue;
        auto low = ahead - kStep;
        auto high = ahead;
        while (high - low > 1ms) {
            const auto middle = low + (high - low) / 2;
            (pixels::cursorPhase(since + middle) == phase ? low : high) = middle;
        }
        return now + high;
    }
    return std::nullopt;
}

void WindowPlatform::refresh(Clock::time_point now) {
    if (screen_ == nullptr) return;
    if (screen_->revision() != shownRevision_) changedAt_ = now;
    const bool cursor = cursorOn(now);
    if (!dirty_ && screen_->revision() == shownRevision_ && cursor == shownCursor_) return;
    draw(*screen_, cursor);
}

WindowPlatform::DrawCost WindowPlatform::draw(const TextScreen& screen, bool cursor) {
    DrawCost cost;
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
        outputWidth = pixels::kLogicalWidth;
        outputHeight = pixels::kLogicalHeight;
    }
    const pixels::Fit fit = pixels::fitWindow(outputWidth, outputHeight);
    if (!fitKnown_ || fit.font != fit_.font || texture_ == nullptr) {
        pixels_.setSize(fit.font);
        textureFresh_ = false;
    }
    fit_ = fit;
    fitKnown_ = true;

    const auto start = Clock::now();
    pixels_.update(screen, cursor);
    const pixels::Image& image = pixels_.image();
    const auto drawn = Clock::now();
    cost.pixels = drawn - start;

    if (texture_ != nullptr && !textureFresh_) {
        int w = 0;
        int h = 0;
        SDL_QueryTexture(texture_, nullptr, nullptr, &w, &h);
        if (w != image.width || h != image.height) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
    }
    if (texture_ == nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                     SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
        if (texture_ == nullptr)
            throw SessionEnded{std::string("fenêtre : ") + SDL_GetError()};
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        textureFresh_ = false;
    }

    // Only the band of rows that changed goes to the texture.
    int first = 0;
    int last = TextScreen::kRows - 1;
    if (textureFresh_ && uploadedWidth_ == screen.width()) {
        first = TextScreen::kRows;
        last = -1;
        const auto mark = [&](int row) {
            first = std::min(first, row);
            last = std::max(last, row);
        };
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < screen.width(); ++column)
                if (!(uploaded_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] ==
                      screen.cell(row + 1, column + 1))) {
                    mark(row);
                    break;
                }
        }
        if (cursor != shownCursor_ || uploadedCursorRow_ != screen.cursorRow()) {
            mark(uploadedCursorRow_ - 1);
            mark(screen.cursorRow() - 1);
        }
    }
    if (first <= last) {
        const int rowHeight = image.height / TextScreen::kRows;
        const SDL_Rect band{0, first * rowHeight, image.width, (last - first + 1) * rowHeight};
        const std::size_t offset =
            static_cast<std::size_t>(band.y) * static_cast<std::size_t>(image.width);
        SDL_UpdateTexture(texture_, &band, image.pixels.data() + offset,
                          image.width * static_cast<int>(sizeof(pixels::Pixel)));
        for (int row = first; row <= last; ++row)
            for (int column = 0; column < screen.width(); ++column)
                uploaded_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                    screen.cell(row + 1, column + 1);
        uploadedWidth_ = screen.width();
        uploadedCursorRow_ = screen.cursorRow();
        textureFresh_ = true;
    }
    const auto uploaded = Clock::now();
    cost.upload = uploaded - drawn;

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect place{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &place);
    SDL_RenderPresent(renderer_);
    cost.show = Clock::now() - uploaded;

    const bool changed = screen.revision() != shownRevision_ || cursor != shownCursor_ || dirty_;
    shownRevision_ = screen.revision();
    shownCursor_ = cursor;
    dirty_ = false;
    if (trace_ >= 0 && changed) writeTrace(screen, cursor, fit);
    return cost;
}

// One frame as text: a header line, then the 25 rows as the code and the
// attribute of every cell in hex, then "end". One write, so that a reader
// never sees half a frame.
void WindowPlatform::writeTrace(const TextScreen& screen, bool cursor, const pixels::Fit& fit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "frame " + std::to_string(++frames_) + " width " +
                      std::to_string(screen.width()) + " cursor " +
                      std::to_string(screen.cursorRow()) + " " +
                      std::to_string(screen.cursorColumn()) + " " +
                      (screen.cursorVisible() ? "1" : "0") + " " + (cursor ? "1" : "0") +
                      " font " + fontName(fit.font) +
                      " place " + std::to_string(fit.x) + " " + std::to_string(fit.y) + " " +
                      std::to_string(fit.width) + " " + std::to_string(fit.height) + "\n";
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
    out += "end\n";
    writeAll(trace_, out);
}

WindowPlatform::DrawCost WindowPlatform::drawNow(const TextScreen& screen) {
    screen_ = &screen;
    return draw(screen, cursorOn(Clock::now()));
}

std::string WindowPlatform::rendererName() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return "?";
    return info.name;
}

void WindowPlatform::present(const TextScreen& screen) {
    screen_ = &screen;
    const auto now = Clock::now();
    // Before every poll: the events only once a slice, like takeKeys.
    if (now - lastLook_ >= kPollSlice) {
        drainEvents();
        lastLook_ = now;
    }
    refresh(now);
}

void WindowPlatform::wait(std::optional<Clock::time_point> deadline, bool untilKey) {
    bool look = true;
    for (;;) {
        if (look) drainEvents();
        auto now = Clock::now();
        refresh(now);
        stopToneWhenDone(now);
        if (untilKey && !keys_.empty()) break;
        if (deadline && now >= *deadline) break;

        std::optional<Clock::time_point> wake = deadline;
        if (const auto blink = nextBlink(now); blink && (!wake || *blink < *wake)) wake = blink;
        if (audio_ != 0 && (!wake || toneEnds_ + kAudioIdle < *wake)) wake = toneEnds_ + kAudioIdle;

        SDL_Event event;
        int got = 0;
        if (wake && xConnection_ >= 0 && *wake - now <= kShortWait) {
            // A short sleep (a poll's, a tick's): on the X connection itself,
            // which SDL has just read to the end. SDL's own wait counts in
            // milliseconds and looks at its queues before and after, which
            // costs more than the sleep, 250 times a second.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wake - now);
            const timespec timeout{static_cast<time_t>(ns.count() / 1'000'000'000),
                                   static_cast<long>(ns.count() % 1'000'000'000)};
            pollfd fd{xConnection_, POLLIN, 0};
            const int ready = ::ppoll(&fd, 1, &timeout, nullptr);
            lastLook_ = Clock::now();
            look = ready != 0;
            continue;
        }
        if (!wake) {
            got = SDL_WaitEvent(&event);
        } else {
            // SDL counts in milliseconds; the last fraction is slept here.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*wake - now);
            if (ms.count() >= 1)
                got = SDL_WaitEventTimeout(&event, static_cast<int>(ms.count()));
            else
                std::this_thread::sleep_until(*wake);
        }
        lastLook_ = Clock::now();
        if (got != 0) handle(event);
        // After an event there may be more; after a timeout there is none.
        look = got != 0;
    }
}

void WindowPlatform::takeKeys(std::deque<KeyText>& queue) {
    const auto now = Clock::now();
    if (now - lastLook_ >= kPollSlice) {
        drainEvents();
        lastLook_ = now;
    }
    for (KeyText& key : keys_) queue.push_back(std::move(key));
    keys_.clear();
}

void WindowPlatform::waitForKeys() {
    wait(std::nullopt, true);
    schedule_.restart();
}

void WindowPlatform::pollSlice() {
    const pacing::PollSchedule::Step step = schedule_.next(Clock::now());
    // A key wakes the sleeping poll at once; the schedule stays absolute.
    if (step.sleep) wait(step.deadline, true);
    schedule_.returned(Clock::now());
}

std::uint32_t WindowPlatform::tickCount() {
    return static_cast<std::uint32_t>(ticksAt(Clock::now().time_since_epoch()));
}

void WindowPlatform::waitTickChange(std::uint32_t seen) {
    for (;;) {
        const std::uint64_t now = ticksAt(Clock::now().time_since_epoch());
        if (static_cast<std::uint32_t>(now) != seen) break;
        wait(Clock::time_point(std::chrono::duration_cast<Clock::duration>(tickStart(now + 1))),
             false);
    }
    schedule_.restart();
}

void WindowPlatform::beep() {
    if (audio_ == 0 && !audioTried_) {
        SDL_AudioSpec want{};
        want.freq = kToneRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        // No device: silence, and no second try.
        if (audio_ == 0) audioTried_ = true;
    }
    if (audio_ == 0) return;
    const auto bytes = static_cast<Uint32>(tone_.size() * sizeof(std::int16_t));
    // Bells in a row sound as one tone, not as a queue that outlasts them.
    if (SDL_GetQueuedAudioSize(audio_) < bytes) SDL_QueueAudio(audio_, tone_.data(), bytes);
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
