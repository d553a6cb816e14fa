#include "console/field_editor.hpp"

#include "console/console.hpp"
#include "console/number_keys.hpp"

namespace orbeline {

namespace {
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr std::size_t kAnswerLength = 10;

// The cell of the last echoed character, seen from the cursor after it.
// After a wrap the cursor stands in column 1 and the character ends the row
// above; a wrap still pending leaves it at the end of row 24.
void cellBefore(const TextScreen& screen, int& row, int& column) {
    if (screen.wrapPending()) {
        row = 24;
        column = screen.width();
    } else if (screen.cursorColumn() > 1) {
        row = screen.cursorRow();
        column = screen.cursorColumn() - 1;
    } else {
        row = screen.cursorRow() - 1;
        column = screen.width();
    }
}
}  // namespace

std::string fieldEditor(Console& console, FieldKind kind) {
    bool changed = false;
    return fieldEditor(console, kind, {}, changed);
}

std::string fieldEditor(Console& console, FieldKind kind, std::string_view given, bool& changed) {
    TextScreen& screen = console.screen;
    const Keyboard::Awaiting awaiting(console.keyboard,
                                      kind == FieldKind::Number ? Awaited::Number : Awaited::Text);
    changed = false;
    std::string fieldText(given);
    if (!given.empty()) screen.printText(given);
    screen.moveCursor(screen.cursorRow(), screen.cursorColumn());
    screen.setCursorVisible(1);
    for (;;) {
        // Nobody counts these polls, so the wait for a key sleeps instead of
        // polling: the key is the same (its character, or the two letters of
        // one CP437 lacks, as waitKey gives it), a field costs no CPU while
        // it waits.
        const KeyText key = console.keyboard.waitKey();
        char code = kind == FieldKind::Number ? numberRowDigit(key[0]) : key[0];
        if (code == kEnter) {
            screen.moveCursor(screen.cursorRow(), screen.cursorColumn());
            screen.setCursorVisible(0);
            if (fieldText.size() > kAnswerLength) fieldText.resize(kAnswerLength);
            return fieldText;
        }
        if (code == kBackspace) {
            if (fieldText.empty()) continue;
            changed = true;
            int row = 0;
            int column = 0;
            cellBefore(screen, row, column);
            // A character scrolled off the top is dropped without a trace.
            if (row >= 1) {
                screen.moveCursor(row, column);
                screen.printText(" ");
                screen.moveCursor(row, column);
            }
            screen.setCursorVisible(1);
            fieldText.pop_back();
            continue;
        }
        // "Léa" must not come out as "LA", nor "Lætitia" as "LTITIA": the
        // name is what the results screen shows to be copied down. A number
        // has no letters to mend.
        std::string typed = kind == FieldKind::Text ? key : std::string(1, code);
        if (kind == FieldKind::Text) typed = plainCapitals(typed);
        for (char letter : typed) {
            if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
            const auto value = static_cast<unsigned char>(letter);
            if (value < 48 || value > 90) continue;
            screen.printText(std::string_view(&letter, 1));
            fieldText += letter;
            changed = true;
        }
    }
}

}  // namespace orbeline
