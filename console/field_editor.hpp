// One short answer typed key by key where the caller left the cursor:
// capitals, digits and the signs ":" to "@" only, backspace, Enter.
#pragma once

#include <string>

namespace orbeline {

class Console;

// Returns the answer cut to 10 characters; the echo keeps everything typed.
// On return the cursor is hidden just after the last echoed character.
std::string fieldEditor(Console& console);

}  // namespace orbeline
