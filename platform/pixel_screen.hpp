// The text screen as pixels, for the platforms that draw their own (the
// window, the web page): a pure function of the TextScreen and the cursor's
// blink phase. 25 rows of 40 or 80 cells on a 640x400 logical screen (drawn
// at 640x400, 800x500, 960x600, 1120x700 or 1280x800 with the font of that
// size), where a 40-column cell is exactly two 80-column cells wide; the VGA
// palette; letters
// from a baked-in bitmap font; box-drawing and block characters drawn by code
// so they join from cell to cell.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <vector>

#include "console/text_screen.hpp"
#include "platform/font_faces.hpp"

namespace orbeline::pixels {

inline constexpr int kLogicalWidth = 640;
inline constexpr int kLogicalHeight = 400;

// One pixel: its bytes in memory are R, G, B, A (SDL_PIXELFORMAT_RGBA32, a
// canvas's ImageData).
using Pixel = std::uint32_t;
constexpr Pixel rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Little-endian: the first byte in memory is the lowest.
    return static_cast<Pixel>(r) | static_cast<Pixel>(g) << 8 | static_cast<Pixel>(b) << 16 |
           0xFF000000u;
}

// The 16 colours of the PC text palette (VGA), by colour number.
extern const std::array<Pixel, 16> kPalette;

// The font sizes baked in (FontSize, platform/font_faces.hpp), smallest
// first: an 80-column cell of 8x16 (the image is 640x400), 10x20 (800x500),
// 12x24 (960x600), 14x28 (1120x700) or 16x32 (1280x800).
constexpr const font::Face& face(FontSize size) {
    return font::kFaces[static_cast<std::size_t>(size)];
}
constexpr std::array<FontSize, kFontSizeCount> allFontSizes() {
    std::array<FontSize, kFontSizeCount> sizes{};
    for (int i = 0; i < kFontSizeCount; ++i) sizes[static_cast<std::size_t>(i)] = FontSize(i);
    return sizes;
}
inline constexpr std::array<FontSize, kFontSizeCount> kFontSizes = allFontSizes();

// A cell's pixels at a font size and screen width: the face's cell at 80
// columns, twice as wide at 40 (each glyph column doubled).
constexpr int cellHeight(FontSize size) {
    return face(size).height;
}
constexpr int cellWidth(FontSize size, int columns) {
    return face(size).width * (columns == 40 ? 2 : 1);
}
constexpr int imageWidth(FontSize size) {
    return cellWidth(size, 80) * 80;
}
constexpr int imageHeight(FontSize size) {
    return cellHeight(size) * 25;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;  // row-major, width x height
    Pixel at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The whole screen drawn into a new image. The cursor, an underline in the
// foreground colour of its cell over the cell's last scan lines (an eighth
// of the cell's height: cursorLines), shows where the screen places it when it is visible and
// cursorOn. Blinking cells (attribute bit 7) show their foreground steadily.
Image render(const TextScreen& screen, FontSize size, bool cursorOn);
// The same drawn into `into`, whose memory is used again where it is large
// enough: every pixel is drawn, so nothing it held shows through.
void render(const TextScreen& screen, FontSize size, bool cursorOn, Image& into);
// The text rows marked in `rows` (bit 0 the top row) alone drawn into
// `into`, made as large as the whole image: the others keep what it held
// (zero where it grew). Each row is drawn as the whole render draws it: from
// its cells, the width, the font and the cursor when it is on that row.
void render(const TextScreen& screen, FontSize size, bool cursorOn, Image& into,
            std::bitset<TextScreen::kRows> rows);
constexpr int cursorLines(FontSize size) {
    return cellHeight(size) / 8;
}

// One scan line (0 to cellHeight - 1) of a code's glyph as render draws it
// at 80 columns, the leftmost pixel in the highest of the cell's width of
// bits: the baked font, or the drawing of a line, shade or block character.
std::uint32_t glyphRow(FontSize size, std::uint8_t code, int y);

// How a platform shows the image in a window of the given pixels: the font
// and the whole-number magnification of its image, the largest picture of
// them all that fits (the larger font where two are as large; at least the
// small font once), and where the image goes, centred on a black border.
struct Fit {
    FontSize font = FontSize::Small;
    int magnify = 1;
    // The image's place in the window; x and y are negative in a window
    // smaller than 640x400, where both sides are cut alike.
    int x = 0, y = 0, width = 0, height = 0;
};
Fit fitWindow(int windowWidth, int windowHeight);

// Whether a blinking cursor shows at this time since the screen last
// changed: on, then off, like a PC text cursor.
bool cursorPhase(std::chrono::nanoseconds sinceChange);

// Keeps an image current: draws only the rows whose cells changed since the
// last call, or everything after a change of width or font. The image starts
// black.
class PixelScreen {
public:
    explicit PixelScreen(FontSize size = FontSize::Small);
    // Returns whether any pixel changed.
    bool update(const TextScreen& screen, bool cursorOn);
    const Image& image() const { return image_; }
    FontSize size() const { return size_; }
    void setSize(FontSize size);
    // Becomes a copy of `from`, copying of its image only the text rows
    // marked in `rows` (bit 0 the top row) when both are of one font (all of
    // them else): for a caller that knows the others equal already (a test
    // going back to a screen it saved), a few rows copied rather than the
    // whole image.
    void copyFrom(const PixelScreen& from, std::bitset<TextScreen::kRows> rows);

    // The part of the image the last update changed, as one rectangle
    // (height 0 when nothing changed), so that a platform uploads only that:
    // whole rows where cells changed; only the cursor's lines in its cell
    // where nothing but the cursor did (a blink).
    struct Box {
        int x = 0, y = 0;
        int width = 0, height = 0;
    };
    Box changed() const { return changed_; }

private:
    FontSize size_;
    Image image_;
    // What the image shows, to find what changed.
    std::array<std::array<Cell, TextScreen::kMaxColumns>, TextScreen::kRows> shown_{};
    int shownWidth_ = 0;
    int cursorRow_ = 0, cursorColumn_ = 0;
    bool cursorShown_ = false;
    Box changed_;
    std::vector<Pixel> scratch_;  // one text row, drawn before it is compared
    // The cursor's lines of one cell drawn again, on or off; what changed
    // joins changed_.
    void redrawCursorLines(const TextScreen& screen, int row, int column, bool on);
};

// The baked Terminus glyphs (platform/font_terminus.cpp, written by
// scripts/bake-font), by font size: 256 codes of the face's height of bit
// rows, the leftmost pixel in the highest of the face's width of bits. Codes
// 176-223 are blank there: they are drawn by code.
namespace font {
extern const std::array<const std::uint16_t*, kFontSizeCount> kGlyphs;
inline std::uint16_t bakedRow(FontSize size, std::uint8_t code, int y) {
    return kGlyphs[static_cast<std::size_t>(size)]
                  [static_cast<std::size_t>(code) * static_cast<std::size_t>(face(size).height) +
                   static_cast<std::size_t>(y)];
}
}  // namespace font

}  // namespace orbeline::pixels
