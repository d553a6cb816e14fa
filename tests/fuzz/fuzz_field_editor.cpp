// The field editor fed arbitrary key streams from any starting place: it
// never stops with a run error (a backspace after a wrap included), returns
// at most 10 accepted characters and leaves the cursor hidden in the grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/field_editor.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    orbeline::testing::ScriptedPlatform platform;
    orbeline::Console console(platform);
    console.screen.setWidth(40);
    console.screen.moveCursor(1 + data[0] % 25, 1 + data[1] % 40);
    scriptKeys(platform, data, 2, size);
    platform.type("\r");
    for (;;) {
        std::string answer;
        try {
            answer = orbeline::fieldEditor(console);
        } catch (const orbeline::RunError& e) {
            std::fprintf(stderr, "run error %d at %d\n", e.code, static_cast<int>(e.place));
            std::abort();
        }
        FUZZ_CHECK(answer.size() <= 10);
        for (char c : answer) FUZZ_CHECK(c >= '0' && c <= 'Z');
        FUZZ_CHECK(!console.screen.cursorVisible());
        FUZZ_CHECK(console.screen.cursorRow() >= 1 && console.screen.cursorRow() <= 25);
        // The stream ends with Enter, so every call ends at one.
        if (platform.keysNotDelivered() == 0 && console.keyboard.pending() == 0) break;
    }
    return 0;
}
