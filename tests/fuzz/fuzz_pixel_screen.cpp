// The pixel screen's incremental update against a full render: arbitrary
// printing, cursor moves and shows, colours, width and font changes and
// blink phases. An input can play hundreds of steps: a whole screen of the
// program, from the seeds.
//
// What is checked:
// - after every step, the part the kept screen reports changed, copied
//   alone into a mirror (as a front-end uploads it), makes the mirror equal
//   the kept image on every text row the step could change, whole: those
//   whose cells changed, where the cursor was and is, all of them after a
//   change of width or font;
// - after the last step, every pixel of the kept image and of the mirror
//   equals the render of the screen, `pixels::render`. The render is drawn
//   afresh for each text row whose cells, width or font differ from the
//   blank screen the input started from, or where the cursor is or was at
//   the start; every other row of it is the start image's row, as render
//   draws a row from its cells, the width, the font and the cursor when it
//   is on that row alone (the start image is checked against a whole
//   render once for each first byte's font and width). So the kept image is
//   compared with the render on every row, and a write outside the boxes
//   it reported shows there. The mirror is compared on every row drawn
//   afresh and every row a box covered; elsewhere it holds the start image,
//   as nothing was copied there. That is the whole comparison of both
//   images with a whole render, with the rows that cannot differ taken from
//   the start image rather than drawn again.
//
// For speed (the images are moved and compared a text row at a time, and
// that is most of the time):
// - every input of one first byte starts from the same kept screen, made
//   new at that font and width and updated once with the blank screen, as
//   a front-end shows it first. Each first byte has its own copy of it and
//   of the mirror, put back to that start after an input by copying the
//   text rows that the input's boxes covered, or all after a change of font:
//   the last check of that input has shown that no other row changed;
// - the first byte picks the width and the font, the smallest for most
//   bytes, so that most inputs draw the smallest image;
// - an input ends at its second step that changes every text row (a change
//   of width or font, a scroll): each costs the drawing, comparing and
//   copying of the whole image, and the screen it leaves is one a shorter
//   input reaches too, so that more of them would only slow the fuzzer.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/run_error.hpp"
#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/fuzz/fuzz_check.hpp"
#include "tests/support/scripted_platform.hpp"

namespace {

namespace pixels = orbeline::pixels;
using orbeline::Cell;
using orbeline::TextScreen;
// Text rows, bit 0 the top one.
using Rows = std::bitset<TextScreen::kRows>;
using Cells = std::array<std::array<Cell, TextScreen::kMaxColumns>, TextScreen::kRows>;

// Bytes 0 to 4 name a font; any other the smallest.
pixels::FontSize fontOf(int byte) {
    return byte < pixels::kFontSizeCount ? static_cast<pixels::FontSize>(byte)
                                         : pixels::FontSize::Small;
}

// The steps that change every text row an input plays.
constexpr int kWholeSteps = 2;

// The step a byte plays: 0 width, 1 cursor move, 2 print, 3 cursor shown,
// 4 colours, 5 blink, 6 font, as the seeds write them; the other 25 bytes
// play the steps that change a few cells, so that most steps test the
// update of a part and few draw all again.
constexpr std::array<int, 32> kSteps = {0, 1, 2, 3, 4, 5, 6, 2, 2, 2, 1, 1, 4, 5, 3, 2,
                                        2, 2, 2, 2, 1, 1, 1, 4, 4, 5, 5, 3, 2, 2, 1, 2};

// A row of cells compared as bytes: a cell has no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

// The pixels of one text row (0-24) of an image of that font.
std::size_t stripOf(pixels::FontSize font) {
    return static_cast<std::size_t>(pixels::imageWidth(font)) *
           static_cast<std::size_t>(pixels::cellHeight(font));
}
bool sameRow(const pixels::Image& a, const pixels::Image& b, std::size_t row,
             pixels::FontSize font) {
    const std::size_t strip = stripOf(font);
    return std::memcmp(a.pixels.data() + row * strip, b.pixels.data() + row * strip,
                       strip * sizeof(pixels::Pixel)) == 0;
}
// `to` made a copy of `from`, or of its text rows marked alone when it is
// as large already: copied with memcpy, not assigned (a vector's assignment
// moves its elements, which the address sanitizer does a byte at a time).
void copyRows(pixels::Image& to, const pixels::Image& from, Rows rows, pixels::FontSize font) {
    if (to.pixels.size() != from.pixels.size()) {
        to.pixels.resize(from.pixels.size());
        rows.set();
    }
    to.width = from.width;
    to.height = from.height;
    const std::size_t strip = stripOf(font);
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows.test(row))
            std::memcpy(to.pixels.data() + row * strip, from.pixels.data() + row * strip,
                        strip * sizeof(pixels::Pixel));
}

