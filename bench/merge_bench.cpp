// Gathering a class (bench/results/merge.md): how many rows a QR code holds
// and how many codes a device's day takes; the time to pack, draw, read and
// unpack them; and merging fifteen devices' notebooks of a school year.
#include <benchmark/benchmark.h>

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/csv.hpp"
#include "notebook/merge.hpp"
#include "notebook/pack.hpp"
#include "stores/releve.hpp"
#include "tests/unit/notebook/class_rows.hpp"

namespace {

using namespace orbeline::notebook;

// A tablet's day: six pupils, an evaluation and one or two training sets each.
const std::vector<Row>& deviceDay() {
    static const std::vector<Row> rows = testing::ClassRows(1).day(2026, 12, 24, 6);
    return rows;
}

// Fifteen devices, each a school year of 144 days with two pupils a day.
const std::vector<std::vector<Row>>& deviceYears() {
    static const std::vector<std::vector<Row>> years = [] {
        std::vector<std::vector<Row>> all;
        for (int d = 0; d < 15; ++d) all.push_back(testing::ClassRows(100 + d).year(144, 2));
        return all;
    }();
    return years;
}

std::size_t rowsOf(const std::vector<std::vector<Row>>& notebooks) {
    std::size_t n = 0;
    for (const auto& rows : notebooks) n += rows.size();
    return n;
}

// Rows per code and codes per day at the largest text of a version at M.
void BM_PackDay(benchmark::State& state) {
    const auto chars = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> codes;
    for (auto _ : state) {
        codes = packRows(deviceDay(), "K3F9QA7M", chars);
        benchmark::DoNotOptimize(codes);
    }
    std::size_t total = 0;
    for (const auto& c : codes) total += c.size();
    state.counters["rows"] = static_cast<double>(deviceDay().size());
    state.counters["codes"] = static_cast<double>(codes.size());
    state.counters["chars_per_row"] = static_cast<double>(total) / deviceDay().size();
    state.counters["rows_per_code"] =
        static_cast<double>(chars - 45) / (static_cast<double>(total) / deviceDay().size());
}
// Versions 15, 16 (the one used), 20 and 25 at level M.
BENCHMARK(BM_PackDay)->Arg(600)->Arg(656)->Arg(970)->Arg(1451)->Unit(benchmark::kMicrosecond);

void BM_UnpackDay(benchmark::State& state) {
    const std::vector<std::string> codes = packRows(deviceDay(), "K3F9QA7M");
    for (auto _ : state) {
        Collection collection;
        std::vector<Row> rows;
        for (const std::string& code : codes) {
            Collection::Outcome o = collection.add(code);
            if (o.kind == Collection::Outcome::kComplete) rows = std::move(o.rows);
        }
        if (rows.size() != deviceDay().size()) state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_UnpackDay)->Unit(benchmark::kMicrosecond);

// The native relevé page of a day: packing and zxing-cpp drawing every code.
void BM_DrawDayPage(benchmark::State& state) {
    std::string page;
    for (auto _ : state) {
        page = orbeline::releve::relevePage(deviceDay(), "POSTE3");
        benchmark::DoNotOptimize(page);
    }
    state.counters["page_KiB"] = static_cast<double>(page.size()) / 1024;
}
BENCHMARK(BM_DrawDayPage)->Unit(benchmark::kMillisecond);

// zxing-cpp finding and decoding one full code in a clean frame of 3 pixels a
// module (the camera's frame itself is not measured here).
void BM_ReadOneCode(benchmark::State& state) {
    const std::string code = packRows(deviceDay(), "K3F9QA7M")[0];
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEccLevel(4);
    writer.setMargin(0);
    const ZXing::BitMatrix m = writer.encode(code, 0, 0);
    const int scale = 3, side = (m.width() + 8) * scale;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(side) * side, 255);
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.get(x, y))
                for (int py = (y + 4) * scale; py < (y + 5) * scale; ++py)
                    for (int px = (x + 4) * scale; px < (x + 5) * scale; ++px)
                        image[static_cast<std::size_t>(py) * side + px] = 0;
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    for (auto _ : state) {
        const ZXing::Result r = ZXing::ReadBarcode(
            ZXing::ImageView(image.data(), side, side, ZXing::ImageFormat::Lum), hints);
        if (r.text() != code) state.SkipWithError("not read");
    }
    state.counters["modules"] = m.width();
    state.counters["pixels"] = side;
}
BENCHMARK(BM_ReadOneCode)->Unit(benchmark::kMillisecond);

// Fifteen notebooks of a year in one: the union, as rows in memory.
void BM_UnionOf15Years(benchmark::State& state) {
    std::size_t n = 0;
    for (auto _ : state) {
        n = unionOf(deviceYears()).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows_in"] = static_cast<double>(rowsOf(deviceYears()));
    state.counters["rows_out"] = static_cast<double>(n);
}
BENCHMARK(BM_UnionOf15Years)->Unit(benchmark::kMillisecond);

// What --bilan of fifteen files does before its report: read each CSV, then
// count each row once.
void BM_ReadAndUnite15Files(benchmark::State& state) {
    std::vector<std::string> files;
    std::size_t bytes = 0;
    for (const auto& rows : deviceYears()) {
        std::string text = fileStart();
        for (const Row& row : rows) text += csvLine(row);
        bytes += text.size();
        files.push_back(std::move(text));
    }
    for (auto _ : state) {
        std::vector<std::vector<Row>> read;
        for (const std::string& f : files) read.push_back(readNotebook(f).rows);
        benchmark::DoNotOptimize(unionOf(read));
    }
    state.counters["MiB"] = static_cast<double>(bytes) / (1024 * 1024);
}
BENCHMARK(BM_ReadAndUnite15Files)->Unit(benchmark::kMillisecond);

// --fusionner of the same fifteen files into a class notebook that already
// holds them all: nothing to append, every row looked up.
void BM_AppendTo15YearsAgain(benchmark::State& state) {
    const std::vector<Row> classNotebook = unionOf(deviceYears());
    std::size_t added = 1;
    for (auto _ : state) {
        added = rowsToAppend(classNotebook, deviceYears()).added.size();
        benchmark::DoNotOptimize(added);
    }
    if (added != 0) state.SkipWithError("rows added twice");
}
BENCHMARK(BM_AppendTo15YearsAgain)->Unit(benchmark::kMillisecond);

}  // namespace

// `orbeline_bench_merge --write-notebooks DIR`: the fifteen notebooks as the
// files DIR/poste-1.csv … poste-15.csv, for the whole program's measure
// (scripts/bench-merge); otherwise the benchmarks.
int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--write-notebooks") {
        for (std::size_t d = 0; d < deviceYears().size(); ++d) {
            std::string text = fileStart();
            for (const Row& row : deviceYears()[d]) text += csvLine(row);
            const std::string path =
                std::string(argv[2]) + "/poste-" + std::to_string(d + 1) + ".csv";
            std::ofstream out(path, std::ios::binary);
            out << text;
            if (!out.flush()) {
                std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
