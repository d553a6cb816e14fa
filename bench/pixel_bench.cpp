// What drawing the pixel screen costs the window and the web page: a whole
// frame at each font size and width, the one row a typed key changes, an
// unchanged screen, and a cursor blink.
#include <benchmark/benchmark.h>

#include <string>

#include "console/text_screen.hpp"
#include "platform/pixel_screen.hpp"
#include "tests/support/quiet_platform.hpp"

namespace {

using namespace orbeline;
using namespace orbeline::pixels;

// A screen full of text, one row inverse, in the given width.
void fillScreen(TextScreen& screen, int width) {
    screen.setWidth(width);
    for (int row = 1; row <= 24; ++row) {
        screen.moveCursor(row, 1);
        screen.setColors(row == 2 ? 0 : 7, row == 2 ? 7 : 0);
        std::string text;
        for (int column = 1; column < width; ++column)
            text += static_cast<char>('a' + (row * 3 + column) % 26);
        screen.printText(text);
    }
    screen.setColors(7, 0);
}

// The first argument, "font": 0 8x16 (640x400), 1 10x20 (800x500), 2 12x24
// (960x600), 3 14x28 (1120x700), 4 16x32 (1280x800).
FontSize sizeOf(const benchmark::State& state) {
    return static_cast<FontSize>(state.range(0));
}

// One run per font size.
void EachFont(benchmark::internal::Benchmark* b) {
    b->ArgNames({"font"})->DenseRange(0, kFontSizeCount - 1)->Unit(benchmark::kMicrosecond);
}

// render(): a new image of the whole screen.
void FullFrame(benchmark::State& state) {
    QuietPlatform platform;
    TextScreen screen(platform);
    fillScreen(screen, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Image image = render(screen, sizeOf(state), true);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["pixels"] = imageWidth(sizeOf(state)) * imageHeight(sizeOf(state));
}
BENCHMARK(FullFrame)
    ->ArgNames({"font", "columns"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kFontSizeCount - 1, 1), {80, 40}})
    ->Unit(benchmark::kMicrosecond);

// PixelScreen::update after a width change: every row drawn into the kept image.
void FullUpdate(benchmark::State& state) {
    QuietPlatform platform;
    TextScreen screen(platform);
    TextScreen other(platform);
    fillScreen(screen, 40);
    fillScreen(other, 80);
    PixelScreen pixels(sizeOf(state));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(pixels.update(flip ? screen : other, true));
    }
}
BENCHMARK(FullUpdate)->Apply(EachFont);

// The echo of a typed key: one letter and the cursor after it, one row.
void EchoUpdate(benchmark::State& state) {
    QuietPlatform platform;
    TextScreen screen(platform);
    fillScreen(screen, 40);
    screen.setCursorVisible(1);
    PixelScreen pixels(sizeOf(state));
    pixels.update(screen, true);
    int column = 10;
    char letter = 'A';
    for (auto _ : state) {
        screen.moveCursor(20, column);
        screen.printText(std::string(1, letter));
        if (column == 30) letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1);
        column = column == 30 ? 10 : column + 1;
        benchmark::DoNotOptimize(pixels.update(screen, true));
    }
}
BENCHMARK(EchoUpdate)->Apply(EachFont);

// A screen that did not change: every cell compared, nothing drawn.
void UnchangedUpdate(benchmark::State& state) {
    QuietPlatform platform;
    TextScreen screen(platform);
    fillScreen(screen, 80);
    PixelScreen pixels(sizeOf(state));
    pixels.update(screen, true);
    for (auto _ : state) benchmark::DoNotOptimize(pixels.update(screen, true));
}
BENCHMARK(UnchangedUpdate)->Apply(EachFont);

// The cursor blinking, on then off: only its lines in its cell are drawn again.
void CursorBlink(benchmark::State& state) {
    QuietPlatform platform;
    TextScreen screen(platform);
    fillScreen(screen, 40);
    screen.setCursorVisible(1);
    screen.moveCursor(20, 12);
    PixelScreen pixels(sizeOf(state));
    bool on = false;
    for (auto _ : state) {
        on = !on;
        benchmark::DoNotOptimize(pixels.update(screen, on));
    }
}
BENCHMARK(CursorBlink)->Apply(EachFont);

}  // namespace

BENCHMARK_MAIN();
