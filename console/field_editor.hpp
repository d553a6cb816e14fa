// One short answer typed key by key where the caller left the cursor:
// capitals, digits and the signs ":" to "@" only, backspace, Enter.
// Accented letters of a text (a name, OUI or NON) become their plain
// capitals; in a number the AZERTY number-row keys are their digits.
#pragma once

#include <string>
#include <string_view>

namespace orbeline {

class Console;

// What the field is for: a text (the name, OUI/NON) or a number (the
// control-test level, TON NUMERO).
enum class FieldKind { Text, Number };

// Returns the answer cut to 10 characters; the echo keeps everything typed.
// On return the cursor is hidden just after the last echoed character.
std::string fieldEditor(Console& console, FieldKind kind = FieldKind::Text);
// The same with `given` already typed in it (echoed where the cursor is, the
// cursor after it): Enter takes it, Backspace and keys change it as if the
// pupil had typed it. `changed` tells whether any key but Enter was taken.
std::string fieldEditor(Console& console, FieldKind kind, std::string_view given, bool& changed);

}  // namespace orbeline
