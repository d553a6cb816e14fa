// The pixel screen: text screens of the program drawn at every font size and
// read back pixel by pixel. Set ORBELINE_PIXEL_SHOTS to a folder to get the
// drawn screens as PPM files too, to look at them.
#include "platform/pixel_screen.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "exercises/level_evaluation.hpp"
#include "exercises/search_trial.hpp"
#include "flow/screens.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline::pixels {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedPlatform;

constexpr auto kSizes = kFontSizes;
constexpr Pixel kBlack = rgb(0, 0, 0);

// A test name's word for a size: "small", "10x20", ... (no sign in it).
std::string sizeName(FontSize size) {
    std::string name = face(size).name;
    for (char& c : name)
        if (c == 'x') c = '_';
    return name == face(size).name ? name : "cell" + name;
}

// The next size up, the smallest after the largest.
FontSize otherSize(FontSize size) {
    return FontSize((static_cast<int>(size) + 1) % kFontSizeCount);
}

// A scan line of a code's glyph as baked, in the cell's width of bits.
std::uint32_t bakedRow(FontSize size, std::uint8_t code, int y) {
    return font::bakedRow(size, code, y);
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

// A cell's place in the image.
struct CellBox {
    int x, y, width, height;
};
CellBox cellBox(FontSize size, int columns, int row, int column) {
    const int w = cellWidth(size, columns), h = cellHeight(size);
    return {(column - 1) * w, (row - 1) * h, w, h};
}

// The cell's pixels as rows of '#' (not the background) and '.'.
std::vector<std::string> cellPattern(const Image& image, const CellBox& box, Pixel background) {
    std::vector<std::string> rows;
    for (int y = box.y; y < box.y + box.height; ++y) {
        std::string line;
        for (int x = box.x; x < box.x + box.width; ++x)
            line += image.at(x, y) == background ? '.' : '#';
        rows.push_back(line);
    }
    return rows;
}

int litCount(const std::vector<std::string>& pattern) {
    int n = 0;
    for (const std::string& row : pattern)
        for (char c : row) n += c == '#';
    return n;
}

// The groups of lit (not black) pixels inside the given cells, joined by
// their sides, or also by their corners (`diagonal`).
struct Components {
    int count = 0;
    std::vector<int> label;  // per pixel, 0 outside the cells or unlit
    int at(const Image& image, int x, int y) const {
        return label[static_cast<std::size_t>(y * image.width + x)];
    }
};
Components components(const Image& image, FontSize size, int columns,
                      const std::vector<std::pair<int, int>>& cells, bool diagonal = false) {
    std::vector<char> inside(image.pixels.size(), 0);
    for (auto [row, column] : cells) {
        const CellBox b = cellBox(size, columns, row, column);
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                inside[static_cast<std::size_t>(y * image.width + x)] = 1;
    }
    Components out;
    out.label.assign(image.pixels.size(), 0);
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(image.pixels.size()); ++start) {
        const auto s = static_cast<std::size_t>(start);
        if (!inside[s] || image.pixels[s] == kBlack || out.label[s] != 0) continue;
        ++out.count;
        out.label[s] = out.count;
        stack.push_back(start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % image.width, y = p / image.width;
            const int next[8][2] = {{x - 1, y},     {x + 1, y},     {x, y - 1},     {x, y + 1},
                                    {x - 1, y - 1}, {x + 1, y - 1}, {x - 1, y + 1}, {x + 1, y + 1}};
            for (int i = 0; i < (diagonal ? 8 : 4); ++i) {
                const auto& n = next[i];
                if (n[0] < 0 || n[1] < 0 || n[0] >= image.width || n[1] >= image.height) continue;
                const auto q = static_cast<std::size_t>(n[1] * image.width + n[0]);
                if (!inside[q] || image.pixels[q] == kBlack || out.label[q] != 0) continue;
                out.label[q] = out.count;
                stack.push_back(n[1] * image.width + n[0]);
            }
        }
    }
    return out;
}

// The labels found inside one cell.
std::set<int> labelsIn(const Components& c, const Image& image, const CellBox& b) {
    std::set<int> found;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            if (const int l = c.at(image, x, y); l != 0) found.insert(l);
    return found;
}

// The cells of a rectangle's border, rows top..bottom, columns left..right.
std::vector<std::pair<int, int>> borderCells(int top, int left, int bottom, int right) {
    std::vector<std::pair<int, int>> cells;
    for (int column = left; column <= right; ++column) {
        cells.emplace_back(top, column);
        cells.emplace_back(bottom, column);
    }
    for (int row = top + 1; row < bottom; ++row) {
        cells.emplace_back(row, left);
        cells.emplace_back(row, right);
    }
    return cells;
}

class PixelScreenTest : public ::testing::TestWithParam<FontSize> {
protected:
    ScriptedPlatform platform;
    Console console{platform};
    TextScreen& screen = console.screen;

    void print(int row, int column, std::string_view cp437Text, int fg = 7, int bg = 0) {
        screen.setColors(fg, bg);
        screen.moveCursor(row, column);
        screen.printText(cp437Text);
    }
    void put(int row, int column, std::uint8_t code, int fg = 7, int bg = 0) {
        const char text[] = {static_cast<char>(code), '\0'};
        print(row, column, std::string_view(text, 1), fg, bg);
    }
    void showTitle() {
        platform.type(" ");
        titleScreen(console);
    }
};

// Every test of the fixture runs at each font size.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelScreenTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<FontSize>& info) {
                             return sizeName(info.param);
                         });

// ---- the palette and the image ---------------------------------------------

TEST(PixelPalette, IsTheVgaTextPaletteAsRgbaBytes) {
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        unsigned char bytes[4];
        std::memcpy(bytes, &kPalette[static_cast<std::size_t>(i)], 4);
        const std::uint32_t rgbValue = static_cast<std::uint32_t>(bytes[0]) << 16 |
                                       static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
        EXPECT_EQ(rgbValue, expected[i]) << "colour " << i;
        EXPECT_EQ(bytes[3], 0xFF) << "colour " << i << " is opaque";
    }
}

TEST_P(PixelScreenTest, ImagesAre640x400To1280x800By80Pixels) {
    const FontSize size = GetParam();
    const std::map<FontSize, int> widths = {{FontSize::Small, 640},
                                            {FontSize::Cell10x20, 800},
                                            {FontSize::Medium, 960},
                                            {FontSize::Cell14x28, 1120},
                                            {FontSize::Large, 1280}};
    for (int width : {80, 40}) {
        screen.setWidth(width);
        const Image image = render(screen, size, false);
        const int w = widths.at(size);
        EXPECT_EQ(image.width, w) << sizeName(size) << " " << width;
        EXPECT_EQ(image.height, w * 5 / 8) << sizeName(size) << " " << width;
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(w * w * 5 / 8));
        EXPECT_EQ(cellWidth(size, width) * width, w);
        EXPECT_EQ(cellHeight(size) * TextScreen::kRows, w * 5 / 8);
    }
}

