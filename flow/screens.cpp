#include "flow/screens.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/number_keys.hpp"
#include "exercises/run_state.hpp"
#include "version.hpp"

namespace orbeline {

namespace {

// The title's top frame spans columns 17-63, its box columns 2-77.
constexpr int kFrameIndent = 16;
// With the indent and the two sides, 16 + 1 + 45 + 1 = 63 columns. The logo rows must be 45 cells
// wide too, since they are printed without padding.
constexpr int kFrameInner = 45;
// One blank, a side, 74 cells and a side end in column 77.
constexpr int kBoxInner = 74;

std::string repeated(std::string_view unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

std::string blanks(int count) {
    // The count must not be negative: the cast would turn it into a huge length.
    return std::string(static_cast<std::size_t>(count), ' ');
}

// Pads a text to a width with blanks, the odd blank going to the right.
std::string centred(std::string_view text, int width) {
    // A text of 42 cells in a width of 45 has 3 free: 1 goes left and 2 go right. A text wider
    // than the width gets no blanks and comes back uncut.
    const int free = width - static_cast<int>(text.size());
    const int left = free > 0 ? free / 2 : 0;
    std::string out = blanks(left) + cp437::owned(text);
    if (static_cast<int>(out.size()) < width) out += blanks(width - static_cast<int>(out.size()));
    return out;
}

// The logo between the frame sides, rows 2 to 7, 45 cells each, with the
// colour of its row: white, and light grey for the banded row and the shadow.
struct LogoRow {
    std::string_view cells;
    int colour;
};

// Takes twelve rows: top edge, six of logo, a divider, three of contact text and the bottom edge.
// titleScreen counts on that number to keep the rest of the page in place.
void drawTitleFrame(TextScreen& screen) {
    const LogoRow logo[] = {
        {"▄▄▄▄▄▄▄▄▄▄▄▄▄▄ LOGICIEL  LIBRE ▄▄▄▄▄▄▄▄▄▄▄▄▄▄"_cp, 15},
        {"   ▐██▌ ███▄ ███▄ ████ █    ▐██▌ █▄ █ ████   "_cp, 15},
        {"   █  █ █▄▄█ █▄▄▌ █▄▄  █     ██  █▐▌█ █▄▄    "_cp, 15},
        {"   █  █ █ █  █  █ █    █     ██  █ ▐█ █      "_cp, 7},
        {"   ▐██▌ █  █ ███▌ ████ ████ ▐██▌ █  █ ████   "_cp, 15},
        {"    ▒▒▒▒ ▒▒▒▒ ▒▒▒▒ ▒▒▒▒ ▒▒▒▒ ▒▒▒▒ ▒▒▒▒ ▒▒▒▒  "_cp, 7},
    };
    const std::string_view side = "│"_cp;
    const std::string indent = blanks(kFrameIndent);

    screen.printText(indent + cp437::owned("┌"_cp) + repeated("─"_cp, kFrameInner) +
                     cp437::owned("┐"_cp));
    screen.endLine();
    for (const LogoRow& row : logo) {
        screen.printText(indent);
        screen.printText(side);
        // Only the cells between the sides take the row's colour; going back to 7 before the right
        // side keeps the frame in one colour.
        screen.setColors(row.colour, 0);
        screen.printText(row.cells);
        screen.setColors(7, 0);
        screen.printText(side);
        screen.endLine();
    }
    screen.printText(indent + cp437::owned("├"_cp) + repeated("─"_cp, kFrameInner) +
                     cp437::owned("┤"_cp));
    screen.endLine();
    // No publisher stands behind the program: the rows of an address and a
    // telephone say so.
    const std::string_view contact[] = {
        "Aucune adresse postale n'est donnée :"_cp,
        "le logiciel est diffusé avec ses sources."_cp,
        "Pas de téléphone ni de télécopie."_cp,
    };
    for (std::string_view text : contact) {
        screen.printText(indent + cp437::owned(side) + centred(text, kFrameInner) +
                         cp437::owned(side));
        screen.endLine();
    }
    screen.printText(indent + cp437::owned("└"_cp) + repeated("─"_cp, kFrameInner) +
                     cp437::owned("┘"_cp));
    screen.endLine();
}

void drawTitleBox(TextScreen& screen) {
    const std::string side = cp437::owned("║"_cp);
    screen.setColors(15, 0);
    screen.printText(std::string(" ") + cp437::owned("╔"_cp) + repeated("═"_cp, kBoxInner) +
                     cp437::owned("╗"_cp));
    screen.endLine();
    // "ORBELINE" at columns 9-16, the subtitle at 22-53, the credit after it.
    std::string title = blanks(6) + "ORBELINE" + blanks(5) +
                        cp437::owned("Entraînement à la lecture rapide - logiciel éducatif"_cp);
    // The title must not outgrow the box: 6 + 8 + 5 + 52 = 71 cells leave 3 blanks, while more
    // than 74 would ask blanks for a negative count.
    title += blanks(kBoxInner - static_cast<int>(title.size()));
    screen.printText(" " + side + title + side);
    screen.endLine();
    const std::string credit = cp437::owned("Version "_cp) + kVersion +
                               cp437::owned(" - pour les classes du CP au CM2"_cp);
    screen.printText(" " + side + centred(credit, kBoxInner) + side);
    screen.endLine();
    screen.printText(std::string(" ") + cp437::owned("╚"_cp) + repeated("═"_cp, kBoxInner) +
                     cp437::owned("╝"_cp));
    screen.endLine();
    // The box is drawn in 15; the notice printed after it relies on this return to 7.
    screen.setColors(7, 0);
}

// The notebook's place on one row: its end, which names the file, when it
// is too long.
std::string notebookRow(std::string_view place) {
    constexpr std::size_t kRoom = 78;
    std::string row(" ");
    // The leading blank and up to 78 characters fill at most 79 columns. A place of 100 characters
    // becomes the blank, three dots and its last 75 characters, 79 columns again.
    if (place.size() <= kRoom) return row.append(place);
    return row.append("...").append(place.substr(place.size() - (kRoom - 3)));
}

// Both variants of the notice have five rows, so the prompt below stays on the same row with or
// without a notebook.
void drawTitleNotice(TextScreen& screen, std::string_view notebookPlace) {
    std::string notice[] = {
        cp437::owned(
            " ORBELINE est un logiciel libre : le programme et sa documentation peuvent"_cp),
        cp437::owned(
            " être utilisés, étudiés, copiés, modifiés et redistribués selon les termes de"_cp),
        cp437::owned(
            " la licence libre qui les accompagne. Ils sont fournis tels quels, sans aucune"_cp),
        cp437::owned(
            " garantie. Le programme ne lit ni n'écrit aucun fichier : tout ce qui est tapé"_cp),
        cp437::owned(" est oublié à la fin de la séance."_cp),
    };
    // With the class notebook on, the rows about files say where the
    // results go.
    if (!notebookPlace.empty()) {
        notice[3] = cp437::owned(
            " garantie. Les résultats des élèves sont gardés dans le carnet de la classe :"_cp);
        notice[4] = notebookRow(notebookPlace);
    }
    for (const std::string& row : notice) {
        screen.printText(row);
        screen.endLine();
    }
}

// A box row of the splash: from column 3, eight blanks, then the box.
void splashRow(TextScreen& screen, int row, std::string_view box) {
    // The box starts in column 3 + 8 = 11 and is 20 cells wide, which leaves 10 columns free on
    // either side of a 40-column row.
    screen.moveCursor(row, 3);
    screen.printText(blanks(8) + cp437::owned(box));
    screen.endLine();
}

}  // namespace

float keyValue(Console& console) {
    const Keyboard::Awaiting awaiting(console.keyboard, Awaited::Digit);
    return storeReal(numericValue(numberKey(console.keyboard.waitKey())));
}

void titleScreen(Console& console) {
    titleScreen(console, {});
}

void titleScreen(Console& console, std::string_view notebookPlace) {
    titleScreen(console, notebookPlace, {});
}

void titleScreen(Console& console, std::string_view notebookPlace, std::string_view classListNote) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    screen.setColors(7, 0);
    drawTitleFrame(screen);
    screen.endLine();  // row 13 stays empty
    drawTitleBox(screen);
    drawTitleNotice(screen, notebookPlace);
    // Row 23: the class list beside the notebook, when there is one.
    if (!classListNote.empty()) {
        // Appended rather than " " + string: g++ 12's -Wrestrict misreads the latter.
        std::string line(1, ' ');
        line.append(classListNote);
        screen.printText(line);
    }
    screen.endLine();
    screen.printText(blanks(33) + "Pressez une touche pour continuer");
    console.keyboard.waitKey();
}

// Neither clears the screen nor sets the width: startUp does both just before. It waits for no key
// either, as startUp loads the bank while the box is on show and asks for the key afterwards.
void splashScreen(Console& console) {
    TextScreen& screen = console.screen;
    screen.moveCursor(9, 3);
    screen.setCursorVisible(0);
    const std::string edge(repeated("═"_cp, 18));
    const std::string side = cp437::owned("║"_cp);
    splashRow(screen, 9, cp437::owned("╔"_cp) + edge + cp437::owned("╗"_cp));
    splashRow(screen, 10, side + "  LIRE PLUS VITE  " + side);
    splashRow(screen, 11, side + blanks(18) + side);
    splashRow(screen, 12, side + " C'EST LIRE MIEUX " + side);
    splashRow(screen, 13, cp437::owned("╚"_cp) + edge + cp437::owned("╝"_cp));
    screen.moveCursor(19, 1);
    screen.printText("Pense à régler la luminosité de l'écran."_cp);
    screen.endLine();
}

void startUp(Console& console, RunState& state) {
    TextScreen& screen = console.screen;
    titleScreen(console, state.notebookPlace, state.classListNote);
    screen.clearScreen();
    // A second key struck on the title must not skip the splash as well.
    console.keyboard.pollKey();
    screen.setWidth(40);
    splashScreen(console);
    state.bankLimit = 1450;
    state.bank.load();
    screen.moveCursor(24, 1);
    screen.printText(" Appuie sur une touche pour continuer.");
    console.keyboard.waitKey();
    screen.clearScreen();
    teacherLimitScreen(console, state);
}

void teacherLimitScreen(Console& console, RunState& state) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    const auto line = [&](int row, int column, std::string_view text) {
        screen.moveCursor(row, column);
        screen.printText(text);
        screen.endLine();
    };
    line(6, 1, "VOUS VOULEZ QUE LE TRAVAIL DES ELEVES");
    line(8, 1, "PORTE  SUR  DES MOTS  NE DEPASSANT PAS");
    line(10, 1, "LE NIVEAU:");
    line(14, 14, "1....CP");
    line(16, 14, "2...CE1");
    line(18, 14, "3...CE2");
    line(20, 14, "4...CM1");
    line(22, 14, "5...CM2");
    float choice = keyValue(console);
    // Any other key is simply not an answer: the screen stays as it is.
    while (choice < 1 || choice > 5) choice = keyValue(console);
    screen.clearScreen();
    // The loop above lets only 1 to 5 through, so capForChoice gets no other number: key 3 arrives
    // as 3.0 and is passed on as the whole number 3.
    state.bankLimit = capForChoice(nearestWhole(choice));
}

