// The platform over a real terminal: frames out through the renderer, keys in
// through the decoder, polls and ticks paced by the monotonic clock, and the
// terminal restored on every way out.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "console/platform.hpp"
#include "platform/paced_platform.hpp"
#include "platform/pacing.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"
#include "terminal/terminal_guard.hpp"

namespace orbeline::terminal {

using pacing::Clock;

struct TerminalOptions {
    int input = 0;
    int output = 1;
    RenderOptions render{};
    // With `guard.ask`, the terminal's answer decides double width.
    GuardOptions guard{};
};

// Terminals known to draw DEC double-width lines at single width, each told
// by a variable it sets in the environment of the programs it runs. Only
// where the terminal is not asked (see probe.hpp): the variables are
// inherited by whatever runs inside, other terminals included.
struct KnownTerminal {
    const char* variable;
    const char* reason;
};
inline constexpr KnownTerminal kNoDoubleWidthLines[] = {
    {"VTE_VERSION",
     "VTE (GNOME Terminal, xfce4-terminal, lxterminal, Tilix, Terminator) parses the line-size "
     "sequences and draws every line at single width"},
    {"TMUX",
     "tmux keeps a grid of single-width cells per pane and drops the line-size sequences, "
     "whatever the terminal outside"},
    {"KITTY_WINDOW_ID", "kitty does not implement DEC line sizes"},
    {"ALACRITTY_WINDOW_ID", "Alacritty does not implement DEC line sizes"},
    {"STY", "GNU screen keeps a grid of single-width cells and ignores the line-size sequences"},
};

// Terminals known to erase with their own default colours whatever the pen
// (no back-colour erase), so that a light theme would show through a clear.
inline constexpr KnownTerminal kEraseInDefaultColours[] = {
    {"STY", "GNU screen erases in the default colours unless its configuration says defbce on"},
};

// The options from the environment, as `variable` gives it (null when
// unset): COLORTERM=truecolor or 24bit gives the exact palette; a terminal
// of the tables above gets its 40 columns centred at single width, or every
// blank cell written rather than erased.
RenderOptions renderOptionsFrom(const std::function<const char*(const char*)>& variable);
RenderOptions renderOptionsFromEnvironment();
// The Linux console (TERM=linux) is asked nothing and given no xterm
// settings; every other terminal is asked.
GuardOptions guardOptionsFrom(const std::function<const char*(const char*)>& variable);
GuardOptions guardOptionsFromEnvironment();

// The terminal's backend under the shared paced platform: the tty's bytes
// in through the decoder, the renderer's frames out, the notice while the
// window is too small, and job control's stops and continues.
class TerminalPlatform final : public paced::Backend, public paced::PacedPlatform {
public:
    // Takes the terminal (raw mode, alternate screen). Throws
    // std::system_error when the input is no terminal.
    explicit TerminalPlatform(TerminalOptions options = {});
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    // Gives the terminal back as it was; nothing is drawn afterwards.
    void restore();

    TerminalSize size() const { return size_; }

    // The input read by one take: a flood of bytes is taken this much at a
    // time, so that the waits around it keep their clock.
    static constexpr std::size_t kReadLimit = 1024;

    // paced::Backend
    Clock::time_point now() override;
    void waitUntil(std::optional<Clock::time_point> until) override;
    void take(paced::Arrivals& arrivals) override;
    void show(const TextScreen& screen, bool cursorOn, bool whole) override;
    bool canBeSeen() override;
    void ring() override;

private:
    // The window is too small: the notice stands for the screen.
    bool hidden() const;
    void readInput();
    void expireEscape(Clock::time_point now);
    // Resizes and continues seen by the handlers.
    void answerSignals();
    void send(std::string_view bytes);

    TerminalOptions options_;
    TerminalSize size_;
    std::unique_ptr<TerminalGuard> guard_;
    Front front_;
    bool redraw_ = false;
    std::optional<Clock::time_point> continuedAt_;
    KeyDecoder decoder_;
    std::vector<KeyText> keys_;
    Clock::time_point lastByte_{};
};

}  // namespace orbeline::terminal