// ---- glyphs ------------------------------------------------------------------

TEST_P(PixelScreenTest, A80ColumnGlyphIsTheBakedFontAtItsCell) {
    const struct {
        std::uint8_t code;
        int row, column;
    } cases[] = {{'A', 1, 1}, {'g', 25, 80}, {0x82 /* é */, 12, 40}, {'W', 7, 3}};
    const FontSize size = GetParam();
    for (const auto& c : cases) {
        screen.clearScreen();
        put(c.row, c.column, c.code);
        const Image image = render(screen, size, false);
        const CellBox box = cellBox(size, 80, c.row, c.column);
        int lit = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool inCell =
                    x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                bool expected = false;
                if (inCell) {
                    const int gy = y - box.y, gx = x - box.x;
                    expected = (bakedRow(size, c.code, gy) >> (box.width - 1 - gx)) & 1;
                }
                lit += expected;
                ASSERT_EQ(image.at(x, y), expected ? kPalette[7] : kBlack)
                    << sizeName(size) << " code " << int(c.code) << " at " << x << "," << y;
            }
        }
        EXPECT_GT(lit, 10) << sizeName(size) << " code " << int(c.code);
    }
}

TEST_P(PixelScreenTest, A40ColumnCellIsTwo80ColumnCellsWithColumnsDoubled) {
    // Letters, an accent, a shade, lines and blocks that touch the cell's edges.
    const std::uint8_t codes[] = {'A', 'm', 0x85 /* à */, 0xB1, 0xBA, 0xC5, 0xDB, 0xDD, 0xDE, 0xCE};
    const FontSize size = GetParam();
    for (std::uint8_t code : codes) {
        screen.setWidth(80);
        put(5, 9, code);  // columns 9 and 10 of 80 are column 5 of 40
        const Image narrow = render(screen, size, false);
        screen.setWidth(40);
        put(5, 5, code);
        const Image wide = render(screen, size, false);
        const CellBox n = cellBox(size, 80, 5, 9);
        const CellBox w = cellBox(size, 40, 5, 5);
        ASSERT_EQ(w.x, n.x) << "the 40-column cell starts where the 80-column pair does";
        ASSERT_EQ(w.width, 2 * n.width);
        int lit = 0;
        for (int y = 0; y < n.height; ++y) {
            for (int x = 0; x < w.width; ++x) {
                ASSERT_EQ(wide.at(w.x + x, w.y + y), narrow.at(n.x + x / 2, n.y + y))
                    << sizeName(size) << " code " << int(code) << " at " << x << "," << y;
                lit += wide.at(w.x + x, w.y + y) != kBlack;
            }
        }
        EXPECT_GT(lit, 0) << sizeName(size) << " code " << int(code);
        // Nothing else is drawn.
        int litOutside = 0;
        for (int y = 0; y < wide.height; ++y)
            for (int x = 0; x < wide.width; ++x)
                if (x < w.x || x >= w.x + w.width || y < w.y || y >= w.y + w.height)
                    litOutside += wide.at(x, y) != kBlack;
        EXPECT_EQ(litOutside, 0) << sizeName(size) << " code " << int(code);
    }
}

