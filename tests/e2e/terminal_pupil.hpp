// A pupil at a real terminal: reads the program's screens back from the
// emulated terminal (libvterm), finds the cue's number in the list as a
// pupil would, and types answers into the pseudo-terminal. Shared by the
// end-to-end tests and the whole-program benchmarks, so it reports a failed
// step by throwing StepFailed with the screen as it stood.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/terminal/pty_harness.hpp"

namespace orbeline::testing {

struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Screens the program shows, told apart by their fixed texts.
enum class ScreenKind {
    Title,
    Splash,  // loaded: its prompt is on row 24
    SplashLoading,
    Teacher,
    Intro,
    Name,
    UsedBefore,
    ControlTest,
    SchoolClass,
    ActivityMenu,
    List,  // a cue on the screen
    Answer,
    Right,
    Wrong,
    Results,
    Continue,
    NextStep,
    Notice,  // the window is too small
    Blank,
    Other,
};
const char* nameOf(ScreenKind kind);

// Reading the emulated terminal as the program's 25-row screen: 40 columns
// on double-width lines, 80 otherwise.
int rowWidth(const EmulatedTerminal& t, int row);
// A row in UTF-8, without its trailing blanks.
std::string rowTrimmed(const EmulatedTerminal& t, int row);
std::u32string rowGlyphs(const EmulatedTerminal& t, int row);
ScreenKind kindOf(const EmulatedTerminal& t);
// Every row, numbered: the message of a failed step.
std::string dump(const EmulatedTerminal& t);
// Row texts and line widths, to compare a screen with itself later.
std::vector<std::string> snapshot(const EmulatedTerminal& t);

// The row of the cue (light grey background from column 11), 0 when none.
int cueRow(const EmulatedTerminal& t);

struct ListReading {
    int items = 0;              // distinct item numbers seen
    std::optional<int> answer;  // the cue's number, once it is certain
};
// The list as shown: complete when items 1 to `listSize` are all there and
// exactly one of them shows the cue word.
ListReading readList(const EmulatedTerminal& t, int listSize);

// The terminal's modes of a fresh pseudo-terminal, as every session starts.
termios freshModes();

// What is wrong with the way the program left the terminal, or "" when it
// is as it was: modes, alternate screen, cursor, autowrap, pen.
std::string restoreFaults(const PtySession& session, const termios& before);

// The program's last frame before it gave the terminal back.
std::string lastFrameBeforeRestore(const std::string& output);

// A returning pupil in training at `level` (first time through: the
// teacher's limit 5, the name "P"), each screen answered once, no space
// pressed, so that every list stays for its whole budget: the seconds from
// each list to its answer screen, `lists` of them. Throws StepFailed when the
// program stops moving on or `limit` passes. Only new output can change the
// screen, so it wakes on output alone.
std::vector<double> listsLeftToRunOut(PtySession& session, int lists, int level,
                                      std::chrono::seconds limit);

class TerminalPupil {
public:
    using Limit = std::chrono::milliseconds;
    static constexpr Limit kPatience = std::chrono::seconds(60);

    explicit TerminalPupil(PtySession& session) : session_(session) {}

    PtySession& session() { return session_; }
    ScreenKind kind() const { return kindOf(session_.screen()); }
    bool shows(ScreenKind kind) const { return this->kind() == kind; }

    // Waits for a screen of that kind, or throws.
    void await(ScreenKind kind, Limit limit = kPatience);
    void awaitText(std::string_view utf8, Limit limit = kPatience);
    void type(std::string_view bytes) { session_.type(bytes); }
    // A key on a screen that drops what was typed before it (the intro, the
    // results): a key that lands as its frame goes out counts as typed ahead
    // (a robot is that quick on a loaded machine), so press again while the
    // screen stays, as a pupil would; a second key that reaches the next
    // screen is one it ignores or redraws for.
    void leave(ScreenKind kind, std::string_view bytes);

    // Title, splash and the teacher's limit (1 to 5), up to the introduction
    // (startUpTo below); ... and past it, up to the name field.
    void startUpTo(char limit);
    void startUpToName(char limit);
    // From the intro screen: the name "ana", a new pupil, and `typed` on the
    // class question's line, not yet ended.
    void signInUpToClass(std::string_view typed);
    // Introduction and sign-in of a new pupil in a class ("CP" ...).
    void signInNew(const std::string& name, const std::string& schoolClass);
    // ... or of a returning pupil with a control-test level.
    void signInReturning(const std::string& name, int level);
    // From the activity menu: 1 evaluation, 2 training.
    void choose(char activity);

    // Waits for a complete list and returns the cue's number.
    int awaitList(int listSize);
    struct Trial {
        int cueNumber = 0;
        int typed = 0;
        bool judgedRight = false;
    };
    // One whole trial: space as soon as the list is complete, the cue's
    // number (or a wrong one) on the answer screen, and the verdict.
    Trial answerTrial(int listSize, bool right);
    // The verdict shown since `outputOffset`: true JUSTE, false FAUX.
    bool awaitVerdict(std::size_t outputOffset);

    // The results screen's five rows (1, 3, 5, 7, 9), then a key.
    std::vector<std::string> readResultsAndGoOn();
    void answerContinue(const std::string& answer);
    // "3" on the next-step menu; returns the ending.
    Ending finish();

private:
    PtySession& session_;
};

// The keys of the start, the same for a pupil at the terminal and at the
// window: title, splash and the teacher's limit (1 to 5), up to the
// introduction; startUpToName goes on past it to the name field.
template <class Pupil>
void startUpTo(Pupil& pupil, char limit) {
    pupil.await(ScreenKind::Title);
    pupil.type(" ");
    pupil.await(ScreenKind::Splash);
    pupil.type(" ");
    pupil.await(ScreenKind::Teacher);
    pupil.type(std::string(1, limit));
    pupil.await(ScreenKind::Intro);
}
template <class Pupil>
void startUpToName(Pupil& pupil, char limit) {
    startUpTo(pupil, limit);
    pupil.leave(ScreenKind::Intro, " ");
    pupil.await(ScreenKind::Name);
}
// From the name field: a new pupil's name, "non" to having used the program
// before, and the class ("CP" ...), up to the activity menu.
template <class Pupil>
void signInNewFromName(Pupil& pupil, const std::string& name, const std::string& schoolClass) {
    pupil.type(name + "\r");
    pupil.await(ScreenKind::UsedBefore);
    pupil.type("non\r");
    pupil.await(ScreenKind::SchoolClass);
    pupil.type(schoolClass + "\r");
    pupil.await(ScreenKind::ActivityMenu);
}

}  // namespace orbeline::testing
