// The relevé page: every code it draws reads back, through zxing-cpp's own
// reader, into the rows it was given; the page asks nothing of the network.
#include "stores/releve.hpp"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "notebook/merge.hpp"
#include "notebook/pack.hpp"
#include "tests/unit/notebook/class_rows.hpp"

namespace orbeline::releve {
namespace {

using notebook::Collection;
using notebook::Row;

std::vector<std::string> svgsOf(const std::string& page) {
    std::vector<std::string> svgs;
    for (std::size_t at = page.find("<svg"); at != std::string::npos;
         at = page.find("<svg", at + 1))
        svgs.push_back(page.substr(at, page.find("</svg>", at) + 6 - at));
    return svgs;
}

// The SVG's black runs painted on a white bitmap, `scale` pixels a module,
// then read as a camera's frame would be.
ZXing::Result readSvg(const std::string& svg, int scale, int* modules = nullptr) {
    std::smatch box;
    EXPECT_TRUE(std::regex_search(svg, box, std::regex("viewBox=\"0 0 (\\d+) (\\d+)\"")));
    const int side = std::stoi(box[1]);
    if (modules) *modules = side;
    const int pixels = side * scale;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(pixels) * pixels, 255);
    const std::regex run("M(\\d+) (\\d+)h(\\d+)v1h-(\\d+)z");
    const std::size_t d = svg.find(" d=\"");
    const std::string path = svg.substr(d + 4, svg.find('"', d + 4) - d - 4);
    std::size_t painted = 0;
    for (auto it = std::sregex_iterator(path.begin(), path.end(), run);
         it != std::sregex_iterator(); ++it) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), n = std::stoi((*it)[3]);
        EXPECT_EQ(n, std::stoi((*it)[4]));
        for (int py = y * scale; py < (y + 1) * scale; ++py)
            for (int px = x * scale; px < (x + n) * scale; ++px)
                image[static_cast<std::size_t>(py) * pixels + px] = 0;
        painted += it->length();
    }
    EXPECT_EQ(painted, path.size()) << "the path holds only runs";
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return ZXing::ReadBarcode(
        ZXing::ImageView(image.data(), pixels, pixels, ZXing::ImageFormat::Lum), hints);
}

TEST(Releve, EveryCodeReadsBackIntoTheRows) {
    notebook::testing::ClassRows make(21);
    std::vector<Row> rows = make.day(2026, 12, 23, 6);
    const std::vector<Row> today = make.day(2026, 12, 24, 6);
    rows.insert(rows.end(), today.begin(), today.end());

    for (const char* since : {"", "2026-12-24"}) {
        SCOPED_TRACE(since);
        const std::string page = relevePage(rows, "POSTE3", since);
        const std::vector<std::string> svgs = svgsOf(page);
        ASSERT_GE(svgs.size(), 2u);
        const std::string n = std::to_string(svgs.size());
        Collection collection;
        std::vector<Row> back;
        // From the last code to the first: any order reads.
        for (std::size_t k = svgs.size(); k-- > 0;) {
            EXPECT_NE(page.find("<h2>" + std::to_string(k + 1) + " sur " + n + "</h2>"),
                      std::string::npos);
            int modules = 0;
            const ZXing::Result read = readSvg(svgs[k], 3, &modules);
            ASSERT_TRUE(read.isValid()) << "code " << k + 1;
            EXPECT_EQ(read.ecLevel(), "M");
            // Version 16 at most: 81 modules and the quiet zone.
            EXPECT_LE(modules, 81 + 8);
            Collection::Outcome o = collection.add(read.text());
            ASSERT_NE(o.kind, Collection::Outcome::kRefused) << o.message;
            EXPECT_EQ(o.device, "POSTE3");
            if (o.kind == Collection::Outcome::kComplete) back = o.rows;
        }
        EXPECT_EQ(back, notebook::unionOf({notebook::rowsSince(rows, since)}));
    }
}

TEST(Releve, ThePageMakesNoRequest) {
    notebook::testing::ClassRows make(2);
    const std::string page = relevePage(make.day(2026, 12, 24, 6), "POSTE3");
    ASSERT_FALSE(svgsOf(page).empty());
    for (const char* request :
         {"http:", "https:", "//", "src=", "href=", "url(", "@import", "<link", "<img", "<iframe",
          "fetch(", "XMLHttpRequest", "WebSocket", "sendBeacon"})
        EXPECT_EQ(page.find(request), std::string::npos) << request;
    EXPECT_NE(page.find("<html lang=\"fr\">"), std::string::npos);
    EXPECT_NE(page.find("Appareil POSTE3, tout le carnet : 226 lignes, 6 élèves, 8 codes."),
              std::string::npos)
        << page.substr(0, 2000);
}

TEST(Releve, NothingToCollectIsSaid) {
    notebook::testing::ClassRows make(2);
    const std::string page = relevePage(make.day(2026, 12, 23, 2), "POSTE3", "2026-12-24");
    EXPECT_TRUE(svgsOf(page).empty());
    EXPECT_NE(page.find("Aucune ligne à relever (depuis le 24/12/2026)."), std::string::npos);
}

TEST(Releve, TooMuchForOneCodeDrawsNothing) {
    EXPECT_TRUE(qrSvg(std::string(5000, 'A')).empty());
    EXPECT_FALSE(qrSvg("ORBELINE").empty());
}

// The class list beside the notebook goes in the page's codes, with the
// rows or, when no row is left since the day asked, alone: the codes read
// back into both.
TEST(Releve, TheClassListGoesInTheCodes) {
    notebook::testing::ClassRows make(4);
    const std::vector<Row> rows = make.day(2026, 12, 23, 3);
    const std::vector<notebook::ClassList::Pupil> list =
        notebook::readClassList("eleve;temps_majore;lettres_espacees\nLéa;1/4;oui\nTom;oui;\n")
            .pupils;
    ASSERT_EQ(list.size(), 2u);
    for (const char* since : {"", "2026-12-24"}) {
        SCOPED_TRACE(since);
        const std::string page = relevePage(rows, "POSTE3", since, list);
        EXPECT_NE(page.find(*since ? "Appareil POSTE3, depuis le 24/12/2026 : aucune ligne, et la "
                                     "liste de la classe (2 élèves), 1 code."
                                   : ", et la liste de la classe (2 élèves), "),
                  std::string::npos)
            << page.substr(0, 2000);
        const std::vector<std::string> svgs = svgsOf(page);
        ASSERT_FALSE(svgs.empty());
        Collection collection;
        Collection::Outcome last;
        for (std::size_t k = svgs.size(); k-- > 0;) {
            const ZXing::Result read = readSvg(svgs[k], 3);
            ASSERT_TRUE(read.isValid()) << "code " << k + 1;
            last = collection.add(read.text());
            ASSERT_NE(last.kind, Collection::Outcome::kRefused) << last.message;
        }
        ASSERT_EQ(last.kind, Collection::Outcome::kComplete);
        EXPECT_EQ(last.rows, notebook::unionOf({notebook::rowsSince(rows, since)}));
        ASSERT_EQ(last.classList.size(), 2u);
        EXPECT_EQ(last.classList[0].typed, "Léa");
        EXPECT_EQ(last.classList[0].measures, (Measures{ExtraTime::Quarter, true}));
        EXPECT_EQ(last.classList[1].name, "TOM");
        EXPECT_EQ(last.classList[1].measures, (Measures{ExtraTime::Third, false}));
    }
}

}  // namespace
}  // namespace orbeline::releve
