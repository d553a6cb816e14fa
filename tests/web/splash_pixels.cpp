// The splash screen as the pixel screen draws it, as raw RGBA bytes: the
// program run on the scripted platform up to the splash, then
// pixels::render of that screen. The browser test compares the page's
// canvas with it.
//   splash_pixels small|medium|large OUTPUT
#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/console.hpp"
#include "flow/program.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/support/scripted_platform.hpp"
#include "tests/support/screen_text.hpp"

namespace {

struct Reached {};

bool isSplash(const orbeline::TextScreen& s) {
    using orbeline::testing::rowTrimmed;
    return rowTrimmed(s, 10).find("LIRE PLUS VITE") != std::string::npos &&
           rowTrimmed(s, 24) == " Appuie sur une touche pour continuer.";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orbeline;
    const std::string sizeName = argc == 3 ? argv[1] : "";
    int found = -1;
    for (pixels::FontSize s : pixels::kFontSizes)
        if (sizeName == pixels::face(s).name) found = static_cast<int>(s);
    if (found < 0) {
        std::fprintf(stderr, "usage: splash_pixels small|10x20|medium|14x28|large OUTPUT\n");
        return 2;
    }
    const auto size = static_cast<pixels::FontSize>(found);
    testing::ScriptedPlatform platform;
    Console console(platform);
    pixels::Image image;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& screen) {
        if (!isSplash(screen)) {
            p.type(" ");  // the title
            return;
        }
        image = pixels::render(screen, size, false);
        throw Reached{};
    });
    try {
        runProgram(console);
        std::fprintf(stderr, "splash_pixels: the program ended before the splash\n");
        return 1;
    } catch (const Reached&) {
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    const std::size_t bytes = image.pixels.size() * sizeof(pixels::Pixel);
    const bool written = std::fwrite(image.pixels.data(), 1, bytes, out) == bytes;
    std::fclose(out);
    std::printf("%d %d\n", image.width, image.height);
    return written ? 0 : 1;
}
