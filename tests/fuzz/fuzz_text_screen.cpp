// TextScreen fed arbitrary operations: printing arbitrary bytes at arbitrary
// positions and widths. Out-of-range arguments must stop with error 5 and
// nothing else; the cursor always stays inside the grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/run_error.hpp"
#include "console/text_screen.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

namespace {

void checkCursor(const orbeline::TextScreen& screen) {
    FUZZ_CHECK(screen.width() == 40 || screen.width() == 80);
    FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= 25);
    FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= screen.width());
    if (screen.wrapPending()) FUZZ_CHECK(screen.cursorRow() == 24 && screen.cursorColumn() == 1);
}

int expectError(auto&& action) {
    try {
        action();
    } catch (const orbeline::RunError& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbeline::testing::ScriptedPlatform platform;
    orbeline::TextScreen screen(platform);
    FuzzReader in{data, size};
    while (in.more()) {
        switch (in.byte() % 8) {
            case 0: {
                const int width = in.byte() % 2 ? 40 : (in.byte() % 16 == 0 ? in.byte() : 80);
                const bool valid = width == 40 || width == 80 || width == screen.width();
                FUZZ_CHECK(expectError([&] { screen.setWidth(width); }) == (valid ? 0 : 5));
                break;
            }
            case 1: {
                const int row = in.byte() - 100;
                const int column = in.byte() - 100;
                const bool valid = row >= 1 && row <= 25 && column >= 1 && column <= screen.width();
                FUZZ_CHECK(expectError([&] { screen.moveCursor(row, column); }) == (valid ? 0 : 5));
                break;
            }
            case 2: {
                const int fg = in.byte() % 40 - 4;
                const int bg = in.byte() % 20 - 2;
                const bool valid = fg >= 0 && fg <= 31 && bg >= 0 && bg <= 15;
                FUZZ_CHECK(expectError([&] { screen.setColors(fg, bg); }) == (valid ? 0 : 5));
                break;
            }
            case 3:
                screen.endLine();
                break;
            case 4:
                screen.clearScreen();
                break;
            case 5:
                screen.printNumber(static_cast<long double>(in.byte() * 257 - 30000));
                break;
            default: {
                const std::size_t length = static_cast<std::size_t>(in.byte()) % 120;
                std::string text;
                for (std::size_t i = 0; i < length && in.more(); ++i)
                    text += static_cast<char>(in.byte());
                screen.printText(text);
                break;
            }
        }
        checkCursor(screen);
    }
    return 0;
}
