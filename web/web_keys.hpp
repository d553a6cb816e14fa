// A browser's keydown, as the page forwards it (its `key` and modifiers), to
// the key the core reads: the same keys as the terminal and the window give.
#pragma once

#include <string_view>

#include "console/platform.hpp"
#include "platform/key_table.hpp"

namespace orbeline::web {

// `key` is KeyboardEvent.key in UTF-8: one character ("a", "é", "€", " "),
// or a key's name ("Enter", "ArrowLeft", "F1"...); the modifiers with
// altGr from getModifierState("AltGraph"). Empty for what the core has no
// key for (a lone modifier, a character CP437 lacks, a chord like Alt+1).
KeyText keyFromKeyDown(std::string_view key, keys::Modifiers modifiers);

}  // namespace orbeline::web
