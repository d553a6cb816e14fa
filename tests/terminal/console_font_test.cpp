// The title on the Linux console, drawn with the glyphs Debian's French
// console fonts carry: each font's own table of characters (the Unicode
// table of its PSF file) is read, and every character the renderer sends
// for the title must be in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "flow/screens.hpp"
#include "terminal/renderer.hpp"
#include "tests/support/scripted_platform.hpp"

using orbeline::testing::ScriptedPlatform;

namespace orbeline::terminal {
namespace {

const std::string kFonts = "/usr/share/consolefonts/";

// The characters a PSF font (version 1 or 2, gzipped) carries, from its
// Unicode table; sequences (several characters for one glyph) are left out.
std::set<char32_t> carried(const std::string& path) {
    std::string data;
    if (FILE* pipe = ::popen(("gzip -dc '" + path + "'").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            data.append(buffer, n);
        ::pclose(pipe);
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data.at(i)); };
    const auto word32 = [&](std::size_t i) {
        return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 |
               static_cast<std::uint32_t>(byte(i + 3)) << 24;
    };
    std::set<char32_t> out;
    if (data.size() > 4 && byte(0) == 0x36 && byte(1) == 0x04) {
        // PSF 1: 256 or 512 glyphs of `height` bytes; per glyph, 16-bit
        // characters up to 0xFFFF, a sequence starting at 0xFFFE.
        const std::size_t glyphs = (byte(2) & 1) ? 512 : 256;
        if ((byte(2) & 2) == 0) return out;
        bool sequence = false;
        for (std::size_t i = 4 + glyphs * byte(3); i + 1 < data.size(); i += 2) {
            const char32_t c = byte(i) | byte(i + 1) << 8;
            if (c == 0xFFFF)
                sequence = false;
            else if (c == 0xFFFE)
                sequence = true;
            else if (!sequence)
                out.insert(c);
        }
        return out;
    }
    if (data.size() > 32 && word32(0) == 0x864AB572u) {
        // PSF 2: UTF-8 characters per glyph up to 0xFF, sequences after 0xFE.
        if ((word32(12) & 1) == 0) return out;
        bool sequence = false;
        for (std::size_t i = word32(8) + std::size_t{word32(16)} * word32(20); i < data.size();) {
            const unsigned char b = byte(i);
            if (b == 0xFF || b == 0xFE) {
                sequence = b == 0xFE;
                ++i;
                continue;
            }
            const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? b : b & (0x7F >> length);
            for (int k = 1; k < length; ++k) c = c << 6 | (byte(i + k) & 0x3F);
            if (!sequence) out.insert(c);
            i += length;
        }
    }
    return out;
}

// The characters of a frame, its control sequences left out.
std::set<char32_t> charactersSent(const std::string& bytes) {
    std::set<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            ++i;
            if (i < bytes.size() && bytes[i] == '[') {
                ++i;
                while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
            } else if (i < bytes.size() && (bytes[i] == '#' || bytes[i] == '(')) {
                ++i;
            }
            ++i;
            continue;
        }
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length && i + k < bytes.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        if (c >= 0x20) out.insert(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// The title as the program draws it, as the Linux console would be sent it.
std::string titleFrame(const RenderOptions& options) {
    ScriptedPlatform platform;
    Console console{platform};
    platform.type(" ");
    titleScreen(console);
    Front front;
    return render(front, ScreenImage::of(console.screen), {25, 80}, options);
}

std::string utf8(char32_t c) {
    std::string out;
    cp437::appendUtf8(out, c);
    return out;
}

// Debian's French console: console-setup's Lat15 code set, in its Fixed and
// Terminus faces (and Uni2, the code set of several other languages).
TEST(ConsoleFont, TheTitleIsDrawnWithGlyphsTheFrenchConsoleFontsCarry) {
    const char* fonts[] = {"Lat15-Fixed16", "Lat15-Terminus16", "Lat15-TerminusBold16",
                           "Lat15-VGA16", "Uni2-Fixed16"};
    if (!std::filesystem::exists(kFonts + "Lat15-Fixed16.psf.gz"))
        GTEST_SKIP() << "no console fonts in " << kFonts << " (Debian's console-setup-linux)";
    for (const char* name : fonts) {
        const std::set<char32_t> font = carried(kFonts + name + ".psf.gz");
        ASSERT_GT(font.size(), 200u) << name << ": its table was not read";
        ASSERT_FALSE(font.contains(U'\u2584')) << name << " has ▄ after all";
        // The font the console was found to have, and the assumption when
        // it cannot be asked: both draw the title with what it carries.
        RenderOptions asked;
        asked.doubleWidthIgnored = true;
        asked.standIns = standInsFor([&](char32_t c) { return font.contains(c); });
        RenderOptions assumed = asked;
        assumed.standIns = latinConsoleStandIns();
        for (const RenderOptions& options : {asked, assumed}) {
            const std::set<char32_t> sent = charactersSent(titleFrame(options));
            EXPECT_TRUE(sent.contains(U'\u2588')) << name << ": the logo's blocks";
            for (char32_t c : sent)
                EXPECT_TRUE(font.contains(c)) << name << " lacks " << utf8(c) << " (U+" << std::hex
                                              << static_cast<std::uint32_t>(c) << ")";
        }
    }
}

// A console font that carries the halves (the Cyrillic KOI8 sets do) keeps
// them: only what the font lacks is drawn otherwise.
TEST(ConsoleFont, AFontWithTheHalvesKeepsThem) {
    const std::string path = kFonts + "CyrKoi-Fixed16.psf.gz";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " absent (console-setup-linux)";
    const std::set<char32_t> font = carried(path);
    ASSERT_TRUE(font.contains(U'\u2584')) << "no ▄ in " << path;
    RenderOptions options;
    options.doubleWidthIgnored = true;
    options.standIns = standInsFor([&](char32_t c) { return font.contains(c); });
    const std::set<char32_t> sent = charactersSent(titleFrame(options));
    for (char32_t half : {U'\u2584', U'\u258C', U'\u2590'})
        EXPECT_TRUE(sent.contains(half)) << utf8(half) << " replaced in a font that has it";
}

}  // namespace
}  // namespace orbeline::terminal
