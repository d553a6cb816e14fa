// readLine fed arbitrary key streams: it never fails, keeps at most 255
// characters, restores the cursor's visibility and leaves the cursor inside
// the grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    orbeline::testing::ScriptedPlatform platform;
    orbeline::Console console(platform);
    console.screen.setWidth(data[0] % 2 ? 40 : 80);
    console.screen.moveCursor(1 + data[1] % 25, 1 + data[2] % console.screen.width());
    const bool visible = data[0] & 2;
    console.screen.setCursorVisible(visible);
    scriptKeys(platform, data, 3, size);
    platform.type("\r");
    for (;;) {
        const std::string line = console.keyboard.readLine();
        FUZZ_CHECK(line.size() <= 255);
        FUZZ_CHECK(console.screen.cursorVisible() == visible);
        FUZZ_CHECK(console.screen.cursorRow() >= 1 && console.screen.cursorRow() <= 25);
        FUZZ_CHECK(console.screen.cursorColumn() >= 1 &&
                   console.screen.cursorColumn() <= console.screen.width());
        // The stream ends with Enter, so every call ends at one.
        if (platform.keysNotDelivered() == 0 && console.keyboard.pending() == 0) break;
    }
    return 0;
}
