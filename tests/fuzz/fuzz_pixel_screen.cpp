// The pixel screen's incremental update against a full render: arbitrary
// printing, cursor moves and shows, colours, width and font changes and
// blink phases. After every step the part it reports changed, copied alone
// into a mirror (as a front-end uploads it), makes the mirror equal the kept
// image on every text row the step could change (whose cells changed, where
// the cursor was or is, all of them after a change of width or font); after
// the last, the mirror and the kept image equal a fresh render. An input can
// play hundreds of steps: a whole screen of the program, from the seeds.
// The first byte picks the width and the font, the smallest for most
// bytes, so that most inputs draw the smallest image. An input ends at its
// second step that changes every text row (a change of width or font, a
// scroll): each costs the drawing, comparing and copying of the whole image,
// and the screen it leaves is one a shorter input reaches too, so that more
// of them would only slow the fuzzer.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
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

bool samePixels(const pixels::Image& a, const pixels::Image& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(pixels::Pixel)) ==
               0;
}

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

// What the screen showed at the last step, to know which text rows a step
// may change.
struct Shown {
    std::array<std::array<Cell, TextScreen::kMaxColumns>, TextScreen::kRows> cells{};
    int width = 0;      // 0: every row changes
    int cursorRow = 0;  // 0: no cursor shown
    // The rows the screen changes since the last call, marked in `rows`
    // (1-25), and the screen as it is now kept.
    void take(const TextScreen& screen, bool cursorOn,
              std::array<bool, TextScreen::kRows + 1>& rows) {
        const bool all = width != screen.width();
        const int cursor = screen.cursorVisible() && cursorOn ? screen.cursorRow() : 0;
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            auto& kept = cells[static_cast<std::size_t>(row - 1)];
            const std::size_t bytes = static_cast<std::size_t>(screen.width()) * sizeof(Cell);
            const bool changes = all || row == cursorRow || row == cursor ||
                                 std::memcmp(kept.data(), &screen.cell(row, 1), bytes) != 0;
            if (changes) std::memcpy(kept.data(), &screen.cell(row, 1), bytes);
            rows[static_cast<std::size_t>(row)] = changes;
        }
        width = screen.width();
        cursorRow = cursor;
    }
};

