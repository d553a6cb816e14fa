// The key decoder as byte tables: what each terminal sends, in one read or
// split, and the KeyTexts the program must get.
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orbeline::terminal {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyText>;

// Bytes that arrive together, and the time since the previous ones.
struct Read {
    std::string bytes;
    std::chrono::milliseconds gap = 0ms;
};

struct Case {
    const char* name;
    std::vector<Read> reads;
    Keys expected;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

KeyText ch(int code) {
    return KeyText(1, static_cast<char>(code));
}
KeyText scan(int code) {
    return KeyText{'\0', static_cast<char>(code)};
}

// Readable names for failure messages.
std::string show(const Keys& keys) {
    std::string out = "[";
    for (const KeyText& key : keys) {
        if (out.size() > 1) out += ' ';
        if (key.size() == 2 && key[0] == '\0') {
            out += "scan" + std::to_string(static_cast<unsigned char>(key[1]));
        } else {
            for (char c : key) out += std::to_string(static_cast<unsigned char>(c));
        }
    }
    return out + "]";
}

Keys decode(const std::vector<Read>& reads) {
    KeyDecoder decoder;
    Keys keys;
    for (const Read& read : reads) decoder.feed(read.bytes, read.gap, keys);
    decoder.expire(1s, keys);  // the burst is over
    EXPECT_FALSE(decoder.waiting());
    return keys;
}

constexpr auto kLong = 50ms;  // past the Esc timeout
const std::string kEsc = "\x1b";

const Case kCases[] = {
    // Characters.
    {"printable ASCII", {{"aZ9 ~!"}}, {ch('a'), ch('Z'), ch('9'), ch(' '), ch('~'), ch('!')}},
    {"Enter as CR", {{"\r"}}, {ch(13)}},
    {"Ctrl+J alone is 10, not Enter", {{"\n"}}, {ch(10)}},
    {"Ctrl+J twice", {{"\n\n"}}, {ch(10), ch(10)}},
    {"CR LF is one Enter", {{"\r\n"}}, {ch(13)}},
    {"CR LF split across reads is one Enter", {{"\r"}, {"\n", 1ms}}, {ch(13)}},
    {"CR LF, then Ctrl+J", {{"\r\n\n"}}, {ch(13), ch(10)}},
    {"CR, later LF: Enter, then Ctrl+J", {{"\r"}, {"\n", kLong}}, {ch(13), ch(10)}},
    {"Ctrl+J, then CR: Ctrl+J, then Enter", {{"\n\r"}}, {ch(10), ch(13)}},
    {"two CRs: two Enters", {{"\r\r"}}, {ch(13), ch(13)}},
    {"Backspace as DEL", {{"\x7f"}}, {ch(8)}},
    {"Backspace as BS", {{"\x08"}}, {ch(8)}},
    {"Tab", {{"\t"}}, {ch(9)}},
    {"Ctrl+A, Ctrl+Z", {{"\x01\x1a"}}, {ch(1), ch(26)}},
    {"Ctrl+C, Ctrl+S, Ctrl+Q are characters", {{"\x03\x13\x11"}}, {ch(3), ch(19), ch(17)}},
    {"Ctrl+\\ ] ^ _", {{"\x1c\x1d\x1e\x1f"}}, {ch(28), ch(29), ch(30), ch(31)}},
    {"Ctrl+Space gives NUL and scan code 3", {{std::string(1, '\0')}}, {scan(3)}},
    // UTF-8 letters.
    {"é è à ç ù", {{"éèàçù"}}, {ch(130), ch(138), ch(133), ch(135), ch(151)}},
    {"â ê î ô û", {{"âêîôû"}}, {ch(131), ch(136), ch(140), ch(147), ch(150)}},
    {"ë ï ü ÿ ä ö", {{"ëïüÿäö"}}, {ch(137), ch(139), ch(129), ch(152), ch(132), ch(148)}},
    {"capitals É Ç Ä", {{"ÉÇÄ"}}, {ch(144), ch(128), ch(142)}},
    {"signs £ ½ ° ß", {{"£½°ß"}}, {ch(156), ch(171), ch(248), ch(225)}},
    {"§ and ¶ as CP437 has them", {{"§¶"}}, {ch(21), ch(20)}},
    {"other glyphs of control codes are dropped: ☺ ← ♪", {{"a☺←♪b"}}, {ch('a'), ch('b')}},
    {"a C1 control as UTF-8 is dropped",
     {{"a\xC2\x85"
       "b"}},
     {ch('a'), ch('b')}},
    {"letters CP437 lacks are dropped: È À €", {{"aÈÀ€b"}}, {ch('a'), ch('b')}},
    {"œ and Œ as their two letters", {{"aœŒb"}}, {ch('a'), "oe", "OE", ch('b')}},
    {"an emoji is dropped",
     {{"a\xF0\x9F\x98\x80"
       "b"}},
     {ch('a'), ch('b')}},
    {"é split across reads", {{"\xC3"}, {"\xA9"}}, {ch(130)}},
    {"€ split in three reads, dropped",
     {{"\xE2"},
      {"\x82"},
      {"\xAC"
       "x"}},
     {ch('x')}},
    {"a stray continuation byte is dropped",
     {{"a\xA9"
       "b"}},
     {ch('a'), ch('b')}},
    {"a cut-off character is dropped, the next byte kept",
     {{"\xC3"
       "a"}},
     {ch('a')}},
    {"a lead byte alone at the end of the burst is dropped", {{"a\xC3"}}, {ch('a')}},
    {"invalid bytes are dropped",
     {{"\xC0\xC1\xF5\xFF"
       "z"}},
     {ch('z')}},
    // Esc.
    {"lone Esc", {{kEsc}}, {ch(27)}},
    {"Esc, then a key later", {{kEsc}, {"a", kLong}}, {ch(27), ch('a')}},
    {"Esc twice", {{kEsc + kEsc}}, {ch(27), ch(27)}},
    {"Esc, then an arrow later", {{kEsc}, {"\x1b[D", kLong}}, {ch(27), scan(75)}},
    {"Esc, then a sequence later, then Esc",
     {{kEsc}, {"\x1bOP", kLong}, {kEsc, kLong}},
     {ch(27), scan(59), ch(27)}},
    {"Esc pressed between two letters",
     {{"a"}, {kEsc, kLong}, {"b", kLong}},
     {ch('a'), ch(27), ch('b')}},
    // Keys without a character.
    {"arrows, CSI", {{"\x1b[A\x1b[B\x1b[C\x1b[D"}}, {scan(72), scan(80), scan(77), scan(75)}},
    {"arrows, SS3", {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, {scan(72), scan(80), scan(77), scan(75)}},
    {"Ctrl+Left and Ctrl+Right, xterm", {{"\x1b[1;5D\x1b[1;5C"}}, {scan(115), scan(116)}},
    {"Ctrl+Left and Ctrl+Right, rxvt", {{"\x1bOd\x1bOc"}}, {scan(115), scan(116)}},
    {"Ctrl+Left and Ctrl+Right, old xterm and Konsole",
     {{"\x1bO5D\x1bO5C"}},
     {scan(115), scan(116)}},
    {"Ctrl+Left with Shift or Alt too, xterm",
     {{"\x1b[1;6D\x1b[1;7D\x1b[1;8C"}},
     {scan(115), scan(115), scan(116)}},
    {"Shift+arrows are the arrows, xterm",
     {{"\x1b[1;2D\x1b[1;2C\x1b[1;2A\x1b[1;2B"}},
     {scan(75), scan(77), scan(72), scan(80)}},
    {"Shift+arrows are the arrows, rxvt",
     {{"\x1b[a\x1b[b\x1b[c\x1b[d"}},
     {scan(72), scan(80), scan(77), scan(75)}},
    {"Shift+Left with a modifier digit, old xterm", {{"\x1bO2D"}}, {scan(75)}},
    {"Alt+arrows are the arrows, xterm", {{"\x1b[1;3D\x1b[1;3C"}}, {scan(75), scan(77)}},
    {"Ctrl+Up and Ctrl+Down are the arrows",
     {{"\x1b[1;5A\x1b[1;5B\x1bOa\x1bOb"}},
     {scan(72), scan(80), scan(72), scan(80)}},
    {"a modifier past xterm's range is no modifier",
     {{"\x1b[1;99D\x1b[1;0C"}},
     {scan(75), scan(77)}},
    {"Alt+arrow, rxvt", {{"\x1b\x1b[D\x1b\x1bOA"}}, {scan(75), scan(72)}},
    {"Home and End, xterm",
     {{"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1;2H"}},
     {scan(71), scan(79), scan(71), scan(79), scan(71)}},
    {"Home and End, Linux console and tmux", {{"\x1b[1~\x1b[4~"}}, {scan(71), scan(79)}},
    {"Home and End, rxvt",
     {{"\x1b[7~\x1b[8~\x1b[7$\x1b[8$"}},
     {scan(71), scan(79), scan(71), scan(79)}},
    {"Ctrl+Home, End, PgUp, PgDn, xterm",
     {{"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"}},
     {scan(119), scan(117), scan(132), scan(118)}},
    {"Ctrl+Home, End, PgUp, PgDn, rxvt",
     {{"\x1b[7^\x1b[8^\x1b[5^\x1b[6@"}},
     {scan(119), scan(117), scan(132), scan(118)}},
    {"Ctrl+Home, End, Linux console and tmux", {{"\x1b[1;5~\x1b[4;5~"}}, {scan(119), scan(117)}},
    {"Ins Del PgUp PgDn",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
     {scan(82), scan(83), scan(73), scan(81)}},
    {"with modifiers, xterm and rxvt",
     {{"\x1b[3;2~\x1b[5;3~\x1b[6$\x1b[2@\x1b[3;5~"}},
     {scan(83), scan(73), scan(81), scan(82), scan(83)}},
    {"F1-F4, SS3", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {scan(59), scan(60), scan(61), scan(62)}},
    {"F1-F4 with modifiers, xterm",
     {{"\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[1;6S"}},
     {scan(59), scan(60), scan(61), scan(62)}},
    {"F1-F4 with a modifier digit, old xterm", {{"\x1bO2P\x1bO5S"}}, {scan(59), scan(62)}},
    {"F1-F5, rxvt",
     {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}},
     {scan(59), scan(60), scan(61), scan(62), scan(63)}},
    {"F1-F5, Linux console",
     {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
     {scan(59), scan(60), scan(61), scan(62), scan(63)}},
    {"F5-F10",
     {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
     {scan(63), scan(64), scan(65), scan(66), scan(67), scan(68)}},
    {"F11 F12", {{"\x1b[23~\x1b[24~\x1b[24;5~"}}, {scan(133), scan(134), scan(134)}},
    {"Shift+Tab", {{"\x1b[Z"}}, {scan(15)}},
    {"keypad in application mode",
     {{"\x1bOM\x1bOq\x1bOp\x1bOk"}},
     {ch(13), ch('1'), ch('0'), ch('+')}},
    {"keys between letters",
     {{"a\x1b[Db\x1bOPc"}},
     {ch('a'), scan(75), ch('b'), scan(59), ch('c')}},
    // Sequences split across reads, within the timeout.
    {"Ctrl+Left split byte by byte", {{kEsc}, {"["}, {"1"}, {";"}, {"5"}, {"D"}}, {scan(115)}},
    {"SS3 split", {{kEsc}, {"O", 5ms}, {"P", 5ms}}, {scan(59)}},
    {"Linux F-key split", {{"\x1b["}, {"["}, {"E"}}, {scan(63)}},
    {"sequence split after ESC [", {{"x\x1b["}, {"6~y"}}, {ch('x'), scan(81), ch('y')}},
    // Anything else is consumed whole and dropped.
    {"unknown tilde number", {{"a\x1b[99~b"}}, {ch('a'), ch('b')}},
    {"unknown final", {{"a\x1b[1;5Xb\x1bOzc"}}, {ch('a'), ch('b'), ch('c')}},
    {"F13 and above are dropped", {{"\x1b[25~\x1b[34~z"}}, {ch('z')}},
    {"a device report",
     {{"\x1b[?1;2c\x1b[12;40R"
       "k"}},
     {ch('k')}},
    {"bracketed paste markers, the text kept", {{"\x1b[200~ab\x1b[201~"}}, {ch('a'), ch('b')}},
    {"focus reports", {{"\x1b[I\x1b[Oq"}}, {ch('q')}},
    {"SGR mouse report", {{"\x1b[<0;10;5M\x1b[<0;10;5mq"}}, {ch('q')}},
    {"X10 mouse report with its raw bytes", {{"\x1b[M !!q"}}, {ch('q')}},
    {"X10 mouse report split", {{"\x1b[M"}, {" "}, {"!!q"}}, {ch('q')}},
    {"OSC reply ended by BEL", {{"\x1b]11;rgb:0000/0000/0000\x07q"}}, {ch('q')}},
    {"DCS reply ended by ST", {{"\x1bP1$r0m\x1b\\q"}}, {ch('q')}},
    {"OSC split across reads", {{"\x1b]11;rgb:00"}, {"00/0000\x1b"}, {"\\q"}}, {ch('q')}},
    {"kitty and modifyOtherKeys forms", {{"\x1b[97;5u\x1b[27;5;13~q"}}, {ch('q')}},
    {"Alt+letter", {{"\x1bxq"}}, {scan(45), ch('q')}},
    {"Alt+A is 0, 30; Alt+Shift+A too", {{kEsc + "a" + kEsc + "A"}}, {scan(30), scan(30)}},
    {"Alt+Q, Alt+P, Alt+Z, Alt+M: the ends of the rows",
     {{"\x1bq\x1bp\x1bz\x1bm"}},
     {scan(16), scan(25), scan(44), scan(50)}},
    {"Alt+letters split after Esc",
     {{kEsc}, {"k", 5ms}, {"\x1b", 5ms}, {"L", 5ms}},
     {scan(37), scan(38)}},
    {"Alt+Shift+O alone at the end of the burst", {{"\x1bO"}}, {scan(24)}},
    {"Alt+Shift+P and Alt+Shift+X alone at the end of the burst",
     {{"\x1bP"}, {"\x1bX", kLong}},
     {scan(25), scan(45)}},
    {"Alt+digit is dropped", {{kEsc + "1q"}}, {ch('q')}},
    {"Alt+Backspace, Alt+Enter are Backspace and Enter, as in the window",
     {{"\x1b\x7f\x1b\rq"}},
     {ch(8), ch(13), ch('q')}},
    {"Alt+é",
     {{"\x1bé"
       "q"}},
     {ch('q')}},
    {"Alt+P, unterminated, then a key later", {{"\x1bP"}, {"q", kLong}}, {scan(25), ch('q')}},
    {"ESC # is Alt+#, the key after it is kept", {{"\x1b#8q"}}, {ch('8'), ch('q')}},
    {"a CSI cut by a control character", {{"\x1b[1;\x03"}}, {ch(3)}},
    {"a CSI cut by Esc", {{"\x1b[1\x1b[A"}}, {scan(72)}},
    {"a CSI with a UTF-8 byte inside", {{"\x1b[1é"}}, {ch(130)}},
    {"a cut-off CSI at the end of the burst", {{"\x1b[12"}, {"3", kLong}}, {ch('3')}},
    {"ESC O at the end of the burst is Alt+O", {{"\x1bO"}, {"P", kLong}}, {scan(24), ch('P')}},
    {"a cut-off SS3 at the end of the burst", {{"\x1bO5"}, {"P", kLong}}, {ch('P')}},
    {"a cut-off Linux F-key", {{"\x1b[["}, {"A", kLong}}, {ch('A')}},
    {"a huge parameter", {{"\x1b[" + std::string(300, '1') + "~q"}}, {ch('q')}},
    {"a long garbage CSI without end",
     {{"\x1b[" + std::string(2000, ';')}, {"q", kLong}},
     {ch('q')}},
    {"a long string without end", {{"\x1b]" + std::string(2000, 'x')}, {"q", kLong}}, {ch('q')}},
    {"a long string to its end",
     {{"\x1b]" + std::string(2000, 'x')}, {"yy\x1b"}, {"\\q"}},
     {ch('q')}},
    {"a long CSI split across reads",
     {{"\x1b[" + std::string(200, '0')}, {std::string(200, '0')}, {"Aq"}},
     {ch('q')}},
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, Decodes) {
    const Case& c = GetParam();
    const Keys got = decode(c.reads);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << show(got) << ", want " << show(c.expected);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return std::to_string(info.index) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeyDecoderTable, ::testing::ValuesIn(kCases), caseName);

TEST(KeyDecoder, EveryRowOfTheNormalisationTableDecodesToItsKey) {
    for (const KeySpelling& row : keySpellings()) {
        std::string bytes = row.introducer == Introducer::Ss3 ? "\x1bO" : "\x1b[";
        if (row.number == '[' && row.final >= 'A' && row.final <= 'E')
            bytes += '[';  // the Linux console's F1-F5
        else if (row.number > 0)
            bytes += std::to_string(row.number);
        bytes += row.final;
        const KeyText want = row.key ? keys::named(*row.key, row.modifiers) : ch(row.character);
        EXPECT_EQ(decode({{bytes}}), Keys{want}) << row.sentBy;
        EXPECT_FALSE(row.sentBy.empty());
    }
}

TEST(KeyDecoder, EveryNamedRowWithXtermModifiersGivesTheKeyTablesKey) {
    // xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
    const struct {
        int parameter;
        keys::Modifiers modifiers;
    } kModifiers[] = {{2, {.shift = true}},
                      {3, {.alt = true}},
                      {5, {.ctrl = true}},
                      {6, {.shift = true, .ctrl = true}},
                      {8, {.shift = true, .ctrl = true, .alt = true}}};
    for (const KeySpelling& row : keySpellings()) {
        if (!row.key || row.number == '[') continue;  // the Linux console sends no modifiers
        for (const auto& m : kModifiers) {
            const std::string parameter = std::to_string(m.parameter);
            std::string bytes;
            if (row.introducer == Introducer::Ss3)
                bytes = "\x1bO" + parameter + row.final;
            else
                bytes = "\x1b[" + std::to_string(row.number > 0 ? row.number : 1) + ";" +
                        parameter + row.final;
            const keys::Modifiers both{.shift = row.modifiers.shift || m.modifiers.shift,
                                       .ctrl = row.modifiers.ctrl || m.modifiers.ctrl,
                                       .alt = row.modifiers.alt || m.modifiers.alt};
            EXPECT_EQ(decode({{bytes}}), Keys{keys::named(*row.key, both)})
                << row.sentBy << " with modifier " << m.parameter;
        }
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(kEsc, 1s, keys);
    EXPECT_TRUE(decoder.waiting());
    EXPECT_TRUE(keys.empty());
    decoder.expire(KeyDecoder::kEscTimeout / 2, keys);
    EXPECT_TRUE(decoder.waiting()) << "settled before the timeout";
    EXPECT_TRUE(keys.empty());
    decoder.expire(KeyDecoder::kEscTimeout, keys);
    EXPECT_FALSE(decoder.waiting());
    EXPECT_EQ(keys, Keys{ch(27)});
}

TEST(KeyDecoder, IncompleteSequencesAndCharactersWait) {
    for (const std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xC3",
                                    "\xE2\x82", "\x1b]11;", "\x1b\x1b", "\x1b[M!"}) {
        KeyDecoder decoder;
        Keys keys;
        decoder.feed(bytes, 1s, keys);
        EXPECT_TRUE(decoder.waiting()) << show({bytes});
        EXPECT_TRUE(keys.empty()) << show({bytes});
    }
    KeyDecoder decoder;
    Keys keys;
    decoder.feed("a\x1b[D", 1s, keys);
    EXPECT_FALSE(decoder.waiting()) << "a complete read waits for nothing";
}

TEST(KeyDecoder, ArbitraryBytesNeverLeakPrintableSequenceBytes) {
    // Random sequences made of an introducer and sequence bytes decode to
    // keys without a character or to nothing, never to their letters.
    std::mt19937 random(7);
    const std::string intros[] = {"\x1b[", "\x1bO", "\x1b[[", "\x1b[?", "\x1b[<"};
    for (int i = 0; i < 5000; ++i) {
        const std::string& intro = intros[random() % 5];
        std::string bytes = intro;
        // ESC [ [ is complete in itself: the Linux console follows it with
        // one letter only.
        const int params = intro == "\x1b[[" ? 0 : static_cast<int>(random() % 6);
        for (int p = 0; p < params; ++p) bytes += "0123456789;:"[random() % 12];
        bytes += static_cast<char>(0x40 + random() % 0x3F);  // a final byte
        for (const KeyText& key : decode({{bytes}}))
            ASSERT_TRUE((key.size() == 2 && key[0] == '\0') || key == ch(13) ||
                        (bytes.starts_with("\x1bO") && key.size() == 1))
                << show({bytes}) << " gave " << show({key});
    }
}

TEST(KeyDecoder, CuttingABurstIntoReadsChangesNothing) {
    std::mt19937 random(3);
    const std::string alphabet =
        std::string("\x1b\x1b\x1b[[O;;0123~$^@AaPMZ\\]\x07\r\n\xC3\xA9\xE2\x82\xAC") +
        std::string(1, '\0');
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        const int n = static_cast<int>(random() % 40);
        for (int k = 0; k < n; ++k) bytes += alphabet[random() % alphabet.size()];
        if (i % 10 == 0) bytes.insert(random() % (bytes.size() + 1), std::string(300, ';'));
        std::vector<Read> pieces;
        for (std::size_t from = 0; from < bytes.size();) {
            const std::size_t length = 1 + random() % 6;
            pieces.push_back({bytes.substr(from, length), 1ms});
            from += length;
        }
        ASSERT_EQ(decode({{bytes}}), decode(pieces)) << show({bytes});
    }
}

TEST(KeyDecoder, RandomBytesNeverHoldMoreThanASequence) {
    std::mt19937 random(11);
    KeyDecoder decoder;
    Keys keys;
    for (int i = 0; i < 20000; ++i) {
        std::string bytes;
        const int n = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < n; ++k) bytes += static_cast<char>(random() % 4 == 0 ? 0x1b : random());
        decoder.feed(bytes, std::chrono::milliseconds(random() % 60), keys);
    }
    decoder.expire(1s, keys);
    EXPECT_FALSE(decoder.waiting());
}

}  // namespace
}  // namespace orbeline::terminal
