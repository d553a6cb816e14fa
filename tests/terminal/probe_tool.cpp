// Asks the terminal it runs in the line-width question, as the program
// does, and writes its size and what the answer meant to the file named:
// "81 double". For the probe's trial in a real xterm (check-xterm-probe.sh).
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "terminal/probe.hpp"

int main(int argc, char** argv) {
    using namespace orbeline::terminal;
    if (argc != 2) return 2;
    termios saved{};
    if (::tcgetattr(0, &saved) != 0) return 1;
    termios raw = saved;
    ::cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
    winsize ws{};
    ::ioctl(1, TIOCGWINSZ, &ws);
    const TerminalSize size{ws.ws_row, ws.ws_col};
    const Answers answers = askTerminal(
        0, [](std::string_view bytes) { (void)!::write(1, bytes.data(), bytes.size()); }, size,
        false, std::chrono::seconds(5));
    ::tcsetattr(0, TCSANOW, &saved);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    const char* meaning = answers.lineWidth == LineWidth::Double   ? "double"
                          : answers.lineWidth == LineWidth::Single ? "single"
                                                                   : "unanswered";
    std::fprintf(out, "%d %s\n", size.columns, meaning);
    return std::fclose(out) == 0 ? 0 : 1;
}