// The text row the cursor shows on, as render places it; 0 for none.
int cursorRowOf(const TextScreen& screen, bool cursorOn) {
    return screen.cursorVisible() && cursorOn ? screen.cursorRow() : 0;
}

// The text rows whose cells differ from `cells` in the first `width`.
Rows rowsUnlike(const TextScreen& screen, const Cells& cells, int width) {
    Rows rows;
    for (int row = 1; row <= TextScreen::kRows; ++row)
        rows[static_cast<std::size_t>(row - 1)] =
            std::memcmp(cells[static_cast<std::size_t>(row - 1)].data(), &screen.cell(row, 1),
                        static_cast<std::size_t>(width) * sizeof(Cell)) != 0;
    return rows;
}

// What the screen showed at the last step, to know which text rows a step
// may change: those whose cells changed, where the cursor was and is, all
// after a change of width or font.
struct Shown {
    Cells cells{};
    int width = 0;      // 0: every row changes
    int cursorRow = 0;  // 0: no cursor shown
    // The rows the screen changed since the last call, and the screen as it
    // is now kept.
    Rows take(const TextScreen& screen, bool cursorOn) {
        Rows rows;
        const Cell* now = &screen.cell(1, 1);
        // Most steps change no cell at all: the screen compared whole first.
        const bool cellsChanged =
            width != screen.width() || std::memcmp(cells.data(), now, sizeof cells) != 0;
        if (cellsChanged) {
            rows = width != screen.width() ? Rows{}.set() : rowsUnlike(screen, cells, width);
            std::memcpy(cells.data(), now, sizeof cells);
        }
        const int cursor = cursorRowOf(screen, cursorOn);
        if (cursorRow > 0) rows.set(static_cast<std::size_t>(cursorRow - 1));
        if (cursor > 0) rows.set(static_cast<std::size_t>(cursor - 1));
        width = screen.width();
        cursorRow = cursor;
        return rows;
    }
};

// What the inputs of one first byte (its font and width) start from, and
// the kept screen and mirror they play on, put back to that start after
// each input.
struct Lane {
    bool primed = false;
    pixels::PixelScreen start;  // made new and updated once with the blank screen
    Cells startCells{};
    int startWidth = 0;
    int startCursorRow = 0;
    // Every row of the start image is its first (a blank screen without a
    // cursor): that one row, which stays in the processor's cache, is read
    // for all of them.
    bool uniform = false;
    const pixels::Pixel* startRow(std::size_t row, pixels::FontSize font) const {
        return start.image().pixels.data() + (uniform ? 0 : row * stripOf(font));
    }
    pixels::PixelScreen kept;
    pixels::Image mirror;
    Rows dirty;         // the text rows the last input wrote in both
    bool whole = true;  // all to put back: not used yet, or its font changed
};

