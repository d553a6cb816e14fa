// What a frame and a key cost: rendering a full screen, a small change and
// an unchanged screen; decoding typed text and key sequences.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"

namespace {

using namespace orbeline;
using namespace orbeline::terminal;

// Each row is shifted three letters from the one above, so neighbouring rows differ: column 1
// holds 'e' in row 1 and 'h' in row 2. Row 2 also has its own attribute.
ScreenImage listScreen(int width) {
    ScreenImage image;
    image.width = width;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= width; ++column)
            image.at(row, column) = Cell{static_cast<std::uint8_t>('a' + (row * 3 + column) % 26),
                                         static_cast<std::uint8_t>(row == 2 ? 0x70 : 7)};
    return image;
}

void FullFrame(benchmark::State& state) {
    const ScreenImage image = listScreen(static_cast<int>(state.range(0)));
    RenderOptions options;
    options.trueColor = state.range(1) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new Front in each pass means nothing counts as already drawn; one kept across passes
        // would measure an unchanged screen after the first.
        Front front;
        const std::string frame = render(front, image, kNeededSize, options);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// The arguments are the width and then the true-colour switch.
BENCHMARK(FullFrame)->Args({40, 0})->Args({80, 0})->Args({80, 1});

void EchoFrame(benchmark::State& state) {
    ScreenImage image = listScreen(40);
    image.cursorVisible = true;
    Front front;
    (void)render(front, image, kNeededSize, {});
    // The frame rendered above, outside the timed loop, brings front up to date, so each pass pays
    // only for one letter and the cursor.
    int column = 10;
    std::uint8_t letter = 'A';
    std::size_t bytes = 0;
    for (auto _ : state) {
        // One new letter typed, the cursor after it.
        image.at(2, column) = Cell{letter, 7};
        // The letter moves on after column 30, before the column returns to 10. Otherwise the
        // second sweep would write letters the cells already hold, and only the cursor would
        // change.
        if (column == 30) letter = letter == 'Z' ? 'A' : static_cast<std::uint8_t>(letter + 1);
        column = column == 30 ? 10 : column + 1;
        image.cursorColumn = column;
        const std::string frame = render(front, image, kNeededSize, {});
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(EchoFrame);

void UnchangedFrame(benchmark::State& state) {
    const ScreenImage image = listScreen(40);
    Front front;
    (void)render(front, image, kNeededSize, {});
    for (auto _ : state) benchmark::DoNotOptimize(render(front, image, kNeededSize, {}));
}
BENCHMARK(UnchangedFrame);

void DecodeText(benchmark::State& state) {
    const std::string typed = "le petit chat est très gentil, à l'école \x1b[D\x1b[1;5C\x1bOP\r";
    std::vector<KeyText> keys;
    for (auto _ : state) {
        // A new decoder in each pass starts without state from the last one, while clearing keys
        // keeps its storage for reuse.
        KeyDecoder decoder;
        keys.clear();
        decoder.feed(typed, std::chrono::seconds(1), keys);
        benchmark::DoNotOptimize(keys.data());
    }
    // Counts bytes, not characters or keys, so an accented letter in UTF-8 counts as two.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * typed.size()));
}
BENCHMARK(DecodeText);

}  // namespace

BENCHMARK_MAIN();
