// The screens of the program flow: start-up (title, splash, the teacher's
// limit), the two menus of a pupil's turn, the end, and the pupil's sign-in.
// Each begins by clearing the screen and places its texts at fixed rows.
#pragma once

#include <string_view>

namespace orbeline {

class Console;
struct RunState;
struct PupilRecord;
class LevelLookup;

// Waits for one key and gives its value: the digit for "1" to "9" (an
// AZERTY number-row key counts as its digit), else 0.
float keyValue(Console& console);

// 80 columns, frames, logo and title; returns on any key.
void titleScreen(Console& console);
// The same, saying where the class notebook keeps the results (CP437; empty
// when it is off).
void titleScreen(Console& console, std::string_view notebookPlace);
// ... and on row 23 the class list's line (CP437; empty: the row stays empty).
void titleScreen(Console& console, std::string_view notebookPlace, std::string_view classListNote);
// 40 columns, the slogan box and the brightness reminder; the cursor hidden.
void splashScreen(Console& console);
// Title, the switch to 40 columns, splash, bank loading and its prompt, then
// the teacher's limit: everything before the first pupil.
void startUp(Console& console, RunState& state);
// The teacher's cap on the vocabulary; sets state.bankLimit.
void teacherLimitScreen(Console& console, RunState& state);

// "1  EVALUER TON NIVEAU" or "2  T'ENTRAINER ": returns 1 or 2.
float activityMenu(Console& console);
// Same pupil again (1), a new pupil (2) or the end (3).
float nextStepMenu(Console& console, const PupilRecord& pupil);
// The end of the run: an empty 80-column screen.
void endOfRun(Console& console);

// The explanation shown before each new pupil; stirs the random generator
// once per poll while it waits for a key.
void introScreen(Console& console);
// Name, then the control-test level or the school class; overwrites the
// whole record. With `levels`, a returning pupil finds the level the
// notebook last gave the name already typed in the field.
void signIn(Console& console, PupilRecord& pupil, const LevelLookup* levels = nullptr);

}  // namespace orbeline
