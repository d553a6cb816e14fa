#include "web/web_keys.hpp"

#include <array>
#include <utility>

#include "console/cp437.hpp"

namespace orbeline::web {

namespace {

using keys::Named;

constexpr std::array<std::pair<std::string_view, Named>, 22> kNamed = {{
    {"ArrowUp", Named::Up},      {"ArrowDown", Named::Down},  {"ArrowLeft", Named::Left},
    {"ArrowRight", Named::Right}, {"Home", Named::Home},       {"End", Named::End},
    {"PageUp", Named::PageUp},   {"PageDown", Named::PageDown}, {"Insert", Named::Insert},
    {"Delete", Named::Delete},   {"F1", Named::F1},           {"F2", Named::F2},
    {"F3", Named::F3},           {"F4", Named::F4},           {"F5", Named::F5},
    {"F6", Named::F6},           {"F7", Named::F7},           {"F8", Named::F8},
    {"F9", Named::F9},           {"F10", Named::F10},         {"F11", Named::F11},
    {"F12", Named::F12},
}};

bool isLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

}  // namespace

KeyText keyFromKeyDown(std::string_view key, keys::Modifiers modifiers) {
    if (key == "Enter") return KeyText(keys::kEnter);
    if (key == "Backspace") return KeyText(keys::kBackspace);
    if (key == "Escape") return KeyText(keys::kEscape);
    if (key == "Tab") return modifiers.shift ? keys::named(Named::BackTab) : KeyText(keys::kTab);
    for (const auto& [name, named] : kNamed)
        if (key == name) return keys::named(named, modifiers);

    if (key.empty()) return {};
    std::size_t pos = 0;
    const char32_t c = cp437::decodeUtf8(key, pos);
    if (pos != key.size()) return {};
    // Ctrl and Alt together are AltGr on Windows: the character it made.
    if (modifiers.ctrl && !modifiers.alt && isLetter(c)) return keys::control(static_cast<char>(c));
    if (modifiers.alt && !modifiers.ctrl && isLetter(c)) return keys::alt(static_cast<char>(c));
    return keys::character(c);
}

}  // namespace orbeline::web
