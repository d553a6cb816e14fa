// The pixel screen's incremental update against a full render: arbitrary
// printing, cursor moves and shows, colours, width and font changes and
// blink phases; after each, the kept image equals a fresh render, and the
// part it reports changed, copied alone into a mirror (as a front-end
// uploads it), makes the mirror equal it too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/run_error.hpp"
#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace pixels = orbeline::pixels;
    using pixels::FontSize;
    orbeline::testing::ScriptedPlatform platform;
    orbeline::TextScreen screen(platform);
    FuzzReader in{data, size};
    FontSize font = static_cast<FontSize>(in.byte() % 3);
    pixels::PixelScreen kept(font);
    pixels::Image mirror = pixels::render(screen, font, false);
    std::fill(mirror.pixels.begin(), mirror.pixels.end(), pixels::rgb(0, 0, 0));
    bool cursorOn = true;
    int steps = 0;
    while (in.more() && steps++ < 16) {
        try {
            switch (in.byte() % 7) {
                case 0:
                    screen.setWidth(in.byte() % 2 ? 40 : 80);
                    break;
                case 1:
                    screen.moveCursor(1 + in.byte() % 25, 1 + in.byte() % screen.width());
                    break;
                case 2: {
                    std::string text;
                    for (int n = in.byte() % 8; n > 0; --n) text += static_cast<char>(in.byte());
                    screen.printText(text);
                    break;
                }
                case 3:
                    screen.setCursorVisible(in.byte() % 2);
                    break;
                case 4:
                    screen.setColors(in.byte() % 32, in.byte() % 8);
                    break;
                case 5:
                    cursorOn = !cursorOn;
                    break;
                case 6: {
                    font = static_cast<FontSize>(in.byte() % 3);
                    if (font != kept.size()) {
                        kept.setSize(font);
                        mirror = pixels::render(screen, font, false);
                        std::fill(mirror.pixels.begin(), mirror.pixels.end(), pixels::rgb(0, 0, 0));
                    }
                    break;
                }
            }
        } catch (const orbeline::RunError&) {
            // A run error (a code the screen refuses) changes nothing drawn.
        }
        kept.update(screen, cursorOn);
        const pixels::Image whole = pixels::render(screen, font, cursorOn);
        const pixels::Image& image = kept.image();
        FUZZ_CHECK(image.width == whole.width && image.height == whole.height);
        FUZZ_CHECK(image.pixels == whole.pixels);
        const pixels::PixelScreen::Box box = kept.changed();
        FUZZ_CHECK(box.y >= 0 && box.height >= 0 && box.y + box.height <= image.height);
        FUZZ_CHECK(box.x >= 0 && box.width >= 0 && box.x + box.width <= image.width);
        for (int y = box.y; y < box.y + box.height; ++y) {
            const auto from = static_cast<std::ptrdiff_t>(y) * image.width + box.x;
            std::copy_n(image.pixels.begin() + from, box.width, mirror.pixels.begin() + from);
        }
        FUZZ_CHECK(mirror.pixels == whole.pixels);
    }
    return 0;
}
