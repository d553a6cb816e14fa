// One key press, three front-ends: the bytes a terminal sends, the SDL
// events a window receives and the keydown events a page gets for the same
// press on a French AZERTY keyboard must give the core the same keys. The
// rows cover the modifiers (Ctrl, Alt, AltGr, Shift), AltGr's characters and
// the dead keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/window/sdl_events.hpp"

#include "platform/key_table.hpp"
#include "terminal/key_decoder.hpp"
#include "web/web_keys.hpp"
#include "window/sdl_keys.hpp"

namespace orbeline {
namespace {

using namespace std::string_literals;

using testing::down;
using testing::text;
using testing::up;

// A keydown as the page hands it on: KeyboardEvent.key and the modifiers,
// AltGr from getModifierState("AltGraph").
struct PageKey {
    const char* key;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool altGr = false;
};

struct Press {
    const char* name;
    std::string terminal;
    std::vector<SDL_Event> window;
    std::vector<PageKey> page;
    std::vector<KeyText> want;
};
void PrintTo(const Press& press, std::ostream* os) {
    *os << press.name;
}

std::vector<KeyText> terminalKeys(const std::string& bytes) {
    terminal::KeyDecoder decoder;
    std::vector<KeyText> keys;
    decoder.feed(bytes, std::chrono::seconds(1), keys);
    decoder.expire(terminal::KeyDecoder::kEscTimeout, keys);
    return keys;
}

std::vector<KeyText> windowKeys(const std::vector<SDL_Event>& events) {
    window::SdlKeys mapper;
    std::vector<KeyText> keys;
    for (const SDL_Event& event : events) mapper.feed(event, keys);
    return keys;
}

std::vector<KeyText> pageKeys(const std::vector<PageKey>& presses) {
    std::vector<KeyText> keys;
    for (const PageKey& p : presses) {
        keys::Modifiers m;
        m.ctrl = p.ctrl;
        m.alt = p.alt;
        m.shift = p.shift;
        m.altGr = p.altGr;
        KeyText key = web::keyFromKeyDown(p.key, m);
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

// SDL 2 on X with the French layout: the number row's keycodes are its
// digits, AltGr is the right Alt (ISO_Level3_Shift), a dead key has keycode
// 0x40000000 and no text; Windows reports AltGr as left Ctrl + right Alt.
constexpr SDL_Keycode kDead = 0x40000000;
constexpr Uint16 kAltGr = KMOD_RALT;
constexpr Uint16 kWindowsAltGr = KMOD_LCTRL | KMOD_RALT;

// AltGr with the key that types `base`: the terminal gets the character,
// the window the right Alt, the key and the text, the page the character.
Press altGr(const char* name, SDL_Keycode sym, const char* character, std::vector<KeyText> want) {
    return {name,
            character,
            {down(SDLK_RALT, kAltGr), down(sym, kAltGr), text(character), up(sym, kAltGr),
             up(SDLK_RALT)},
            {{character, false, false, false, true}},
            std::move(want)};
}

const KeyText kNothing;

std::vector<Press> presses() {
    return {
        {"letter", "q", {down(SDLK_q), text("q"), up(SDLK_q)}, {{"q"}}, {"q"}},
        {"capital",
         "A",
         {down(SDLK_a, KMOD_LSHIFT), text("A")},
         {{"A", false, false, true}},
         {"A"}},
        {"e_acute_key", "é", {down(SDLK_2), text("é")}, {{"é"}}, {"\x82"}},
        {"ampersand_key", "&", {down(SDLK_1), text("&")}, {{"&"}}, {"&"}},
        {"shift_ampersand_is_1",
         "1",
         {down(SDLK_1, KMOD_LSHIFT), text("1")},
         {{"1", false, false, true}},
         {"1"}},
        {"c_cedilla", "ç", {down(SDLK_9), text("ç")}, {{"ç"}}, {"\x87"}},
        {"a_grave", "à", {down(SDLK_0), text("à")}, {{"à"}}, {"\x85"}},
        {"u_grave", "ù", {down(SDLK_QUOTE), text("ù")}, {{"ù"}}, {"\x97"}},
        {"section_sign",
         "§",
         {down(SDLK_EXCLAIM, KMOD_LSHIFT), text("§")},
         {{"§", false, false, true}},
         {"\x15"}},
        {"space", " ", {down(SDLK_SPACE), text(" ")}, {{" "}}, {" "}},
        // AltGr's characters on the French layout.
        altGr("altgr_a_grave_is_at", SDLK_0, "@", {"@"}),
        altGr("altgr_quote_is_hash", SDLK_3, "#", {"#"}),
        altGr("altgr_apostrophe_is_brace", SDLK_4, "{", {"{"}),
        altGr("altgr_parenthesis_is_bracket", SDLK_5, "[", {"["}),
        altGr("altgr_hyphen_is_bar", SDLK_6, "|", {"|"}),
        altGr("altgr_underscore_is_backslash", SDLK_8, "\\", {"\\"}),
        altGr("altgr_closing_parenthesis_is_bracket", SDLK_RIGHTPAREN, "]", {"]"}),
        altGr("altgr_equals_is_brace", SDLK_EQUALS, "}", {"}"}),
        altGr("altgr_e_is_euro_which_cp437_lacks", SDLK_e, "€", {}),
        // Windows: AltGr is Ctrl+Alt in both the window and the page.
        {"windows_altgr_a_grave_is_at",
         "@",
         {down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_RALT, kWindowsAltGr), down(SDLK_0, kWindowsAltGr),
          text("@")},
         {{"@", true, true, false, true}},
         {"@"}},
        {"ctrl_alt_as_altgr_without_altgraph_seen",
         "#",
         {down(SDLK_3, KMOD_LCTRL | KMOD_LALT), text("#")},
         {{"#", true, true}},
         {"#"}},
        // Dead keys: the character composed comes with the next key.
        {"dead_circumflex_then_e",
         "ê",
         {down(kDead), up(kDead), down(SDLK_e), text("ê"), up(SDLK_e)},
         {{"Dead"}, {"ê"}},
         {"\x88"}},
        {"dead_diaeresis_then_i",
         "ï",
         {down(kDead, KMOD_LSHIFT), up(kDead), down(SDLK_i), text("ï")},
         {{"Dead", false, false, true}, {"ï"}},
         {"\x8b"}},
        {"dead_circumflex_then_space",
         "^",
         {down(kDead), down(SDLK_SPACE), text("^")},
         {{"Dead"}, {"^"}},
         {"^"}},
        {"altgr_dead_grave_then_a",
         "à",
         {down(SDLK_RALT, kAltGr), down(SDLK_7, kAltGr), up(SDLK_7, kAltGr), up(SDLK_RALT),
          down(SDLK_a), text("à")},
         {{"Dead", false, false, false, true}, {"à"}},
         {"\x85"}},
        // Chords: Ctrl or Alt with a letter are keys; with anything else, and
        // Ctrl+Alt with a letter, nothing.
        {"ctrl_a",
         "\x01",
         {down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_a, KMOD_LCTRL)},
         {{"a", true}},
         {"\x01"}},
        {"ctrl_shift_a",
         "\x01",
         {down(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT)},
         {{"A", true, false, true}},
         {"\x01"}},
        {"ctrl_h_is_backspace", "\x08", {down(SDLK_h, KMOD_LCTRL)}, {{"h", true}}, {"\b"}},
        {"alt_a",
         "\x1b"
         "a",
         {down(SDLK_LALT, KMOD_LALT), down(SDLK_a, KMOD_LALT), text("a")},
         {{"a", false, true}},
         {"\0\x1e"s}},
        {"alt_shift_a",
         "\x1b"
         "A",
         {down(SDLK_a, KMOD_LALT | KMOD_LSHIFT), text("A")},
         {{"A", false, true, true}},
         {"\0\x1e"s}},
        {"alt_ampersand_key_gives_nothing",
         "\x1b&",
         {down(SDLK_LALT, KMOD_LALT), down(SDLK_1, KMOD_LALT), text("&"), up(SDLK_1, KMOD_LALT),
          up(SDLK_LALT)},
         {{"&", false, true}},
         {}},
        {"alt_shift_1_gives_nothing",
         "\x1b"
         "1",
         {down(SDLK_1, KMOD_LALT | KMOD_LSHIFT), text("1")},
         {{"1", false, true, true}},
         {}},
        {"alt_e_acute_gives_nothing",
         "\x1bé",
         {down(SDLK_2, KMOD_LALT), text("é")},
         {{"é", false, true}},
         {}},
        {"ctrl_alt_a_gives_nothing",
         "\x1b\x01",
         {down(SDLK_LCTRL, KMOD_LCTRL), down(SDLK_LALT, KMOD_LCTRL | KMOD_LALT),
          down(SDLK_a, KMOD_LCTRL | KMOD_LALT)},
         {{"a", true, true}},
         {}},
        {"alt_then_a_letter_after_it",
         "\x1b"
         "ab",
         {down(SDLK_a, KMOD_LALT), text("a"), up(SDLK_a, KMOD_LALT), up(SDLK_LALT), down(SDLK_b),
          text("b")},
         {{"a", false, true}, {"b"}},
         {"\0\x1e"s, "b"}},
        // The control keys and the named keys, with and without modifiers.
        {"enter", "\r", {down(SDLK_RETURN)}, {{"Enter"}}, {"\r"}},
        {"backspace", "\x7f", {down(SDLK_BACKSPACE)}, {{"Backspace"}}, {"\b"}},
        {"alt_backspace",
         "\x1b\x7f",
         {down(SDLK_BACKSPACE, KMOD_LALT)},
         {{"Backspace", false, true}},
         {"\b"}},
        {"escape", "\x1b", {down(SDLK_ESCAPE)}, {{"Escape"}}, {"\x1b"}},
        {"tab", "\t", {down(SDLK_TAB)}, {{"Tab"}}, {"\t"}},
        {"shift_tab",
         "\x1b[Z",
         {down(SDLK_TAB, KMOD_LSHIFT)},
         {{"Tab", false, false, true}},
         {"\0\x0f"s}},
        {"left", "\x1b[D", {down(SDLK_LEFT)}, {{"ArrowLeft"}}, {"\0K"s}},
        {"shift_left",
         "\x1b[1;2D",
         {down(SDLK_LEFT, KMOD_LSHIFT)},
         {{"ArrowLeft", false, false, true}},
         {"\0K"s}},
        {"ctrl_left", "\x1b[1;5D", {down(SDLK_LEFT, KMOD_LCTRL)}, {{"ArrowLeft", true}}, {"\0s"s}},
        {"alt_left",
         "\x1b[1;3D",
         {down(SDLK_LEFT, KMOD_LALT)},
         {{"ArrowLeft", false, true}},
         {"\0K"s}},
        {"ctrl_home", "\x1b[1;5H", {down(SDLK_HOME, KMOD_LCTRL)}, {{"Home", true}}, {"\0w"s}},
        {"f1", "\x1bOP", {down(SDLK_F1)}, {{"F1"}}, {"\0;"s}},
        {"shift_f10",
         "\x1b[21;2~",
         {down(SDLK_F10, KMOD_LSHIFT)},
         {{"F10", false, false, true}},
         {"\0D"s}},
        {"delete", "\x1b[3~", {down(SDLK_DELETE)}, {{"Delete"}}, {"\0S"s}},
        {"lone_modifiers_are_nothing",
         "",
         {down(SDLK_LSHIFT, KMOD_LSHIFT), up(SDLK_LSHIFT), down(SDLK_RALT, kAltGr), up(SDLK_RALT),
          down(SDLK_LCTRL, KMOD_LCTRL), up(SDLK_LCTRL)},
         {{"Shift", false, false, true},
          {"AltGraph", false, false, false, true},
          {"Control", true}},
         {}},
    };
}

class KeyPolicy : public ::testing::TestWithParam<Press> {};

TEST_P(KeyPolicy, EveryFrontEndGivesTheSameKeys) {
    const Press& press = GetParam();
    EXPECT_EQ(terminalKeys(press.terminal), press.want) << "terminal";
    EXPECT_EQ(windowKeys(press.window), press.want) << "window";
    EXPECT_EQ(pageKeys(press.page), press.want) << "page";
}

INSTANTIATE_TEST_SUITE_P(French, KeyPolicy, ::testing::ValuesIn(presses()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbeline
