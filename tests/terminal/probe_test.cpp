// The terminal's answers read from its bytes, however they are cut: the
// cursor report telling double width from single, the background it
// reported, and keys typed meanwhile left for the key decoder.
#include "terminal/probe.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/journal.hpp"
#include "tests/terminal/vterm_screen.hpp"

namespace orbeline::terminal {
namespace {

// One terminal and the bytes it sent, with what the reader must make of them. Bytes that belong to
// no answer must come out in typed, in the order they came.
struct AnswerCase {
    const char* name;
    TerminalSize size;
    std::string bytes;
    // Compared with the two feed() results joined by "or", so it says that the report was
    // recognised, not in which piece.
    bool reported;
    LineWidth lineWidth;
    std::string background;
    std::string typed;
};

TEST(AnswerReader, TableOfAnswersCutAtEveryByte) {
    const AnswerCase cases[] = {
        {"double width at 80", {25, 80}, "\x1b[2;40R", true, LineWidth::Double, "", ""},
        {"single width at 80", {25, 80}, "\x1b[2;80R", true, LineWidth::Single, "", ""},
        {"double width at 132", {40, 132}, "\x1b[2;66R", true, LineWidth::Double, "", ""},
        {"single width at 132", {40, 132}, "\x1b[2;132R", true, LineWidth::Single, "", ""},
        // At an odd width a double-width line keeps the middle cell (xterm
        // maximised on 1366x768 is 227 columns and answers 114).
        {"double width at 81", {25, 81}, "\x1b[2;41R", true, LineWidth::Double, "", ""},
        {"single width at 81", {25, 81}, "\x1b[2;81R", true, LineWidth::Single, "", ""},
        {"double width at 82", {25, 82}, "\x1b[2;41R", true, LineWidth::Double, "", ""},
        {"single width at 82", {25, 82}, "\x1b[2;82R", true, LineWidth::Single, "", ""},
        {"double width at 227", {59, 227}, "\x1b[2;114R", true, LineWidth::Double, "", ""},
        {"single width at 227", {59, 227}, "\x1b[2;227R", true, LineWidth::Single, "", ""},
        {"double width at 228", {59, 228}, "\x1b[2;114R", true, LineWidth::Double, "", ""},
        {"background with BEL then the report", {25, 80},
         "\x1b]11;rgb:ffff/ffff/dddd\x07\x1b[2;40R", true, LineWidth::Double,
         "rgb:ffff/ffff/dddd", ""},
        {"background with ST", {25, 80}, "\x1b]11;#1e1e1e\x1b\\\x1b[2;80R", true,
         LineWidth::Single, "#1e1e1e", ""},
        {"keys typed around the answers", {25, 80}, "a\x1b[A\x1b]11;rgb:0/0/0\x07z\x1b[2;40Rq",
         true, LineWidth::Double, "rgb:0/0/0", "a\x1b[Azq"},
        // Shift+F3 is ESC [ 1 ; 2 R: a key, not the report of row 2.
        {"Shift+F3 is a key", {25, 80}, "\x1b[1;2R", false, LineWidth::Unknown, "",
         "\x1b[1;2R"},
        {"a background that is no colour is not kept", {25, 80},
         "\x1b]11;\x1b[31m\x07\x1b[2;40R", true, LineWidth::Double, "", ""},
        {"no answer, a lone Esc typed", {25, 80}, "\x1b", false, LineWidth::Unknown, "", "\x1b"},
        {"nothing at all", {25, 80}, "", false, LineWidth::Unknown, "", ""},
    };
    for (const AnswerCase& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            AnswerReader reader(c.size);
            const bool first = reader.feed(std::string_view(c.bytes).substr(0, cut));
            const bool second = reader.feed(std::string_view(c.bytes).substr(cut));
            const Answers answers = reader.finish();
            const std::string where = std::string(c.name) + ", cut at " + std::to_string(cut);
            EXPECT_EQ(first || second, c.reported) << where;
            EXPECT_EQ(answers.lineWidth, c.lineWidth) << where;
            EXPECT_EQ(answers.background, c.background) << where;
            // Bytes read after the report are typing too.
            EXPECT_EQ(answers.typed, c.typed) << where;
        }
    }
}

// The questions, asked of a real emulator: libvterm keeps the cursor in
// the double-width line and reports it there.
TEST(Questions, AnEmulatorWithDoubleWidthLinesAnswersDouble) {
    for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100},
                                    TerminalSize{25, 81}, TerminalSize{59, 227}}) {
        testing::EmulatedTerminal term(size.rows, size.columns);
        term.feed(questions(size, true));
        AnswerReader reader(size);
        ASSERT_TRUE(reader.feed(term.takeAnswers())) << size.columns;
        EXPECT_EQ(reader.finish().lineWidth, LineWidth::Double) << size.columns;
        EXPECT_FALSE(term.doubleWidth(kProbeRow)) << "the row is left single width";
    }
    testing::EmulatedTerminal plain(25, 80);
    plain.ignoreLineSize(true);
    plain.answerBackground("rgb:1111/2222/3333");
    plain.answerForeground("rgb:aaaa/bbbb/cccc");
    plain.feed(questions({25, 80}, true));
    AnswerReader reader({25, 80});
    ASSERT_TRUE(reader.feed(plain.takeAnswers()));
    const Answers answers = reader.finish();
    EXPECT_EQ(answers.lineWidth, LineWidth::Single);
    EXPECT_EQ(answers.background, "rgb:1111/2222/3333");
    EXPECT_EQ(answers.foreground, "rgb:aaaa/bbbb/cccc");
    EXPECT_EQ(answers.cursorColour, "") << "not answered";
}

