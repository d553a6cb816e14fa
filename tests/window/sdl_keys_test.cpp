// The window's keys against the terminal's: for each key press, the SDL
// events a window receives and the bytes a terminal sends for the same key
// must give the core the same keys, one per press.
#include "window/sdl_keys.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/window/sdl_events.hpp"

#include "terminal/key_decoder.hpp"

namespace orbeline::window {
namespace {

using namespace std::string_literals;

using testing::down;
using testing::text;
using testing::up;

// One case told twice, as window events and as terminal bytes. The test compares the two results
// with each other; `presses` adds a count that does not depend on either, so a key lost or doubled
// on both sides still fails.
struct Row {
    const char* name;
    std::vector<SDL_Event> events;
    std::string terminalBytes;
    std::size_t presses;  // keys the core must get
};
// GoogleTest finds this by the argument's namespace, so it has to stay beside Row. A failure then
// shows the row's name instead of the struct's raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// One mapper takes the whole sequence, because an event can depend on the one before: the text "a"
// after Alt+a must not become a second key. No row may ask for a change of full screen, hence the
// check on each event.
std::vector<KeyText> windowKeys(const std::vector<SDL_Event>& events) {
    SdlKeys mapper;
    std::vector<KeyText> keys;
    for (const SDL_Event& event : events)
        EXPECT_EQ(mapper.feed(event, keys), SdlKeys::Action::Nothing);
    return keys;
}

std::vector<KeyText> terminalKeys(const std::string& bytes) {
    terminal::KeyDecoder decoder;
    std::vector<KeyText> keys;
    decoder.feed(bytes, std::chrono::seconds(1), keys);
    // A lone Esc byte may also be the start of a sequence such as \x1b[A, so the decoder needs the
    // timeout to pass before it can settle the "escape" row.
    decoder.expire(terminal::KeyDecoder::kEscTimeout, keys);
    return keys;
}

// SDL's keycodes are the characters of the layout's keys: on an AZERTY
// keyboard, the key left of the parenthesis is é.
constexpr SDL_Keycode kEAcute = 0xE9;
constexpr SDL_Keycode kEGrave = 0xE8;
constexpr SDL_Keycode kAGrave = 0xE0;
constexpr SDL_Keycode kCCedilla = 0xE7;
// A dead key sends a key down and no text of its own; the composed character arrives as text with
// the next key. The mapper must make nothing of the first press, though its keycode is a printable
// character.
constexpr SDL_Keycode kDeadCircumflex = SDLK_CARET;
// With Num Lock on, a keypad digit comes with its text; without it, the same kind of key stands
// for a movement, as 8 for up and 1 for end.
constexpr Uint16 kNum = KMOD_NUM;

// Characters are expected from the text event, named keys and Ctrl chords from the key down alone.
// In the terminal's sequences the number after the semicolon is 1 plus the modifiers, Shift 1 and
// Ctrl 4: "1;2A" is Shift+Up and "1;5D" is Ctrl+Left. The bytes of "alt_a_then_b" are split in two
// literals because \x1bab would be read as a single hexadecimal escape.
const Row kRows[] = {
    {"letter", {down(SDLK_a), text("a"), up(SDLK_a)}, "a", 1},
    {"capital", {down(SDLK_a, KMOD_LSHIFT), text("A"), up(SDLK_a, KMOD_LSHIFT)}, "A", 1},
    {"space", {down(SDLK_SPACE), text(" ")}, " ", 1},
    {"digit_on_the_keypad", {down(SDLK_KP_7, kNum), text("7")}, "7", 1},
    {"e_acute", {down(kEAcute), text("é")}, "é", 1},
    {"e_grave", {down(kEGrave), text("è")}, "è", 1},
    {"a_grave", {down(kAGrave), text("à")}, "à", 1},
    {"c_cedilla", {down(kCCedilla), text("ç")}, "ç", 1},
    {"dead_circumflex_then_e",
     {down(kDeadCircumflex), up(kDeadCircumflex), down(SDLK_e), text("ê"), up(SDLK_e)},
     "ê",
     1},
    {"dead_diaeresis_then_i",
     {down(kDeadCircumflex, KMOD_LSHIFT), up(kDeadCircumflex), down(SDLK_i), text("ï")},
     "ï",
     1},
    {"section_sign", {down(SDLK_EXCLAIM, KMOD_LSHIFT), text("§")}, "§", 1},
    {"euro_sign_is_dropped", {down(SDLK_e, KMOD_MODE), text("€")}, "€", 0},
    {"altgr_as_ctrl_alt", {down(kAGrave, KMOD_LCTRL | KMOD_LALT), text("@")}, "@", 1},
    {"two_letters_held_repeat",
     {down(SDLK_s), text("s"), down(SDLK_s), text("s")},
     "ss",
     2},
    {"enter", {down(SDLK_RETURN)}, "\r", 1},
    {"keypad_enter", {down(SDLK_KP_ENTER, kNum)}, "\r", 1},
    {"backspace", {down(SDLK_BACKSPACE)}, "\x7f", 1},
    {"tab", {down(SDLK_TAB)}, "\t", 1},
    {"shift_tab", {down(SDLK_TAB, KMOD_LSHIFT)}, "\x1b[Z", 1},
    {"escape", {down(SDLK_ESCAPE)}, "\x1b", 1},
    {"ctrl_c_is_key_3", {down(SDLK_c, KMOD_LCTRL)}, "\x03", 1},
    {"ctrl_j", {down(SDLK_j, KMOD_RCTRL)}, "\n", 1},
    {"ctrl_a_with_shift", {down(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT)}, "\x01", 1},
    {"alt_a_then_b", {down(SDLK_a, KMOD_LALT), text("a"), down(SDLK_b), text("b")}, "\x1b" "ab", 2},
    {"up", {down(SDLK_UP)}, "\x1b[A", 1},
    {"down", {down(SDLK_DOWN)}, "\x1b[B", 1},
    {"right", {down(SDLK_RIGHT)}, "\x1b[C", 1},
    {"left", {down(SDLK_LEFT)}, "\x1b[D", 1},
    {"shift_up", {down(SDLK_UP, KMOD_LSHIFT)}, "\x1b[1;2A", 1},
    {"ctrl_left", {down(SDLK_LEFT, KMOD_LCTRL)}, "\x1b[1;5D", 1},
    {"ctrl_right", {down(SDLK_RIGHT, KMOD_LCTRL)}, "\x1b[1;5C", 1},
    {"home", {down(SDLK_HOME)}, "\x1b[H", 1},
    {"end", {down(SDLK_END)}, "\x1b[F", 1},
    {"page_up", {down(SDLK_PAGEUP)}, "\x1b[5~", 1},
    {"page_down", {down(SDLK_PAGEDOWN)}, "\x1b[6~", 1},
    {"insert", {down(SDLK_INSERT)}, "\x1b[2~", 1},
    {"delete", {down(SDLK_DELETE)}, "\x1b[3~", 1},
    {"keypad_8_without_num_lock", {down(SDLK_KP_8)}, "\x1b[A", 1},
    {"keypad_1_without_num_lock", {down(SDLK_KP_1)}, "\x1b[F", 1},
    {"keypad_point_without_num_lock", {down(SDLK_KP_PERIOD)}, "\x1b[3~", 1},
    {"f1", {down(SDLK_F1)}, "\x1bOP", 1},
    {"f4", {down(SDLK_F4)}, "\x1bOS", 1},
    {"f5", {down(SDLK_F5)}, "\x1b[15~", 1},
    {"f10", {down(SDLK_F10)}, "\x1b[21~", 1},
    {"f11", {down(SDLK_F11)}, "\x1b[23~", 1},
    {"f12", {down(SDLK_F12)}, "\x1b[24~", 1},
    {"shift_alone_is_nothing", {down(SDLK_LSHIFT, KMOD_LSHIFT), up(SDLK_LSHIFT)}, "", 0},
};

class SdlKeysTable : public ::testing::TestWithParam<Row> {};

TEST_P(SdlKeysTable, GivesTheTerminalsKeysOnePerPress) {
    const Row& row = GetParam();
    const std::vector<KeyText> fromTerminal = terminalKeys(row.terminalBytes);
    const std::vector<KeyText> fromWindow = windowKeys(row.events);
    EXPECT_EQ(fromWindow, fromTerminal);
    // Equal lists could both be empty or both hold too much. "é", for example, is two bytes in
    // UTF-8 but must count as one key.
    EXPECT_EQ(fromWindow.size(), row.presses);
}

// The row's name becomes the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, SdlKeysTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SdlKeys, AltEnterTogglesFullScreenAndIsNoKey) {
    // The same mapper serves to the end, so that anything a toggle left behind would show in the
    // plain Enter that closes the test.
    SdlKeys mapper;
    std::vector<KeyText> keys;
    EXPECT_EQ(mapper.feed(down(SDLK_RETURN, KMOD_LALT), keys), SdlKeys::Action::ToggleFullScreen);
    EXPECT_EQ(mapper.feed(down(SDLK_KP_ENTER, KMOD_RALT), keys), SdlKeys::Action::ToggleFullScreen);
    // Held down: once, and still no key.
    SDL_Event held = down(SDLK_RETURN, KMOD_LALT);
    // SDL marks the key downs of a held key with a nonzero repeat. If these toggled as well,
    // holding Alt+Enter would flip the screen back and forth.
    held.key.repeat = 1;
    EXPECT_EQ(mapper.feed(held, keys), SdlKeys::Action::Nothing);
    EXPECT_TRUE(keys.empty());
    // The next Enter is a key again.
    EXPECT_EQ(mapper.feed(down(SDLK_RETURN), keys), SdlKeys::Action::Nothing);
    // `keys` was still empty before this press, so the single "\r" comes from the plain Enter
    // alone.
    EXPECT_EQ(keys, std::vector<KeyText>{"\r"});
}

TEST(SdlKeys, TextOfSeveralCharactersGivesEachAndDropsWhatCp437Lacks) {
    SdlKeys mapper;
    std::vector<KeyText> keys;
    // An input method may send a whole word at once.
    mapper.feed(text("çà€é"), keys);
    // Four characters give three keys, in order: the euro sign is skipped without losing the é
    // after it.
    EXPECT_EQ(keys, (std::vector<KeyText>{"\x87", "\x85", "\x82"}));
}

TEST(SdlKeys, TheCoreKeysOfTheKeyTable) {
    // Codes the core tells apart, checked once without the terminal.
    std::vector<KeyText> keys;
    // The table above only compares the two mappers with each other, so a mistake they share would
    // pass there. Here the codes are written out.
    SdlKeys mapper;
    for (const SDL_Event& event :
         {down(SDLK_c, KMOD_LCTRL), down(SDLK_LEFT), down(SDLK_LEFT, KMOD_LCTRL),
          down(SDLK_a, KMOD_LALT), text("a"), down(SDLK_F1)})
        mapper.feed(event, keys);
    // Six events give five keys, since the text "a" belongs to Alt+a. The s suffix is needed where
    // a code starts with a zero byte: a plain literal would end there and give an empty string.
    EXPECT_EQ(keys, (std::vector<KeyText>{"\x03", "\0K"s, "\0s"s, "\0\x1e"s, "\0;"s}));
}

}  // namespace
}  // namespace orbeline::window
