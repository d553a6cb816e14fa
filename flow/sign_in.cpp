// The introduction and the pupil's sign-in.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/field_editor.hpp"
#include "exercises/run_state.hpp"
#include "flow/program.hpp"
#include "flow/screens.hpp"

namespace orbeline {

namespace {

struct ClassStart {
    std::string_view typed;
    float level;
};

// Capitals or lower case only: readLine keeps the case as typed.
constexpr ClassStart kClassLevels[] = {
    {"CP", 5},   {"cp", 5},   {"CE1", 10}, {"ce1", 10}, {"CE2", 15},
    {"ce2", 15}, {"CM1", 20}, {"cm1", 20}, {"CM2", 25}, {"cm2", 25},
};

bool isControlTestAnswer(const std::string& answer) {
    if (answer.empty() || answer.size() > 2) return false;
    for (char c : answer)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string askName(Console& console) {
    TextScreen& screen = console.screen;
    for (;;) {
        screen.clearScreen();
        screen.moveCursor(2, 1);
        screen.setCursorVisible(1);
        screen.printText("TON NOM: ");
        std::string name = fieldEditor(console);
        if (!name.empty()) return name;
    }
}

// True for "OUI", false for "NON"; anything else erases row 7 and asks again.
bool askUsedBefore(Console& console) {
    TextScreen& screen = console.screen;
    for (;;) {
        screen.moveCursor(6, 1);
        // Longer than a row: "OUI/NON: " wraps onto row 7.
        screen.printText("AS-TU DEJA UTILISE CE LOGICIEL?         OUI/NON: ");
        const std::string answer = fieldEditor(console);
        if (answer == "OUI") return true;
        if (answer == "NON") return false;
        screen.moveCursor(7, 1);
        screen.printText(std::string(39, ' '));
        screen.endLine();
    }
}

// `given`: the level the notebook gives back, typed in the first field;
// empty: the field is empty, as for a pupil the notebook does not know.
void controlTest(Console& console, PupilRecord& pupil, std::string given) {
    TextScreen& screen = console.screen;
    std::string answer;
    pupil.levelGiven = LevelGiven::None;
    do {
        screen.moveCursor(10, 1);
        screen.printText("QUEL EST TON NIVEAU ");
        screen.endLine();
        // The blanks erase an earlier answer on row 11.
        screen.printText("AU TEST DE CONTROLE:                   ");
        screen.endLine();
        screen.moveCursor(11, 22);
        if (given.empty()) {
            answer = fieldEditor(console, FieldKind::Number);
        } else {
            bool changed = false;
            answer = fieldEditor(console, FieldKind::Number, given, changed);
            pupil.levelGiven = changed ? LevelGiven::Typed : LevelGiven::Confirmed;
            // Asked again, the field starts empty: the pupil has changed it.
            given.clear();
        }
    } while (!isControlTestAnswer(answer));
    pupil.level = storeReal(numericValue(answer));
    pupil.previousLevel = pupil.level;
}

void schoolClass(Console& console, PupilRecord& pupil) {
    TextScreen& screen = console.screen;
    for (;;) {
        screen.clearScreen();
        screen.moveCursor(14, 1);
        screen.printText("DANS QUELLE CLASSE ES-TU");
        screen.endLine();
        screen.printText("(CP CE1 CE2 CM1 CM2) : ");
        const std::string typed = console.keyboard.readLine();
        for (const ClassStart& entry : kClassLevels) {
            if (typed == entry.typed) {
                pupil.level = entry.level;
                pupil.previousLevel = 0;
                return;
            }
        }
    }
}

}  // namespace

void introScreen(Console& console) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    screen.endLine();
    const auto line = [&](std::string_view text) {
        screen.printText(text);
        screen.endLine();
    };
    line("  Ce logiciel va te permettre  ");
    line("de vérifier et d'évaluer tes progrès"_cp);
    line("en lecture rapide.");
    screen.moveCursor(7, 1);
    line("  Il faudra retrouver un mot");
    line("dans une liste");
    line("et indiquer son numéro."_cp);
    screen.moveCursor(14, 1);
    line("  Tu pourras appuyer sur la barre");
    // Longer than a row: printed from column 1, it wraps onto row 16.
    line("'ESPACE' dès que tu auras trouvé le bon numéro."_cp);
    screen.moveCursor(24, 1);
    screen.printText(" Appuie sur une touche pour continuer.");
    // One key typed ahead must not end the screen before it is read.
    console.keyboard.pollKey();
    // The time the pupil takes decides how far the generator moves on: one
    // value per poll, the poll that finds the key included.
    // The polls are asked for in bulk and their values drawn on wake-up, the
    // same values in the same order.
    constexpr std::uint64_t kPollsAtOnce = std::uint64_t{1} << 32;
    for (;;) {
        const Keyboard::Polled polled = console.keyboard.pollKeys(kPollsAtOnce);
        for (std::uint64_t poll = 0; poll < polled.polls; ++poll) console.nextRandom();
        if (!polled.key.empty()) break;
    }
}

namespace {
// The notebook's level for the name when the field can take it as typed.
std::string givenLevel(const LevelLookup* levels, const std::string& name) {
    if (levels == nullptr) return {};
    std::string level = levels->levelOf(name);
    return isControlTestAnswer(level) ? level : std::string{};
}
}  // namespace

void signIn(Console& console, PupilRecord& pupil, const LevelLookup* levels) {
    pupil.studentName = askName(console);
    pupil.levelGiven = LevelGiven::None;
    if (askUsedBefore(console)) {
        controlTest(console, pupil, givenLevel(levels, pupil.studentName));
    } else {
        schoolClass(console, pupil);
    }
}

}  // namespace orbeline
