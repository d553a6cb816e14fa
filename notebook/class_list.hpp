// The class list the teacher keeps beside the notebook: the pupils who have
// a learning plan and the measures ticked for each, one line a pupil, with
// the notebook's conventions (UTF-8 with a byte-order mark, ';', a header
// row) and a reader as tolerant as the notebook's. Pure: the text in, the
// names and their measures out, every line it cannot take named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exercises/measures.hpp"
#include "notebook/csv.hpp"

namespace orbeline::notebook {

inline constexpr std::string_view kClassListFileName = "liste-de-la-classe.csv";
// What a new list starts with: the byte-order mark and the header row.
std::string classListStart();

// A name as the sign-in makes it of the same letters typed on the keyboard:
// capitals, accents dropped (Léa, LÉA and lea are LEA), every character the
// name field does not take left out (blanks, hyphens), cut to 10 characters.
std::string foldedName(std::string_view utf8);

class ClassList final : public MeasuresLookup {
public:
    struct Pupil {
        std::string name;  // folded, as the sign-in gives it
        Measures measures;
        long line = 0;
        std::string typed;  // the name as the list writes it
    };
    std::vector<Pupil> pupils;
    std::vector<Unreadable> unreadable;  // the lines skipped, and why

    // Nothing for a name that is not on the list.
    Measures measuresOf(std::string_view name) const override;
};

// Reads the list as written or as a spreadsheet saved it again (see
// readNotebook); columns found by their header's names, in any order
// (without a header: eleve, temps_majore, lettres_espacees). Never fails.
ClassList readClassList(std::string_view text);

// A pupil's line as the teacher's panel writes it, with its line end:
// "Léa;1/4;oui".
std::string classListLine(std::string_view typed, const Measures& measures);

// Another device's list met this device's, on the device that collects it
// (the teacher's): the pupils it lacks are added after its own lines; a
// pupil on both keeps this device's measures, said when they differ.
struct ClassListMerge {
    std::vector<ClassList::Pupil> added;
    std::vector<std::string> differing;  // folded names
    std::size_t same = 0;
    std::string text;     // this device's list with the added pupils; as it was when none
    std::string message;  // in French, one sentence or two; empty when none came
};
ClassListMerge mergeClassList(std::string_view hereText, const std::vector<ClassList::Pupil>& came);

// The skipped line for the teacher, in French, on one line:
// "ligne 4 ignorée : ...".
std::string unreadableLine(const Unreadable& line);

// The list in one line of at most `room` characters, for the teacher before
// the session (the title's row): how many pupils it names, or its bad lines
// and why the first was skipped.
std::string summaryLine(const ClassList& list, std::size_t room);

}  // namespace orbeline::notebook