// A front-end's copy of the kept image, which takes only the changed box
// of each update. One image for each font, so that its memory is not asked
// for again at every change of font; put back as the next input starts
// from the start image alone where the last one copied into it, when that
// input started from the same one: the rest is that start already.
class Mirror {
public:
    const pixels::Image& image() const { return at(font_).image; }
    // `start` is the start image of that font at that width.
    void reset(const pixels::Image& start, pixels::FontSize size, bool narrow) {
        font_ = size;
        Copy& mine = at(size);
        const std::size_t strip = static_cast<std::size_t>(start.width) *
                                  static_cast<std::size_t>(pixels::cellHeight(size));
        if (mine.whole || mine.narrow != narrow) {
            copy(mine.image, start, 0, start.pixels.size());
        } else {
            for (std::size_t row = 0; row < mine.rows.size(); ++row)
                if (mine.rows[row]) copy(mine.image, start, row * strip, strip);
        }
        mine.whole = false;
        mine.narrow = narrow;
        mine.rows = {};
    }
    // Copies what the box covers, from the kept image.
    void take(const pixels::Image& from, const pixels::PixelScreen::Box& box) {
        if (box.height == 0) return;
        Copy& mine = at(font_);
        const int ch = pixels::cellHeight(font_);
        for (int row = box.y / ch; row <= (box.y + box.height - 1) / ch; ++row)
            mine.rows[static_cast<std::size_t>(row)] = true;
        const auto width = static_cast<std::size_t>(from.width);
        if (box.x == 0 && box.width == from.width) {
            copy(mine.image, from, static_cast<std::size_t>(box.y) * width,
                 static_cast<std::size_t>(box.height) * width);
            return;
        }
        for (int y = box.y; y < box.y + box.height; ++y)
            copy(mine.image, from,
                 static_cast<std::size_t>(y) * width + static_cast<std::size_t>(box.x),
                 static_cast<std::size_t>(box.width));
    }
    // All of the kept image, at a new font.
    void takeAll(const pixels::Image& from, pixels::FontSize size) {
        font_ = size;
        copy(at(size).image, from, 0, from.pixels.size());
        at(size).whole = true;
    }

private:
    struct Copy {
        pixels::Image image;
        bool whole = true;                           // all of it to put back
        bool narrow = false;                         // the start's width was 40
        std::array<bool, TextScreen::kRows> rows{};  // the text rows to put back
    };
    std::array<Copy, pixels::kFontSizeCount> copies_;
    pixels::FontSize font_{};
    Copy& at(pixels::FontSize size) { return copies_[static_cast<std::size_t>(size)]; }
    const Copy& at(pixels::FontSize size) const { return copies_[static_cast<std::size_t>(size)]; }
    // `count` pixels from `first` on, `to` made as large as `from` first.
    static void copy(pixels::Image& to, const pixels::Image& from, std::size_t first,
                     std::size_t count) {
        to.width = from.width;
        to.height = from.height;
        to.pixels.resize(from.pixels.size());
        std::memcpy(to.pixels.data() + first, from.pixels.data() + first,
                    count * sizeof(pixels::Pixel));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pixels::FontSize;
    orbeline::testing::ScriptedPlatform platform;
    TextScreen screen(platform);
    FuzzReader in{data, size};
    // The first byte: the font in its low bits, 40 columns in its highest.
    const int first = in.byte();
    FontSize font = fontOf(first & 0x7F);
    const bool narrow = first & 0x80;
    if (narrow) screen.setWidth(40);
    // The kept screen as every input finds it: made new at the input's font
    // and updated once with the blank screen it starts from, as a front-end
    // shows it first. Copied, not drawn again, for each input; the first
    // update of a new one is tested by every change of font.
    static std::array<std::array<std::optional<pixels::PixelScreen>, 2>, pixels::kFontSizeCount>
        primed;
    auto& start = primed[static_cast<std::size_t>(font)][narrow];
    if (!start) {
        start.emplace(font);
        start->update(screen, true);
        FUZZ_CHECK(samePixels(start->image(), pixels::render(screen, font, true)));
    }
    // The kept screen, a front-end's copy of its image, and the fresh
    // render: kept from input to input so that their memory is not asked
    // for again.
    static pixels::PixelScreen kept;
    kept = *start;
    static Mirror mirror;
    mirror.reset(kept.image(), font, narrow);
    bool cursorOn = true;
    Shown shown;
    std::array<bool, TextScreen::kRows + 1> rows{};
    shown.take(screen, cursorOn, rows);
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
                            mirror.takeAll(kept.image(), font);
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
                   image.height == pixels::imageHeight(font));
        const pixels::PixelScreen::Box box = kept.changed();
        FUZZ_CHECK(box.y >= 0 && box.height >= 0 && box.y + box.height <= image.height);
        FUZZ_CHECK(box.x >= 0 && box.width >= 0 && box.x + box.width <= image.width);
        mirror.take(image, box);
        // Every row the step may change, whole: the rest is as the last
        // step left it, checked with all of the image at the end.
        shown.take(screen, cursorOn, rows);
        const std::size_t strip = static_cast<std::size_t>(image.width) *
                                  static_cast<std::size_t>(pixels::cellHeight(font));
        for (int row = 1; row <= TextScreen::kRows; ++row) {
            if (!rows[static_cast<std::size_t>(row)]) continue;
            // A row the box covers whole was copied whole.
            const int top = (row - 1) * pixels::cellHeight(font);
            if (box.x == 0 && box.width == image.width && box.y <= top &&
                top + pixels::cellHeight(font) <= box.y + box.height)
                continue;
            const std::size_t from = static_cast<std::size_t>(row - 1) * strip;
            FUZZ_CHECK(std::memcmp(mirror.image().pixels.data() + from, image.pixels.data() + from,
                                   strip * sizeof(pixels::Pixel)) == 0);
        }
        if (std::all_of(rows.begin() + 1, rows.end(), [](bool row) { return row; })) ++wholeSteps;
    } while (in.more() && ++steps < 256 && wholeSteps < kWholeSteps);
    // One fresh image for each font, so that its memory is not asked for
    // again at every change of font.
    static std::array<pixels::Image, pixels::kFontSizeCount> freshImages;
    pixels::Image& fresh = freshImages[static_cast<std::size_t>(font)];
    pixels::render(screen, font, cursorOn, fresh);
    FUZZ_CHECK(samePixels(kept.image(), fresh));
    FUZZ_CHECK(samePixels(mirror.image(), fresh));
    return 0;
}
