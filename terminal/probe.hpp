// Asking the terminal itself what the environment cannot tell: whether it
// really draws DEC double-width lines, and which default background it has
// (so that it can be given back). One burst of questions, answered within a
// short time or taken as unanswered; bytes typed meanwhile are kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/renderer.hpp"

namespace orbeline::terminal {

enum class LineWidth : std::uint8_t { Unknown, Double, Single };

struct Answers {
    // From the cursor report after a move right as far as it goes on a line
    // made double width: a terminal that draws it double keeps the cursor
    // within the line's half as many cells.
    LineWidth lineWidth = LineWidth::Unknown;
    // The default background as the terminal reported it (OSC 11), ready to
    // be sent back; empty when it did not say.
    std::string background;
    // The cursor's colour (OSC 12) and the text's (OSC 10), the same way:
    // a terminal whose cursor takes the text's colour may answer only the
    // latter (rxvt-unicode).
    std::string cursorColour;
    std::string foreground;
    // Everything else that came meanwhile: keys typed, for the key decoder.
    std::string typed;
};

// The row the line-width question is asked on: not row 1, so that a report
// arriving after the time ran out ("ESC [ 2 ; 40 R") reads as no key, where
// row 1's would look like F3 with modifiers.
inline constexpr int kProbeRow = 2;
// Enough for a terminal on the same machine or over a network; a terminal
// that stays silent for this long gets the centred screen.
inline constexpr std::chrono::milliseconds kAnswerTimeout{250};

// The questions for a terminal of `size`: the colours (when `askColours`:
// text, background, cursor), then the line width, then the cursor report
// that closes the burst. Leaves the row single width again and the cursor
// hidden.
std::string questions(TerminalSize size, bool askColours);

// Reads the answers from the bytes the terminal sends, however they are cut.
class AnswerReader {
public:
    explicit AnswerReader(TerminalSize size) : size_(size) {}
    // True once the cursor report has come: nothing more to wait for.
    bool feed(std::string_view bytes);
    // The time ran out: what is held is typing.
    Answers finish();

private:
    // Length of the answer or key at held_[pos]; 0 when more bytes are needed.
    std::size_t item(std::size_t pos);

    TerminalSize size_;
    std::string held_;
    Answers answers_;
    bool reported_ = false;
};

// Writes the questions and waits at most `timeout` for the answers on
// `input` (in raw mode). `write` sends bytes to the terminal.
Answers askTerminal(int input, const std::function<void(std::string_view)>& write,
                    TerminalSize size, bool askColours,
                    std::chrono::milliseconds timeout = kAnswerTimeout);

// What the cursor's column after the line-width question means on a
// terminal of `columns`: the end of a double-width line (half of them,
// rounded up) or of a single-width one.
LineWidth lineWidthOf(int column, int columns);

// The background answered by OSC 11 (a colour such as
// "rgb:ffff/ffff/ffff" or "#1e1e1e"): only the characters a colour
// holds, so that what is sent back can never be another sequence.
bool plausibleColour(std::string_view colour);

// A colour the terminal reported, as it is sent back: X's "rgb:r/g/b" form
// (1 to 4 hex digits a component) as "#rrggbb", which every emulator reads
// (Konsole takes no "rgb:" form, and would keep the session's black); any
// other form as it came.
std::string sendableColour(std::string_view reported);

}  // namespace orbeline::terminal
