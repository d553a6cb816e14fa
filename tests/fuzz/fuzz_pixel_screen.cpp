// The pixel screen's incremental update against a full render: arbitrary
// printing, cursor moves and shows, colours, width and font changes and
// blink phases. After every step the part it reports changed, copied alone
// into a mirror (as a front-end uploads it), makes the mirror equal the kept
// image; after the last, the kept image equals a fresh render. Every prefix
// of an input is an input too, so the render is checked after every step of
// some input while one input costs a single render, and an input can play
// hundreds of steps: a whole screen of the program, from the seeds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/run_error.hpp"
#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

namespace {

namespace pixels = orbeline::pixels;

bool samePixels(const pixels::Image& a, const pixels::Image& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(pixels::Pixel)) ==
               0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pixels::FontSize;
    orbeline::testing::ScriptedPlatform platform;
    orbeline::TextScreen screen(platform);
    FuzzReader in{data, size};
    FontSize font = static_cast<FontSize>(in.byte() % 3);
    // One kept screen for every input, made new by setSize (which draws all
    // again at the next update, as a fresh one does), so that its memory is
    // not asked for again.
    static pixels::PixelScreen kept;
    kept.setSize(font);
    // A front-end's copy of the image, black (as the kept image is before
    // its first update) until the first upload; kept too.
    static pixels::Image mirror;
    mirror = kept.image();
    bool cursorOn = true;
    int steps = 0;
    while (in.more() && steps++ < 256) {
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
                        mirror = kept.image();
                    }
                    break;
                }
            }
        } catch (const orbeline::RunError&) {
            // A run error (a code the screen refuses) changes nothing drawn.
        }
        kept.update(screen, cursorOn);
        const pixels::Image& image = kept.image();
        FUZZ_CHECK(image.width == pixels::imageWidth(font) &&
                   image.height == pixels::imageHeight(font));
        const pixels::PixelScreen::Box box = kept.changed();
        FUZZ_CHECK(box.y >= 0 && box.height >= 0 && box.y + box.height <= image.height);
        FUZZ_CHECK(box.x >= 0 && box.width >= 0 && box.x + box.width <= image.width);
        for (int y = box.y; y < box.y + box.height; ++y) {
            const auto from = static_cast<std::ptrdiff_t>(y) * image.width + box.x;
            std::memcpy(mirror.pixels.data() + from, image.pixels.data() + from,
                        static_cast<std::size_t>(box.width) * sizeof(pixels::Pixel));
        }
        FUZZ_CHECK(samePixels(mirror, image));
    }
    kept.update(screen, cursorOn);
    FUZZ_CHECK(samePixels(kept.image(), pixels::render(screen, font, cursorOn)));
    return 0;
}
