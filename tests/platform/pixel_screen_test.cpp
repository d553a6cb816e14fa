// The pixel screen: text screens of the program drawn at both font sizes and
// read back pixel by pixel. Set ORBELINE_PIXEL_SHOTS to a folder to get the
// drawn screens as PPM files too, to look at them.
#include "platform/pixel_screen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "flow/screens.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline::pixels {
namespace {

using testing::ScriptedPlatform;

constexpr FontSize kSizes[] = {FontSize::Small, FontSize::Large};

std::string sizeName(FontSize size) {
    return size == FontSize::Small ? "small" : "large";
}

// Writes the image as a binary PPM when ORBELINE_PIXEL_SHOTS names a folder.
void saveShot(const Image& image, const std::string& name) {
    const char* folder = std::getenv("ORBELINE_PIXEL_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    std::vector<unsigned char> bytes;
    bytes.reserve(image.pixels.size() * 3);
    for (Pixel p : image.pixels) {
        bytes.push_back(static_cast<unsigned char>(p & 0xFF));
        bytes.push_back(static_cast<unsigned char>(p >> 8 & 0xFF));
        bytes.push_back(static_cast<unsigned char>(p >> 16 & 0xFF));
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class PixelScreenTest : public ::testing::Test {
protected:
    ScriptedPlatform platform;
    Console console{platform};
    TextScreen& screen = console.screen;

    void print(int row, int column, std::string_view cp437Text, int fg = 7, int bg = 0) {
        screen.setColors(fg, bg);
        screen.moveCursor(row, column);
        screen.printText(cp437Text);
    }
};

TEST_F(PixelScreenTest, ShotsOfTheTitleAndA40ColumnScreen) {
    platform.type(" ");
    titleScreen(console);
    for (FontSize size : kSizes) {
        const Image image = render(screen, size, true);
        EXPECT_EQ(image.width, imageWidth(size));
        saveShot(image, "title-" + sizeName(size));
    }
    screen.setWidth(40);
    print(3, 2, "Élève : é è ê à ç ù â î ô û"_cp);
    print(5, 2, "le chat mange la souris"_cp);
    print(7, 2, " ESPACE "_cp, 0, 7);
    print(9, 2, "ÇA VA ? Noël, où, être"_cp);
    screen.moveCursor(11, 5);
    screen.setCursorVisible(1);
    for (FontSize size : kSizes) saveShot(render(screen, size, true), "forty-" + sizeName(size));
}

}  // namespace
}  // namespace orbeline::pixels