namespace {

// A menu's lines, each at its place and ended, the cursor then left where
// the answer goes; drawn again after any key that is not one of its choices
// 1 to `choices`, and cleared once one comes.
struct MenuLine {
    int row, column;
    std::string text;
};
float menuChoice(Console& console, bool hideCursor, const std::vector<MenuLine>& lines, int choices,
                 int answerRow, int answerColumn) {
    TextScreen& screen = console.screen;
    float choice = 0;
    do {
        screen.clearScreen();
        if (hideCursor) screen.setCursorVisible(0);
        for (const MenuLine& line : lines) {
            screen.moveCursor(line.row, line.column);
            screen.printText(line.text);
            screen.endLine();
        }
        screen.moveCursor(answerRow, answerColumn);
        choice = keyValue(console);
    } while (choice < 1 || choice > choices);
    screen.clearScreen();
    return choice;
}

}  // namespace

float activityMenu(Console& console) {
    return menuChoice(
        console, true,
        {{3, 1, "TU VEUX:"}, {10, 6, "1  EVALUER TON NIVEAU"}, {12, 6, "2  T'ENTRAINER "}}, 2, 24,
        1);
}

float nextStepMenu(Console& console, const PupilRecord& pupil) {
    // The cursor keeps the visibility the activity left it with.
    return menuChoice(console, false,
                      {{5, 1, "1  " + pupil.studentName + ", C 'EST ENCORE A TOI"},
                       {7, 1, "2  PASSAGE A UN NOUVEL ELEVE"},
                       {9, 1, "3  FIN "}},
                      3, 15, 5);
}

// Leaves the 40 columns that startUp set.
void endOfRun(Console& console) {
    console.screen.clearScreen();
    console.screen.setWidth(80);
}

}  // namespace orbeline
