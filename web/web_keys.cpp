/*
 * Turns one keydown into at most one core key by trying three readings in turn: a key known by
 * name, a letter chord, then plain text. A known name settles the matter even if the policy gives
 * it no key. No state is kept between calls.
 */
#include "web/web_keys.hpp"

#include <array>
#include <utility>

#include "console/cp437.hpp"

namespace orbeline::web {

namespace {

using keys::Named;

// The size must match the entries: a spare one would have an empty name, which an empty key would
// match.
constexpr std::array<std::pair<std::string_view, Named>, 22> kNamed = {{
    {"ArrowUp", Named::Up},     {"ArrowDown", Named::Down},
    {"ArrowLeft", Named::Left}, {"ArrowRight", Named::Right},
    {"Home", Named::Home},      {"End", Named::End},
    {"PageUp", Named::PageUp},  {"PageDown", Named::PageDown},
    {"Insert", Named::Insert},  {"Delete", Named::Delete},
    {"F1", Named::F1},          {"F2", Named::F2},
    {"F3", Named::F3},          {"F4", Named::F4},
    {"F5", Named::F5},          {"F6", Named::F6},
    {"F7", Named::F7},          {"F8", Named::F8},
    {"F9", Named::F9},          {"F10", Named::F10},
    {"F11", Named::F11},        {"F12", Named::F12},
}};

}  // namespace

KeyText keyFromKeyDown(std::string_view key, keys::Modifiers modifiers) {
    // A keydown is both of the key policy's streams at once: the key it
    // names, and the character it made, if one.
    keys::KeyEvent stroke;
    stroke.modifiers = modifiers;
    if (key == "Enter") stroke.stroke = keys::Stroke::Enter;
    if (key == "Backspace") stroke.stroke = keys::Stroke::Backspace;
    if (key == "Escape") stroke.stroke = keys::Stroke::Escape;
    if (key == "Tab") stroke.stroke = keys::Stroke::Tab;
    for (const auto& [name, named] : kNamed) {
        if (key != name) continue;
        stroke.stroke = keys::Stroke::Named;
        stroke.named = named;
    }
    if (stroke.stroke != keys::Stroke::Other) return keys::keyEvent(stroke);

    if (key.empty()) return {};
    std::size_t pos = 0;
    // pos ends just past the first character: for "é" that is 2, the whole key, but for "F13" 1 of
    // 3.
    const char32_t c = cp437::decodeUtf8(key, pos);
    if (pos != key.size()) return {};  // a key's name: Shift, Dead, F13...
    // The chord goes first; the character counts as text only when the chord gives no key.
    KeyText chord = keys::keyEvent(keys::letterEvent(c, modifiers));
    if (!chord.empty()) return chord;
    return keys::textEvent({c, modifiers});
}

}  // namespace orbeline::web