// The three colours, each kept where it belongs, with either terminator.
TEST(AnswerReader, TextBackgroundAndCursorColours) {
    // BEL ends the first and third colours, ESC backslash the second. The cursor report comes
    // last.
    const std::string bytes =
        "\x1b]10;rgb:0000/0000/0000\x07\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b]12;#ff0000\x07"
        "\x1b[2;40R";
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        AnswerReader reader({25, 80});
        reader.feed(std::string_view(bytes).substr(0, cut));
        // At the last cut this piece is empty and the whole report was in the first one, yet the
        // result must be true: feed() says whether the report has been seen so far, not whether
        // this piece held it.
        ASSERT_TRUE(reader.feed(std::string_view(bytes).substr(cut))) << cut;
        const Answers answers = reader.finish();
        EXPECT_EQ(answers.foreground, "rgb:0000/0000/0000") << cut;
        EXPECT_EQ(answers.background, "rgb:ffff/ffff/ffff") << cut;
        EXPECT_EQ(answers.cursorColour, "#ff0000") << cut;
        EXPECT_EQ(answers.typed, "") << cut;
    }
}

TEST(PlausibleColour, OnlyColourSpecs) {
    for (const char* ok : {"rgb:ffff/ffff/ffff", "#000000", "rgb:0/0/0", "rgba:1/2/3/4"})
        EXPECT_TRUE(plausibleColour(ok)) << ok;
    // Refused here: nothing at all, an escape sequence, a semicolon, a good colour with a BEL left
    // at its end, and a space.
    for (const char* bad : {"", "\x1b[0m", "a;b", "rgb:ffff/ffff/ffff\x07", "a b"})
        EXPECT_FALSE(plausibleColour(bad)) << bad;
}

// Colours given back in the form every emulator reads (Konsole reads no
// "rgb:" form); anything else as it came.
TEST(SendableColour, XFormsBecomeSixHexDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"rgb:2323/2626/2727", "#232627"},  // Konsole's Breeze background
        {"rgb:ffff/ffff/dddd", "#ffffdd"},
        {"rgb:f/0/8", "#ff0088"},
        {"rgb:ff/00/80", "#ff0080"},
        {"rgb:fff/000/800", "#ff0080"},
        {"rgb:FFFF/0000/0000", "#ff0000"},
        {"#1e1e1e", "#1e1e1e"},
        {"rgb:12345/0/0", "rgb:12345/0/0"},  // not a colour of this form
        {"rgb:0/0", "rgb:0/0"},
        {"rgb:0/0/0/0", "rgb:0/0/0/0"},
        {"rgba:1/2/3/4", "rgba:1/2/3/4"},
    };
    for (const auto& [reported, sent] : cases) EXPECT_EQ(sendableColour(reported), sent) << reported;
}

// A question that goes wrong is never silent: the journal says what
// happened, for whoever looks after the computers (the user sees the
// centred screen, or the platform's own notice when the terminal is gone).
TEST(AskTerminal, WhatWentWrongIsRecordedInTheJournal) {
    struct Case {
        const char* name;
        journal::Entry expected;
    };
    const Case cases[] = {
        {"the terminal closes", {"terminal", "le terminal s'est fermé pendant la question", 0}},
        {"the terminal stays silent",
         {"terminal", "pas de réponse à la question de double largeur en 20 ms", 0}},
        {"the input is no file", {"terminal", "lecture de la réponse du terminal", EBADF}},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        int input = fds[0];
        if (std::string_view(c.name) == "the terminal closes") ::close(fds[1]);
        if (std::string_view(c.name) == "the input is no file") {
            ::close(fds[0]);
            input = fds[0];
        }
        journal::clearRecent();
        const Answers answers = askTerminal(
            input, [](std::string_view) {}, {25, 80}, true, std::chrono::milliseconds(20));
        EXPECT_EQ(answers.lineWidth, LineWidth::Unknown) << c.name;
        const std::vector<journal::Entry> entries = journal::recent();
        EXPECT_EQ(entries, std::vector<journal::Entry>{c.expected}) << c.name;
        if (std::string_view(c.name) != "the input is no file") ::close(fds[0]);
        if (std::string_view(c.name) != "the terminal closes") ::close(fds[1]);
    }
}

}  // namespace
}  // namespace orbeline::terminal
