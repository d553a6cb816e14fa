#include "terminal/probe.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/journal.hpp"

namespace orbeline::terminal {

namespace {

constexpr char kEsc = '\x1b';
// An answer longer than this is no answer of ours.
constexpr std::size_t kMaxAnswer = 256;

void appendNumber(std::string& out, int value) {
    out += std::to_string(value);
}

}  // namespace

std::string questions(TerminalSize size, bool askColours) {
    std::string out;
    // The colours first: a terminal answers in order, so the cursor report,
    // last, says that every answer that will come has come.
    if (askColours) out += "\x1b]10;?\x07\x1b]11;?\x07\x1b]12;?\x07";
    // From the line's start, as far right as the cursor goes: xterm and
    // Konsole stop it at the end of the double-width line, half the
    // terminal's width; terminals without double width at the last column.
    // (An absolute move is no question: xterm takes it past the half.)
    out += "\x1b[";
    appendNumber(out, kProbeRow);
    out += ";1H\x1b#6\x1b[";
    appendNumber(out, std::max(1, size.columns - 1));
    // Where the cursor is now, then the row back to single width.
    out += "C\x1b[6n\x1b#5\x1b[H";
    return out;
}

LineWidth lineWidthOf(int column, int columns) {
    // A double-width line of an odd width ends in the middle cell: xterm
    // keeps ceil(columns / 2) of its cells (114 of 227, 41 of 81). The
    // cursor was sent to the line's end, so it stops in the first half, or
    // at the last column where lines are single width; a column between the
    // two is read by the half it is in.
    return 2 * column <= columns + 1 ? LineWidth::Double : LineWidth::Single;
}

bool plausibleColour(std::string_view colour) {
    if (colour.empty() || colour.size() > 64) return false;
    for (char c : colour) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == ':' || c == '/' || c == '#' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string sendableColour(std::string_view reported) {
    if (!reported.starts_with("rgb:")) return std::string(reported);
    std::string out = "#";
    std::string_view rest = reported.substr(4);
    for (int component = 0; component < 3; ++component) {
        const std::size_t slash = rest.find('/');
        const std::string_view digits = rest.substr(0, slash);
        if (digits.empty() || digits.size() > 4 || (component < 2) == (slash == rest.npos))
            return std::string(reported);
        unsigned value = 0;
        for (char c : digits) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::string(reported);
            value = value * 16 + static_cast<unsigned>(digit);
        }
        // Scaled from n digits to two: 0xf is 0xff, 0x2323 is 0x23.
        const unsigned most = (1u << (4 * digits.size())) - 1;
        const unsigned byte = (value * 255 + most / 2) / most;
        static constexpr char kHex[] = "0123456789abcdef";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
        rest = slash == rest.npos ? std::string_view() : rest.substr(slash + 1);
    }
    return out;
}

std::size_t AnswerReader::item(std::size_t pos) {
    const std::size_t size = held_.size();
    if (held_[pos] != kEsc) {
        answers_.typed += held_[pos];
        return 1;
    }
    if (pos + 1 == size) return 0;
    const char kind = held_[pos + 1];
    if (kind == ']') {
        // An operating system command's answer, up to BEL or ESC backslash.
        for (std::size_t i = pos + 2; i < size; ++i) {
            const bool bel = held_[i] == '\x07';
            const bool st = held_[i] == kEsc && i + 1 < size && held_[i + 1] == '\\';
            if (held_[i] == kEsc && i + 1 == size) return 0;
            if (!bel && !st) {
                if (i - pos > kMaxAnswer) return i - pos;  // dropped: not ours
                continue;
            }
            const std::string_view body(held_.data() + pos + 2, i - pos - 2);
            if (body.size() > 3 && plausibleColour(body.substr(3))) {
                const std::string colour(body.substr(3));
                if (body.starts_with("10;")) answers_.foreground = colour;
                if (body.starts_with("11;")) answers_.background = colour;
                if (body.starts_with("12;")) answers_.cursorColour = colour;
            }
            return i - pos + (st ? 2 : 1);
        }
        return size - pos > kMaxAnswer ? size - pos : 0;
    }
    if (kind == '[') {
        std::size_t i = pos + 2;
        while (i < size && ((held_[i] >= '0' && held_[i] <= '9') || held_[i] == ';')) ++i;
        if (i == size) return size - pos > kMaxAnswer ? size - pos : 0;
        const std::string_view parameters(held_.data() + pos + 2, i - pos - 2);
        const std::size_t semicolon = parameters.find(';');
        if (held_[i] == 'R' && semicolon != std::string_view::npos &&
            parameters.substr(0, semicolon) == std::to_string(kProbeRow)) {
            const std::string_view column = parameters.substr(semicolon + 1);
            int value = 0;
            for (char c : column) value = c >= '0' && c <= '9' ? value * 10 + (c - '0') : -1000000;
            if (value > 0) {
                answers_.lineWidth = lineWidthOf(value, size_.columns);
                reported_ = true;
                return i + 1 - pos;
            }
        }
        // A key's sequence: the decoder's.
        answers_.typed.append(held_, pos, i + 1 - pos);
        return i + 1 - pos;
    }
    answers_.typed += kEsc;
    return 1;
}

bool AnswerReader::feed(std::string_view bytes) {
    held_ += bytes;
    std::size_t pos = 0;
    while (pos < held_.size()) {
        if (reported_) {
            // After the report, only typing.
            answers_.typed.append(held_, pos, std::string::npos);
            pos = held_.size();
            break;
        }
        const std::size_t length = item(pos);
        if (length == 0) break;
        pos += length;
    }
    held_.erase(0, pos);
    return reported_;
}

Answers AnswerReader::finish() {
    answers_.typed += held_;
    held_.clear();
    return answers_;
}

Answers askTerminal(int input, const std::function<void(std::string_view)>& write,
                    TerminalSize size, bool askColours, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    AnswerReader reader(size);
    write(questions(size, askColours));
    const auto deadline = Clock::now() + timeout;
    bool reported = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd fd{input, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            journal::record("terminal", "attente de la réponse du terminal : poll a échoué", errno);
            return reader.finish();
        }
        if (ready == 0) break;
        char buffer[512];
        const ssize_t n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The terminal gone: the platform's first read tells the user.
        if (n < 0) {
            journal::record("terminal", "lecture de la réponse du terminal", errno);
            return reader.finish();
        }
        if (n == 0) {
            journal::record("terminal", "le terminal s'est fermé pendant la question");
            return reader.finish();
        }
        reported = reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (reported) break;
    }
    // Centred, as for a terminal without double width: what to look at if
    // a terminal that has it shows small screens.
    if (!reported)
        journal::record("terminal", "pas de réponse à la question de double largeur en " +
                                        std::to_string(timeout.count()) + " ms");
    return reader.finish();
}

}  // namespace orbeline::terminal