// The controls a screen acts on (bell, tab, line ends, cursor moves) never
// sit in a cell; their glyphs are read from glyphRow, the others drawn too.
bool isControl(int code) {
    return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

TEST_P(PixelScreenTest, EveryCodeHasItsOwnGlyphAndOnly0And32And255AreBlank) {
    const FontSize size = GetParam();
    screen.clearScreen();
    const int w = cellWidth(size, 80), h = cellHeight(size);
    // A chart: 16 codes a row, every other cell, rows 2 to 17.
    const auto place = [](int code) { return std::pair{2 + code / 16, 2 + (code % 16) * 2}; };
    for (int code = 0; code < 256; ++code)
        if (!isControl(code))
            put(place(code).first, place(code).second, static_cast<std::uint8_t>(code));
    const Image image = render(screen, size, false);
    saveShot(image, "codes-" + sizeName(size));
    std::set<std::vector<std::string>> seen;
    for (int code = 0; code < 256; ++code) {
        std::vector<std::string> glyph;
        for (int y = 0; y < h; ++y) {
            std::string line;
            const std::uint32_t bits = glyphRow(size, static_cast<std::uint8_t>(code), y);
            for (int x = 0; x < w; ++x) line += bits >> (w - 1 - x) & 1 ? '#' : '.';
            glyph.push_back(line);
        }
        if (!isControl(code)) {
            const auto [row, column] = place(code);
            EXPECT_EQ(cellPattern(image, cellBox(size, 80, row, column), kBlack), glyph)
                << sizeName(size) << " code " << code << " is drawn as its glyph";
        }
        const bool blank = code == 0 || code == 32 || code == 255;
        if (blank) {
            EXPECT_EQ(litCount(glyph), 0) << sizeName(size) << " code " << code;
        } else {
            EXPECT_GT(litCount(glyph), 0) << sizeName(size) << " code " << code;
            EXPECT_TRUE(seen.insert(glyph).second)
                << sizeName(size) << " code " << code << " looks like an earlier code";
        }
    }
    EXPECT_EQ(seen.size(), 253u) << sizeName(size);
}

TEST_P(PixelScreenTest, LinesAndBlocksReachTheCellEdgesWhereTheirNeighboursDo) {
    // For each line code, what crosses each edge of its cell: nothing, a
    // single line or a double one, exactly where ─ │ or ═ ║ cross it; for
    // each block, the whole edge or half of it. Two cells whose touching
    // edges say the same thing then join without a gap.
    const struct {
        std::uint8_t code;
        const char* name;
        int top, bottom, left, right;  // 0 none, 1 single, 2 double
    } cases[] = {
        {0xB3, "│", 1, 1, 0, 0}, {0xB4, "┤", 1, 1, 1, 0}, {0xB5, "╡", 1, 1, 2, 0},
        {0xB6, "╢", 2, 2, 1, 0}, {0xB7, "╖", 0, 2, 1, 0}, {0xB8, "╕", 0, 1, 2, 0},
        {0xB9, "╣", 2, 2, 2, 0}, {0xBA, "║", 2, 2, 0, 0}, {0xBB, "╗", 0, 2, 2, 0},
        {0xBC, "╝", 2, 0, 2, 0}, {0xBD, "╜", 2, 0, 1, 0}, {0xBE, "╛", 1, 0, 2, 0},
        {0xBF, "┐", 0, 1, 1, 0}, {0xC0, "└", 1, 0, 0, 1}, {0xC1, "┴", 1, 0, 1, 1},
        {0xC2, "┬", 0, 1, 1, 1}, {0xC3, "├", 1, 1, 0, 1}, {0xC4, "─", 0, 0, 1, 1},
        {0xC5, "┼", 1, 1, 1, 1}, {0xC6, "╞", 1, 1, 0, 2}, {0xC7, "╟", 2, 2, 0, 1},
        {0xC8, "╚", 2, 0, 0, 2}, {0xC9, "╔", 0, 2, 0, 2}, {0xCA, "╩", 2, 0, 2, 2},
        {0xCB, "╦", 0, 2, 2, 2}, {0xCC, "╠", 2, 2, 0, 2}, {0xCD, "═", 0, 0, 2, 2},
        {0xCE, "╬", 2, 2, 2, 2}, {0xCF, "╧", 1, 0, 2, 2}, {0xD0, "╨", 2, 0, 1, 1},
        {0xD1, "╤", 0, 1, 2, 2}, {0xD2, "╥", 0, 2, 1, 1}, {0xD3, "╙", 2, 0, 0, 1},
        {0xD4, "╘", 1, 0, 0, 2}, {0xD5, "╒", 0, 1, 0, 2}, {0xD6, "╓", 0, 2, 0, 1},
        {0xD7, "╫", 2, 2, 1, 1}, {0xD8, "╪", 1, 1, 2, 2}, {0xD9, "┘", 1, 0, 1, 0},
        {0xDA, "┌", 0, 1, 0, 1},
    };
    const FontSize size = GetParam();
    for (int width : {80, 40}) {
        screen.setWidth(width);
        const auto patternOf = [&](std::uint8_t code) {
            put(10, 10, code);
            return cellPattern(render(screen, size, false), cellBox(size, width, 10, 10), kBlack);
        };
        const auto columnOf = [](const std::vector<std::string>& p, bool last) {
            std::string edge;
            for (const std::string& row : p) edge += last ? row.back() : row.front();
            return edge;
        };
        // The edges lines cross: where ─ and ═ cross a side, where │ and
        // ║ cross the top; a half block's side is half lit.
        const auto across = [&](std::uint8_t code) { return columnOf(patternOf(code), false); };
        const auto down = [&](std::uint8_t code) { return patternOf(code).front(); };
        const std::string none(static_cast<std::size_t>(cellHeight(size)), '.');
        const std::string full(static_cast<std::size_t>(cellHeight(size)), '#');
        const std::string noneTop(static_cast<std::size_t>(cellWidth(size, width)), '.');
        const std::string fullTop(static_cast<std::size_t>(cellWidth(size, width)), '#');
        const std::string sides[] = {none, across(0xC4), across(0xCD)};
        const std::string tops[] = {noneTop, down(0xB3), down(0xBA)};
        for (const auto& c : cases) {
            const auto p = patternOf(c.code);
            const std::string where = sizeName(size) + " " + std::to_string(width) + " " + c.name;
            EXPECT_EQ(p.front(), tops[c.top]) << where << " top";
            EXPECT_EQ(p.back(), tops[c.bottom]) << where << " bottom";
            EXPECT_EQ(columnOf(p, false), sides[c.left]) << where << " left";
            EXPECT_EQ(columnOf(p, true), sides[c.right]) << where << " right";
        }
        // Blocks: a full side, or half of one.
        std::string lower = none, upper = none, leftHalf = noneTop, rightHalf = noneTop;
        for (std::size_t i = 0; i < none.size(); ++i)
            (i < none.size() / 2 ? upper : lower)[i] = '#';
        for (std::size_t i = 0; i < noneTop.size(); ++i)
            (i < noneTop.size() / 2 ? leftHalf : rightHalf)[i] = '#';
        const struct {
            std::uint8_t code;
            const char* name;
            std::string top, bottom, left, right;
        } blocks[] = {
            {0xDB, "█", fullTop, fullTop, full, full},
            {0xDC, "▄", noneTop, fullTop, lower, lower},
            {0xDF, "▀", fullTop, noneTop, upper, upper},
            {0xDD, "▌", leftHalf, leftHalf, full, none},
            {0xDE, "▐", rightHalf, rightHalf, none, full},
        };
        for (const auto& b : blocks) {
            const auto p = patternOf(b.code);
            const std::string where = sizeName(size) + " " + std::to_string(width) + " " + b.name;
            EXPECT_EQ(p.front(), b.top) << where << " top";
            EXPECT_EQ(p.back(), b.bottom) << where << " bottom";
            EXPECT_EQ(columnOf(p, false), b.left) << where << " left";
            EXPECT_EQ(columnOf(p, true), b.right) << where << " right";
        }
        // A single line crosses an edge once, a double one twice, with
        // the same gap across as down.
        const auto runs = [](const std::string& edge) {
            std::vector<int> starts;
            for (std::size_t i = 0; i < edge.size(); ++i)
                if (edge[i] == '#' && (i == 0 || edge[i - 1] == '.'))
                    starts.push_back(static_cast<int>(i));
            return starts;
        };
        EXPECT_EQ(runs(sides[1]).size(), 1u);
        EXPECT_EQ(runs(tops[1]).size(), 1u);
        ASSERT_EQ(runs(sides[2]).size(), 2u);
        ASSERT_EQ(runs(tops[2]).size(), 2u);
        const int scale = width == 40 ? 2 : 1;  // columns are doubled at 40
        EXPECT_EQ((runs(sides[2])[1] - runs(sides[2])[0]) * scale,
                  runs(tops[2])[1] - runs(tops[2])[0])
            << sizeName(size) << " " << width;
    }
}

TEST_P(PixelScreenTest, ShadesAreDitherPatternsThatTile) {
    const struct {
        std::uint8_t code;
        const char* name;
        int percent;
    } cases[] = {{0xB0, "░", 25}, {0xB1, "▒", 50}, {0xB2, "▓", 75}};
    const FontSize size = GetParam();
    for (const auto& c : cases) {
        screen.setWidth(80);
        for (int column = 1; column <= 4; ++column)
            for (int row = 1; row <= 2; ++row) put(row, column, c.code);
        const Image image = render(screen, size, false);
        const int w = cellWidth(size, 80), h = cellHeight(size);
        int lit = 0;
        for (int y = 0; y < 2 * h; ++y) {
            for (int x = 0; x < 4 * w; ++x) {
                lit += image.at(x, y) != kBlack;
                // A pattern that repeats every 4 dots across and 2 down
                // (a dot is one pixel, two large), or 2 across and 4 down
                // in a cell of 10 or 14 pixels, runs on unchanged from cell
                // to cell.
                const int dot = size == FontSize::Large ? 2 : 1;
                const bool turned = w == 10 || w == 14;
                const int across = (turned ? 2 : 4) * dot, down = (turned ? 4 : 2) * dot;
                if (x + across < 4 * w) {
                    ASSERT_EQ(image.at(x, y), image.at(x + across, y))
                        << sizeName(size) << " " << c.name << " at " << x << "," << y;
                }
                if (y + down < 2 * h) {
                    ASSERT_EQ(image.at(x, y), image.at(x, y + down))
                        << sizeName(size) << " " << c.name << " at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(lit * 100 / (8 * w * h), c.percent) << sizeName(size) << " " << c.name;
    }
}

// ---- colours and the cursor ----------------------------------------------

TEST_P(PixelScreenTest, CellsTakeTheirForegroundAndBackgroundColours) {
    const struct {
        int fg, bg;
        int shownFg, shownBg;
        const char* what;
    } cases[] = {
        {7, 0, 7, 0, "light grey on black"},
        {0, 7, 0, 7, "inverse, black on light grey"},
        {6, 0, 6, 0, "brown"},
        {14, 1, 14, 1, "yellow on blue"},
        {15, 4, 15, 4, "white on red"},
        {30, 1, 14, 1, "blinking yellow, shown steadily"},
        {10, 9, 10, 1, "background 9 is 1"},
    };
    const FontSize size = GetParam();
    for (int width : {80, 40}) {
        for (const auto& c : cases) {
            screen.setWidth(width);
            print(3, 4, "H", c.fg, c.bg);
            const Image image = render(screen, size, false);
            const CellBox b = cellBox(size, width, 3, 4);
            std::set<Pixel> colours;
            for (int y = b.y; y < b.y + b.height; ++y)
                for (int x = b.x; x < b.x + b.width; ++x) colours.insert(image.at(x, y));
            const std::set<Pixel> expected = {kPalette[static_cast<std::size_t>(c.shownFg)],
                                              kPalette[static_cast<std::size_t>(c.shownBg)]};
            EXPECT_EQ(colours, expected) << sizeName(size) << " " << width << " " << c.what;
            // A dot of the H's glyph in the foreground, its corner in the background.
            int dotX = -1, dotY = 0;
            for (int y = 0; y < cellHeight(size) && dotX < 0; ++y)
                for (int x = 0; x < cellWidth(size, 80) && dotX < 0; ++x)
                    if (glyphRow(size, 'H', y) >> (cellWidth(size, 80) - 1 - x) & 1) {
                        dotX = x * (width == 40 ? 2 : 1);
                        dotY = y;
                    }
            ASSERT_GE(dotX, 0);
            EXPECT_EQ(image.at(b.x + dotX, b.y + dotY),
                      kPalette[static_cast<std::size_t>(c.shownFg)])
                << c.what;
            EXPECT_EQ(image.at(b.x, b.y), kPalette[static_cast<std::size_t>(c.shownBg)]) << c.what;
        }
    }
}

TEST_P(PixelScreenTest, AnInverseCueFillsItsCellsEdgeToEdge) {
    screen.setWidth(40);
    print(12, 5, " ESPACE ", 0, 7);
    const FontSize size = GetParam();
    const Image image = render(screen, size, false);
    const CellBox first = cellBox(size, 40, 12, 5), last = cellBox(size, 40, 12, 12);
    // The grey band is unbroken from the first cell's left edge to the
    // last one's right edge, on the top and bottom scan lines.
    for (int y : {first.y, first.y + first.height - 1})
        for (int x = first.x; x < last.x + last.width; ++x)
            ASSERT_EQ(image.at(x, y), kPalette[7]) << sizeName(size) << " " << x << "," << y;
    EXPECT_EQ(image.at(first.x - 1, first.y), kBlack);
    EXPECT_EQ(image.at(last.x + last.width, first.y), kBlack);
}

TEST_P(PixelScreenTest, TheCursorIsAnUnderlineInItsCellsForeground) {
    const struct {
        bool visible, on;
        bool drawn;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    const FontSize size = GetParam();
    for (int width : {80, 40}) {
        for (const auto& c : cases) {
            screen.setWidth(width);
            print(6, 3, "x", 14, 1);
            put(6, 4, ' ', 14, 1);
            screen.moveCursor(6, 4);
            screen.setCursorVisible(c.visible ? 1 : 0);
            const Image with = render(screen, size, c.on);
            screen.setCursorVisible(0);
            const Image without = render(screen, size, true);
            const CellBox b = cellBox(size, width, 6, 4);
            const std::map<FontSize, int> kLines = {{FontSize::Small, 2},
                                                    {FontSize::Cell10x20, 2},
                                                    {FontSize::Medium, 3},
                                                    {FontSize::Cell14x28, 3},
                                                    {FontSize::Large, 4}};
            const int lines = kLines.at(size);
            ASSERT_EQ(cursorLines(size), lines);
            const std::string where = sizeName(size) + " " + std::to_string(width) +
                                      (c.visible ? " visible" : " hidden") +
                                      (c.on ? " on" : " off");
            int differing = 0;
            for (int y = 0; y < with.height; ++y) {
                for (int x = 0; x < with.width; ++x) {
                    const bool underline = c.drawn && x >= b.x && x < b.x + b.width &&
                                           y >= b.y + b.height - lines && y < b.y + b.height;
                    if (underline) {
                        ASSERT_EQ(with.at(x, y), kPalette[14]) << where << " " << x << "," << y;
                    } else {
                        ASSERT_EQ(with.at(x, y), without.at(x, y)) << where << " " << x << "," << y;
                    }
                    differing += with.at(x, y) != without.at(x, y);
                }
            }
            EXPECT_EQ(differing, c.drawn ? b.width * lines : 0) << where;
        }
    }
}

TEST_P(PixelScreenTest, TheCursorGoesWhereTheScreenPlacesIt) {
    // After a write into the last column of row 24, the screen places the
    // cursor at row 24, column 1 until the pending scroll.
    screen.moveCursor(24, 80);
    screen.printText("z");
    ASSERT_TRUE(screen.wrapPending());
    screen.setCursorVisible(1);
    const FontSize size = GetParam();
    const Image image = render(screen, size, true);
    const CellBox b = cellBox(size, 80, screen.cursorRow(), screen.cursorColumn());
    EXPECT_EQ(b.y, 23 * cellHeight(size));
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(image.at(b.x, b.y + b.height - 1), kPalette[7]) << sizeName(size);
    EXPECT_EQ(image.at(b.x, b.y + b.height - cursorLines(size) - 1), kBlack) << sizeName(size);
}

TEST(CursorPhase, BlinksSixteenFramesOnAndSixteenOffAt70Hz) {
    const struct {
        std::chrono::nanoseconds at;
        bool on;
    } cases[] = {
        {0ns, true},    {100ms, true},  {228ms, true},    {229ms, false},
        {400ms, false}, {457ms, false}, {458ms, true},    {685ms, true},
        {686ms, false}, {10s, false},   {10'100ms, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursorPhase(c.at), c.on) << std::chrono::duration<double>(c.at).count() << " s";
}

// ---- the title screen ---------------------------------------------------------

TEST_P(PixelScreenTest, TheTitleFramesJoinWithoutGaps) {
    showTitle();
    // The single frame, columns 17-63, rows 1-12 with its divider on row 8;
    // the double box, columns 2-77, rows 14-17.
    const FontSize size = GetParam();
    const Image image = render(screen, size, false);
    saveShot(image, "title-" + sizeName(size));
    const auto frame = components(image, size, 80, borderCells(1, 17, 12, 63));
    EXPECT_EQ(frame.count, 1) << sizeName(size) << ": the frame is one unbroken line";
    for (auto [row, column] : {std::pair{1, 17}, {1, 63}, {12, 17}, {12, 63}, {8, 17}})
        EXPECT_EQ(labelsIn(frame, image, cellBox(size, 80, row, column)).size(), 1u)
            << sizeName(size) << " corner " << row << "," << column;
    std::vector<std::pair<int, int>> divider;
    for (int column = 17; column <= 63; ++column) divider.emplace_back(8, column);
    EXPECT_EQ(components(image, size, 80, divider).count, 1)
        << sizeName(size) << ": the divider ├─┤ is one line";

    const auto box = components(image, size, 80, borderCells(14, 2, 17, 77));
    EXPECT_EQ(box.count, 2) << sizeName(size) << ": the double box is two unbroken rings";
    for (auto [row, column] : {std::pair{14, 2}, {14, 77}, {17, 2}, {17, 77}, {15, 2}, {16, 77}})
        EXPECT_EQ(labelsIn(box, image, cellBox(size, 80, row, column)), (std::set<int>{1, 2}))
            << sizeName(size) << " box cell " << row << "," << column;
    // Both rings run along the whole top edge: two lines at a fixed gap.
    const CellBox top = cellBox(size, 80, 14, 40);
    std::vector<int> lines;
    for (int y = top.y; y < top.y + top.height; ++y)
        if (image.at(top.x, y) != kBlack) lines.push_back(y - top.y);
    for (int column = 3; column <= 76; ++column) {
        const CellBox b = cellBox(size, 80, 14, column);
        std::vector<int> here;
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                if (image.at(x, y) != kBlack && x == b.x) here.push_back(y - b.y);
        EXPECT_EQ(here, lines) << sizeName(size) << " column " << column;
    }
}

TEST_P(PixelScreenTest, TheTitleLogoLettersAreSolidBlocks) {
    showTitle();
    // Rows 3-6 hold the eight letters of ORBELINE in block characters, one
    // blank column between letters: each letter is one piece (the slants of
    // R and N are blocks that meet at a corner).
    std::vector<std::pair<int, int>> letters;
    for (int row = 3; row <= 6; ++row)
        for (int column = 18; column <= 62; ++column) letters.emplace_back(row, column);
    // The stripes of row 2 and the shadow of row 7 touch the frame or are
    // dithered; the letters alone are counted.
    const FontSize size = GetParam();
    const Image image = render(screen, size, false);
    const auto pieces = components(image, size, 80, letters, true);
    EXPECT_EQ(pieces.count, 8) << sizeName(size);
    // The O (columns 21-24): its four rows are one ring.
    const auto o = labelsIn(pieces, image, cellBox(size, 80, 3, 22));
    EXPECT_EQ(o, labelsIn(pieces, image, cellBox(size, 80, 6, 22))) << sizeName(size);
    EXPECT_EQ(o, labelsIn(pieces, image, cellBox(size, 80, 4, 21))) << sizeName(size);
    EXPECT_EQ(o, labelsIn(pieces, image, cellBox(size, 80, 5, 24))) << sizeName(size);
    // The stripe of row 2 is one solid band across the logo's left.
    std::vector<std::pair<int, int>> stripe;
    for (int column = 18; column <= 31; ++column) stripe.emplace_back(2, column);
    EXPECT_EQ(components(image, size, 80, stripe).count, 1) << sizeName(size);
}

TEST_P(PixelScreenTest, TheSplashBoxJoinsAt40Columns) {
    platform.type(" ");
    screen.setWidth(40);
    splashScreen(console);
    const FontSize size = GetParam();
    const Image image = render(screen, size, false);
    saveShot(image, "splash-" + sizeName(size));
    // The box: columns 11-30, rows 9-13.
    const auto box = components(image, size, 40, borderCells(9, 11, 13, 30));
    EXPECT_EQ(box.count, 2) << sizeName(size);
    // 40 columns fill the width: the box's right side is past the middle.
    const CellBox right = cellBox(size, 40, 11, 30);
    EXPECT_GT(right.x, image.width * 5 / 8);
}

TEST_P(PixelScreenTest, AccentsAndAnInverseCueAt40Columns) {
    screen.setWidth(40);
    print(3, 2, "Élève : é è ê à ç ù â î ô û"_cp);
    print(5, 2, "le chat mange la souris"_cp);
    print(7, 2, " ESPACE "_cp, 0, 7);
    print(9, 2, "ÇA VA ? Noël, où, être"_cp);
    screen.moveCursor(11, 5);
    screen.setCursorVisible(1);
    const FontSize size = GetParam();
    const Image image = render(screen, size, true);
    saveShot(image, "forty-" + sizeName(size));
    // Each accented letter differs from its plain letter only above the
    // x-height: the accent sits on top of the same letter.
    const struct {
        const char* accented;
        char plain;
    } pairs[] = {{"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"à", 'a'}, {"ù", 'u'},
                 {"â", 'a'}, {"î", 'i'}, {"ô", 'o'}, {"û", 'u'}};
    for (const auto& p : pairs) {
        print(20, 1, cp437::fromUtf8(p.accented));
        print(20, 2, std::string(1, p.plain));
        const Image two = render(screen, size, false);
        const auto a = cellPattern(two, cellBox(size, 40, 20, 1), kBlack);
        const auto b = cellPattern(two, cellBox(size, 40, 20, 2), kBlack);
        const std::size_t half = a.size() / 2;
        int accentDots = 0;
        for (std::size_t y = 0; y < a.size(); ++y) {
            if (y >= half) {
                EXPECT_EQ(a[y], b[y]) << sizeName(size) << " " << p.accented;
            }
            for (std::size_t x = 0; x < a[y].size(); ++x)
                accentDots += a[y][x] == '#' && b[y][x] == '.';
        }
        EXPECT_GT(accentDots, 0) << sizeName(size) << " " << p.accented;
    }
}

// ---- lettres espacées ----------------------------------------------------------

// A spaced cell at 40 columns: the letter at its 80-column width in the
// middle of the double-width cell, as tall as before, its colours where they
// were; lines and blocks stay wide so that they still join.
TEST_P(PixelScreenTest, ASpacedLetterIsItsOwnWidthInTheMiddleOfItsCell) {
    const FontSize size = GetParam();
    const std::uint8_t codes[] = {'A', 'm', 'l', 'W', 0x82 /* é */, '7', '.', 0xB1, 0xC5, 0xDB};
    for (std::uint8_t code : codes) {
        for (const auto& [fg, bg] : {std::pair{7, 0}, std::pair{0, 7}}) {
            screen.setWidth(80);
            put(5, 9, code, fg, bg);
            const Image narrow = render(screen, size, false);
            screen.setWidth(40);
            put(5, 5, code, fg, bg);
            const Image usual = render(screen, size, false);
            screen.setLetterSpacing(true);
            put(5, 5, code, fg, bg);
            screen.setLetterSpacing(false);
            const Image spaced = render(screen, size, false);
            const CellBox n = cellBox(size, 80, 5, 9), w = cellBox(size, 40, 5, 5);
            const bool drawn = code >= 176 && code <= 223;
            const int margin = n.width / 2;
            for (int y = 0; y < w.height; ++y)
                for (int x = 0; x < w.width; ++x) {
                    const Pixel background = kPalette[static_cast<std::size_t>(bg)];
                    const Pixel expected = drawn ? usual.at(w.x + x, w.y + y)
                                           : x >= margin && x < margin + n.width
                                               ? narrow.at(n.x + x - margin, n.y + y)
                                               : background;
                    ASSERT_EQ(spaced.at(w.x + x, w.y + y), expected)
                        << sizeName(size) << " code " << int(code) << " colours " << fg << "/" << bg
                        << " at " << x << "," << y;
                }
            // Nothing else moves.
            for (int y = 0; y < spaced.height; ++y)
                for (int x = 0; x < spaced.width; ++x)
                    if (x < w.x || x >= w.x + w.width || y < w.y || y >= w.y + w.height) {
                        ASSERT_EQ(spaced.at(x, y), usual.at(x, y)) << sizeName(size);
                    }
        }
    }
}

TEST_P(PixelScreenTest, SpacingChangesNothingAt80ColumnsNorInTheBlanksOfAClear) {
    const FontSize size = GetParam();
    screen.setWidth(80);
    print(3, 2, "le chat");
    const Image usual = render(screen, size, false);
    screen.clearScreen();
    screen.setLetterSpacing(true);
    print(3, 2, "le chat");
    EXPECT_TRUE(render(screen, size, false).pixels == usual.pixels) << sizeName(size);
    screen.setWidth(40);
    screen.clearScreen();
    const Image blank = render(screen, size, false);
    EXPECT_FALSE(screen.cell(3, 2).spaced) << "a clear leaves no spaced cell";
    screen.setLetterSpacing(false);
    EXPECT_TRUE(render(screen, size, false).pixels == blank.pixels) << sizeName(size);
}

// The small font's row "il" both ways, as the teacher sees it in the guide.
TEST(PixelSpacedLetters, TheSmallFontsIlUsualAndSpaced) {
    ScriptedPlatform platform;
    Console console{platform};
    TextScreen& screen = console.screen;
    screen.setWidth(40);
    screen.moveCursor(1, 1);
    screen.printText("il");
    screen.moveCursor(2, 1);
    screen.setLetterSpacing(true);
    screen.printText("il");
    const Image image = render(screen, FontSize::Small, false);
    const auto rowPattern = [&](int row) {
        std::vector<std::string> lines;
        for (int y = (row - 1) * 16; y < row * 16; ++y) {
            std::string line;
            for (int x = 0; x < 32; ++x) line += image.at(x, y) == kBlack ? '.' : '#';
            lines.push_back(line);
        }
        return lines;
    };
    // One scan line a row.
    // clang-format off
    const std::vector<std::string> usual = {
        "................................",
        "................................",
        "......##............####........",
        "......##..............##........",
        "......................##........",
        "....####..............##........",
        "......##..............##........",
        "......##..............##........",
        "......##..............##........",
        "......##..............##........",
        "......##..............##........",
        "....######..........######......",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    const std::vector<std::string> spaced = {
        "................................",
        "................................",
        ".......#..............##........",
        ".......#...............#........",
        ".......................#........",
        "......##...............#........",
        ".......#...............#........",
        ".......#...............#........",
        ".......#...............#........",
        ".......#...............#........",
        ".......#...............#........",
        "......###.............###.......",
        "................................",
        "................................",
        "................................",
        "................................",
    };
    // clang-format on
    EXPECT_EQ(rowPattern(1), usual);
    EXPECT_EQ(rowPattern(2), spaced);
}

// An evaluation list for a pupil with the measure: the same rows, columns
// and colours, each letter apart. (ORBELINE_PIXEL_SHOTS keeps both looks.)
TEST_P(PixelScreenTest, AnEvaluationListWithSpacedLettersKeepsItsRowsColumnsAndColours) {
    const FontSize size = GetParam();
    const char* words[] = {"maison", "chat",   "soleil", "jardin", "école", "porte",  "lune",
                           "arbre",  "pomme",  "fleur",  "livre",  "table", "oiseau", "route",
                           "neige",  "mer",    "cheval", "ami",    "forêt", "train",  "pain",
                           "lait",   "rose",   "bateau", "vélo",   "nuage", "pluie",  "ville",
                           "robe",   "lapin",  "ours",   "poule",  "tigre", "loup",   "sac",
                           "verre",  "chaise", "lampe",  "fusée",  "camion"};
    SearchList list(40);
    for (int k = 1; k <= 40; ++k) list.slot(k) = cp437::fromUtf8(words[k - 1]);
    const auto draw = [&](bool spaced) {
        screen.setWidth(40);
        screen.setLetterSpacing(spaced);
        showCue(console, list.slot(17));
        showTwoColumnList(console, list);
        screen.setLetterSpacing(false);
        return render(screen, size, false);
    };
    const Image usual = draw(false);
    const Image spaced = draw(true);
    saveShot(usual, "list-usual-" + sizeName(size));
    saveShot(spaced, "list-spaced-" + sizeName(size));
    EXPECT_FALSE(usual.pixels == spaced.pixels);
    // Cell by cell: the background where it was; in a spaced cell what is
    // lit lies in the middle half, as many lit pixels as the letter's own;
    // the numbers and their full stops as they were (spaced, "10" would
    // read as two numbers).
    const int half = cellWidth(size, 80);
    int spacedCells = 0;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 40; ++column) {
            const CellBox b = cellBox(size, 40, row, column);
            const std::uint8_t code = screen.cell(row, column).code;
            const bool letter = code != ' ' && code != '.' && (code < '0' || code > '9');
            const bool cue = screen.cell(row, column).attribute == 0x70;
            EXPECT_EQ(screen.cell(row, column).spaced, letter || cue)
                << "row " << row << " column " << column;
            if (!screen.cell(row, column).spaced) {
                for (int y = b.y; y < b.y + b.height; ++y)
                    for (int x = b.x; x < b.x + b.width; ++x)
                        ASSERT_EQ(spaced.at(x, y), usual.at(x, y))
                            << sizeName(size) << " row " << row << " column " << column;
                continue;
            }
            spacedCells += letter;
            const Pixel bg = kPalette[(screen.cell(row, column).attribute >> 4) & 7];
            int litUsual = 0, litSpaced = 0;
            for (int y = b.y; y < b.y + b.height; ++y)
                for (int x = b.x; x < b.x + b.width; ++x) {
                    litUsual += usual.at(x, y) != bg;
                    const bool lit = spaced.at(x, y) != bg;
                    litSpaced += lit;
                    const int inCell = x - b.x;
                    if (lit) {
                        ASSERT_TRUE(inCell >= half / 2 && inCell < half / 2 + half)
                            << sizeName(size) << " row " << row << " column " << column;
                    }
                }
            ASSERT_EQ(litUsual, 2 * litSpaced)
                << sizeName(size) << " row " << row << " column " << column;
        }
    EXPECT_EQ(spacedCells, 6 + 193) << "the cue's letters and the words'";
}

// ---- keeping an image current --------------------------------------------------

TEST_P(PixelScreenTest, UpdatesEqualAFreshRenderAfterEveryChange) {
    const auto expectCurrent = [&](PixelScreen& pixels, bool cursorOn, bool changes,
                                   const std::string& step) {
        EXPECT_EQ(pixels.update(screen, cursorOn), changes) << step;
        const Image fresh = render(screen, pixels.size(), cursorOn);
        EXPECT_TRUE(pixels.image().pixels == fresh.pixels) << step;
        EXPECT_EQ(pixels.update(screen, cursorOn), false) << step << ", then nothing";
        EXPECT_EQ(pixels.changed().height, 0) << step << ", then nothing";
    };
    const FontSize size = GetParam();
    screen.setWidth(80);
    screen.clearScreen();
    screen.setCursorVisible(0);
    PixelScreen pixels(size);
    const int ch = cellHeight(size);
    EXPECT_EQ(pixels.image().width, imageWidth(size));
    expectCurrent(pixels, true, false, "a blank screen on the black start");

    showTitle();
    expectCurrent(pixels, true, true, "the title");
    EXPECT_EQ(pixels.changed().y, 0);

    print(10, 30, "abc");
    EXPECT_TRUE(pixels.update(screen, true));
    EXPECT_EQ(pixels.changed().y, 9 * ch) << "only row 10";
    EXPECT_EQ(pixels.changed().height, ch) << "only row 10";
    expectCurrent(pixels, true, false, "row 10 drawn");

    put(25, 80, ' ', 12, 0);  // a blank in another colour: no pixel changes
    expectCurrent(pixels, true, false, "a blank over a blank");

    screen.setCursorVisible(1);
    screen.moveCursor(20, 5);
    expectCurrent(pixels, true, true, "the cursor shown");
    EXPECT_EQ(pixels.update(screen, false), true) << "the cursor blinks off";
    // A blink changes the cursor's lines of its cell alone.
    const int cw = cellWidth(size, 80), lines = cursorLines(size);
    const auto box = [&] {
        const PixelScreen::Box b = pixels.changed();
        return std::vector<int>{b.x, b.y, b.width, b.height};
    };
    EXPECT_EQ(box(), (std::vector<int>{4 * cw, 20 * ch - lines, cw, lines})) << "blinked off";
    expectCurrent(pixels, false, false, "blinked off");
    screen.moveCursor(21, 6);
    expectCurrent(pixels, false, false, "moved while off");
    EXPECT_TRUE(pixels.update(screen, true)) << "on again, elsewhere";
    EXPECT_EQ(box(), (std::vector<int>{5 * cw, 21 * ch - lines, cw, lines})) << "on at 21,6";
    expectCurrent(pixels, true, false, "on again, elsewhere");
    screen.moveCursor(3, 6);
    EXPECT_TRUE(pixels.update(screen, true));
    EXPECT_EQ(box(), (std::vector<int>{5 * cw, 3 * ch - lines, cw, 18 * ch + lines}))
        << "from row 21 to row 3: both cursors' lines";
    print(3, 2, "ab");  // cells change too (the cursor goes to 3,4): the row is drawn whole
    EXPECT_TRUE(pixels.update(screen, true));
    EXPECT_EQ(box(), (std::vector<int>{0, 2 * ch, imageWidth(size), ch}));
    // A cursor over a blank whose colours are one: nothing to see changes.
    put(7, 7, ' ', 4, 4);
    screen.moveCursor(7, 7);
    expectCurrent(pixels, true, true, "the cursor moved to 7,7");
    expectCurrent(pixels, false, false, "blinked off over a red blank: no pixel changes");

    for (int i = 0; i < 30; ++i) {
        screen.printText("line");
        screen.endLine();
    }
    expectCurrent(pixels, true, true, "scrolled");
    screen.setWidth(40);
    print(2, 2, "Bonjour, Zoé"_cp, 14, 1);
    expectCurrent(pixels, true, true, "40 columns");
    print(2, 2, "Bonjour, Zoé"_cp, 14, 1);
    expectCurrent(pixels, true, false, "the same text again");
    screen.setLetterSpacing(true);
    print(2, 2, "Bonjour, Zoé"_cp, 14, 1);
    screen.setLetterSpacing(false);
    expectCurrent(pixels, true, true, "the same text spaced");
    screen.setWidth(80);
    expectCurrent(pixels, true, true, "80 columns again");

    pixels.setSize(otherSize(size));
    EXPECT_EQ(pixels.image().width, imageWidth(otherSize(size)));
    print(4, 4, "x");
    expectCurrent(pixels, true, true, "the other font");
}

TEST_P(PixelScreenTest, RowsRenderedAloneAreTheWholeRendersRowsAndLeaveTheRest) {
    const FontSize size = GetParam();
    showTitle();
    screen.setCursorVisible(1);
    screen.moveCursor(12, 7);
    const Image whole = render(screen, size, true);
    const std::size_t strip =
        static_cast<std::size_t>(imageWidth(size)) * static_cast<std::size_t>(cellHeight(size));
    // Rows 1, 12 (the cursor's) and 25 into an image of another colour.
    Image some;
    some.pixels.assign(whole.pixels.size(), kPalette[5]);
    render(screen, size, true, some, std::bitset<TextScreen::kRows>{}.set(0).set(11).set(24));
    EXPECT_EQ(some.width, whole.width);
    EXPECT_EQ(some.height, whole.height);
    for (std::size_t row = 0; row < TextScreen::kRows; ++row) {
        const bool drawn = row == 0 || row == 11 || row == 24;
        const auto first = static_cast<std::ptrdiff_t>(row * strip);
        const std::vector<Pixel> got(
            some.pixels.begin() + first,
            some.pixels.begin() + first + static_cast<std::ptrdiff_t>(strip));
        const std::vector<Pixel> rendered(
            whole.pixels.begin() + first,
            whole.pixels.begin() + first + static_cast<std::ptrdiff_t>(strip));
        if (drawn) {
            EXPECT_TRUE(got == rendered) << "row " << row + 1 << " as the whole render draws it";
        } else {
            EXPECT_TRUE(got == std::vector<Pixel>(strip, kPalette[5]))
                << "row " << row + 1 << " left as it was";
        }
    }
}

TEST_P(PixelScreenTest, CopyingTheChangedRowsBackMakesTheScreenItWasCopiedFrom) {
    const FontSize size = GetParam();
    screen.setCursorVisible(1);
    PixelScreen start(size);
    start.update(screen, true);
    const Image startImage = start.image();
    // Another screen that drew rows 3 and 4 and moved its cursor from row 1:
    // those rows copied back make it the start again, its image and what it
    // shows.
    PixelScreen kept = start;
    print(3, 1, "abc");
    print(4, 10, "de");
    EXPECT_TRUE(kept.update(screen, true));
    EXPECT_FALSE(kept.image().pixels == startImage.pixels);
    kept.copyFrom(start, std::bitset<TextScreen::kRows>{}.set(0).set(2).set(3));
    EXPECT_TRUE(kept.image().pixels == startImage.pixels);
    // Updated with the same screen, both draw the same rows alike.
    EXPECT_TRUE(kept.update(screen, true));
    EXPECT_TRUE(start.update(screen, true));
    EXPECT_TRUE(kept.image().pixels == start.image().pixels);
    EXPECT_EQ(kept.changed().y, start.changed().y);
    EXPECT_EQ(kept.changed().height, start.changed().height);
    // From a screen of another font, all of it, whatever the rows given.
    PixelScreen other(otherSize(size));
    other.update(screen, false);
    kept.copyFrom(other, {});
    EXPECT_EQ(kept.size(), other.size());
    EXPECT_TRUE(kept.image().pixels == other.image().pixels);
    print(20, 1, "x");
    EXPECT_TRUE(kept.update(screen, false));
    EXPECT_TRUE(kept.image().pixels == render(screen, other.size(), false).pixels);
    EXPECT_EQ(kept.changed().y, 19 * cellHeight(other.size())) << "only row 20";
}

// ---- the window ------------------------------------------------------------

TEST(FitWindow, TheLargestWholeMagnificationCentredOnBlack) {
    const struct {
        int windowWidth, windowHeight;
        FontSize font;
        int magnify, x, y, width, height;
    } cases[] = {
        {640, 400, FontSize::Small, 1, 0, 0, 640, 400},
        {800, 500, FontSize::Cell10x20, 1, 0, 0, 800, 500},
        {800, 600, FontSize::Cell10x20, 1, 0, 50, 800, 500},
        {959, 599, FontSize::Cell10x20, 1, 79, 49, 800, 500},
        {960, 599, FontSize::Cell10x20, 1, 80, 49, 800, 500},
        {300, 200, FontSize::Small, 1, -170, -100, 640, 400},
        {960, 600, FontSize::Medium, 1, 0, 0, 960, 600},
        {1024, 768, FontSize::Medium, 1, 32, 84, 960, 600},
        {1366, 650, FontSize::Medium, 1, 203, 25, 960, 600},  // a browser window
        {1120, 700, FontSize::Cell14x28, 1, 0, 0, 1120, 700},
        {1280, 720, FontSize::Cell14x28, 1, 80, 10, 1120, 700},
        {1366, 768, FontSize::Cell14x28, 1, 123, 34, 1120, 700},  // the school laptop
        {1280, 799, FontSize::Cell14x28, 1, 80, 49, 1120, 700},
        // Small x2 is as large as Large x1: the large font, sharper.
        {1280, 800, FontSize::Large, 1, 0, 0, 1280, 800},
        {1440, 900, FontSize::Large, 1, 80, 50, 1280, 800},
        {1536, 864, FontSize::Large, 1, 128, 32, 1280, 800},
        // 10x20 doubled, for a projector's 1080 lines.
        {1600, 1000, FontSize::Cell10x20, 2, 0, 0, 1600, 1000},
        {1920, 1080, FontSize::Cell10x20, 2, 160, 40, 1600, 1000},
        // Small x3 is as large as Medium x2: the medium font.
        {1920, 1200, FontSize::Medium, 2, 0, 0, 1920, 1200},
        {2560, 1440, FontSize::Cell14x28, 2, 160, 20, 2240, 1400},
        {2560, 1600, FontSize::Large, 2, 0, 0, 2560, 1600},
        {2880, 1800, FontSize::Medium, 3, 0, 0, 2880, 1800},
        {3840, 2160, FontSize::Cell14x28, 3, 240, 30, 3360, 2100},
        {3840, 2400, FontSize::Large, 3, 0, 0, 3840, 2400},
    };
    for (const auto& c : cases) {
        const Fit fit = fitWindow(c.windowWidth, c.windowHeight);
        const std::string where =
            std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight);
        EXPECT_EQ(fit.font, c.font) << where;
        EXPECT_EQ(fit.magnify, c.magnify) << where;
        EXPECT_EQ(fit.x, c.x) << where;
        EXPECT_EQ(fit.y, c.y) << where;
        EXPECT_EQ(fit.width, c.width) << where;
        EXPECT_EQ(fit.height, c.height) << where;
        EXPECT_EQ(fit.width, imageWidth(fit.font) * fit.magnify) << where;
        EXPECT_EQ(fit.height, imageHeight(fit.font) * fit.magnify) << where;
    }
}

// The screens of classrooms and projectors, full screen: the picture fills
// at least nine tenths of the dimension that binds, at a whole number of
// screen pixels per font pixel.
TEST(FitWindow, FullScreenFillsNineTenthsOfCommonScreens) {
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{1280, 800},
                               std::pair{1366, 768}, std::pair{1920, 1080}}) {
        const Fit fit = fitWindow(w, h);
        const std::string where = std::to_string(w) + "x" + std::to_string(h);
        const bool widthBinds = w * kLogicalHeight < h * kLogicalWidth;
        const double filled = widthBinds ? double(fit.width) / w : double(fit.height) / h;
        EXPECT_GE(filled, 0.9) << where << ": " << fit.width << "x" << fit.height;
        EXPECT_LE(fit.width, w) << where;
        EXPECT_LE(fit.height, h) << where;
        EXPECT_EQ(fit.width, imageWidth(fit.font) * fit.magnify) << where;
    }
}

TEST(FitWindow, NoOtherFontAndMagnificationGivesALargerPicture) {
    // Every window from 300x200 to 4000x2600 in steps of 37 and 29 pixels.
    for (int w = 300; w <= 4000; w += 37) {
        for (int h = 200; h <= 2600; h += 29) {
            const Fit fit = fitWindow(w, h);
            const std::string where = std::to_string(w) + "x" + std::to_string(h);
            const bool fits = fit.width <= w && fit.height <= h;
            EXPECT_TRUE(fits || (fit.font == FontSize::Small && fit.magnify == 1)) << where;
            for (FontSize font : kSizes) {
                for (int k = 1; imageWidth(font) * k <= w && imageHeight(font) * k <= h; ++k) {
                    ASSERT_LE(imageWidth(font) * k, fit.width)
                        << where << ": " << sizeName(font) << " x" << k << " fits and is larger";
                    if (imageWidth(font) * k == fit.width) {
                        ASSERT_GE(static_cast<int>(fit.font), static_cast<int>(font))
                            << where << ": " << sizeName(font) << " x" << k
                            << " is as large, in a larger font";
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace orbeline::pixels