// Copies what the box covers from the kept image into the mirror.
void takeBox(pixels::Image& mirror, const pixels::Image& from,
             const pixels::PixelScreen::Box& box) {
    if (box.height == 0) return;
    const auto width = static_cast<std::size_t>(from.width);
    const auto at = [&](int y) { return static_cast<std::size_t>(y) * width; };
    if (box.x == 0 && box.width == from.width) {
        std::memcpy(mirror.pixels.data() + at(box.y), from.pixels.data() + at(box.y),
                    at(box.height) * sizeof(pixels::Pixel));
        return;
    }
    for (int y = box.y; y < box.y + box.height; ++y)
        std::memcpy(mirror.pixels.data() + at(y) + static_cast<std::size_t>(box.x),
                    from.pixels.data() + at(y) + static_cast<std::size_t>(box.x),
                    static_cast<std::size_t>(box.width) * sizeof(pixels::Pixel));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pixels::FontSize;
    orbeline::testing::ScriptedPlatform platform;
    TextScreen screen(platform);
    FuzzReader in{data, size};
    // The first byte: the font in its low bits, 40 columns in its highest.
    const int first = in.byte();
    const FontSize startFont = fontOf(first & 0x7F);
    FontSize font = startFont;
    const bool narrow = first & 0x80;
    if (narrow) screen.setWidth(40);
    // Kept from input to input, so that their memory is not asked for again.
    static std::array<std::array<Lane, 2>, pixels::kFontSizeCount> lanes;
    Lane& lane = lanes[static_cast<std::size_t>(font)][narrow];
    if (!lane.primed) {
        lane.start = pixels::PixelScreen(font);
        lane.start.update(screen, true);
        FUZZ_CHECK(lane.start.image().pixels == pixels::render(screen, font, true).pixels);
        for (int row = 1; row <= TextScreen::kRows; ++row)
            std::memcpy(lane.startCells[static_cast<std::size_t>(row - 1)].data(),
                        &screen.cell(row, 1), sizeof(lane.startCells[0]));
        lane.startWidth = screen.width();
        lane.startCursorRow = cursorRowOf(screen, true);
        lane.uniform = true;
        for (std::size_t row = 1; row < TextScreen::kRows; ++row)
            lane.uniform = lane.uniform &&
                           std::memcmp(lane.start.image().pixels.data(), lane.startRow(row, font),
                                       stripOf(font) * sizeof(pixels::Pixel)) == 0;
        lane.primed = true;
    }
    if (lane.whole) lane.dirty.set();
    lane.kept.copyFrom(lane.start, lane.dirty);
    if (lane.mirror.pixels.size() != lane.start.image().pixels.size()) {
        lane.mirror = lane.start.image();
    } else {
        for (std::size_t row = 0; row < lane.dirty.size(); ++row)
            if (lane.dirty.test(row))
                std::memcpy(lane.mirror.pixels.data() + row * stripOf(font),
                            lane.startRow(row, font), stripOf(font) * sizeof(pixels::Pixel));
    }
    lane.whole = false;
    lane.dirty.reset();
    pixels::PixelScreen& kept = lane.kept;
    // The front-end's copy: the lane's until the font changes, then one of
    // that font, taken whole.
    static std::array<pixels::Image, pixels::kFontSizeCount> otherMirrors;
    pixels::Image* mirror = &lane.mirror;
    bool cursorOn = true;
    Shown shown;
    shown.take(screen, cursorOn);
    int steps = 0;
    int wholeSteps = 0;
    // At least one step, an update with nothing done when the input ends
    // after its font.
    do {
        if (in.more()) {
            try {
                switch (kSteps[static_cast<std::size_t>(in.byte() % 32)]) {
                    case 0:
                        screen.setWidth(in.byte() % 2 ? 40 : 80);
                        break;
                    case 1:
                        screen.moveCursor(1 + in.byte() % 25, 1 + in.byte() % screen.width());
                        break;
                    case 2: {
                        std::string text;
                        for (int n = in.byte() % 8; n > 0; --n)
                            text += static_cast<char>(in.byte());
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
                        font = fontOf(in.byte());
                        if (font != kept.size()) {
                            kept.setSize(font);
                            mirror = &otherMirrors[static_cast<std::size_t>(font)];
                            copyRows(*mirror, kept.image(), Rows{}.set(), font);
                            lane.whole = true;
                            shown.width = 0;
                        }
                        break;
                    }
                }
            } catch (const orbeline::RunError&) {
                // A run error (a code the screen refuses) changes nothing drawn.
            }
        }
        kept.update(screen, cursorOn);
        const pixels::Image& image = kept.image();
        FUZZ_CHECK(image.width == pixels::imageWidth(font) &&
                   image.height == pixels::imageHeight(font) &&
                   image.pixels.size() == static_cast<std::size_t>(image.width) *
                                              static_cast<std::size_t>(image.height) &&
                   mirror->pixels.size() == image.pixels.size());
        const pixels::PixelScreen::Box box = kept.changed();
        FUZZ_CHECK(box.y >= 0 && box.height >= 0 && box.y + box.height <= image.height);
        FUZZ_CHECK(box.x >= 0 && box.width >= 0 && box.x + box.width <= image.width);
        takeBox(*mirror, image, box);
        const int ch = pixels::cellHeight(font);
        if (box.height > 0)
            for (int row = box.y / ch; row <= (box.y + box.height - 1) / ch; ++row)
                lane.dirty.set(static_cast<std::size_t>(row));
        // Every row the step may change, whole: the rest is as the last
        // step left it, checked with all of the image at the end.
        const Rows rows = shown.take(screen, cursorOn);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (!rows.test(row)) continue;
            // A row the box covers whole was copied whole.
            const int top = static_cast<int>(row) * ch;
            if (box.x == 0 && box.width == image.width && box.y <= top &&
                top + ch <= box.y + box.height)
                continue;
            FUZZ_CHECK(sameRow(*mirror, image, row, font));
        }
        if (rows.all()) ++wholeSteps;
    } while (in.more() && ++steps < 256 && wholeSteps < kWholeSteps);
    // The rows of the render drawn afresh: all after a change of font (the
    // start image is of another font, or was left), else those that can
    // differ from the start image's.
    Rows fresh;
    if (lane.whole || screen.width() != lane.startWidth) {
        fresh.set();
    } else {
        fresh = rowsUnlike(screen, lane.startCells, lane.startWidth);
        if (lane.startCursorRow > 0) fresh.set(static_cast<std::size_t>(lane.startCursorRow - 1));
        const int cursor = cursorRowOf(screen, cursorOn);
        if (cursor > 0) fresh.set(static_cast<std::size_t>(cursor - 1));
    }
    // One image for each font, so that its memory is not asked for again.
    static std::array<pixels::Image, pixels::kFontSizeCount> freshImages;
    pixels::Image& render = freshImages[static_cast<std::size_t>(font)];
    pixels::render(screen, font, cursorOn, render, fresh);
    const pixels::Image& image = kept.image();
    FUZZ_CHECK(mirror->width == image.width && mirror->height == image.height &&
               mirror->pixels.size() == image.pixels.size());
    for (std::size_t row = 0; row < fresh.size(); ++row) {
        if (fresh.test(row)) {
            FUZZ_CHECK(sameRow(image, render, row, font));
            FUZZ_CHECK(sameRow(*mirror, render, row, font));
        } else {
            // Here the render is the start image's row; the mirror took
            // nothing where no box was.
            const std::size_t strip = stripOf(font);
            const pixels::Pixel* start = lane.startRow(row, font);
            FUZZ_CHECK(std::memcmp(image.pixels.data() + row * strip, start,
                                   strip * sizeof(pixels::Pixel)) == 0);
            if (lane.dirty.test(row))
                FUZZ_CHECK(std::memcmp(mirror->pixels.data() + row * strip, start,
                                       strip * sizeof(pixels::Pixel)) == 0);
        }
    }
    return 0;
}
