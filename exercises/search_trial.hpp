// The search trial both activities are built from: a random list, a cue
// word found once in it, the list shown for a poll budget that shrinks with
// the level, the typed number and its verdict.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exercises/measures.hpp"

namespace orbeline {

class Console;
class TextScreen;

// The words of one trial, slots 1..size(); slots may hold equal words.
class SearchList {
public:
    explicit SearchList(int listSize) : words_(static_cast<std::size_t>(listSize)) {}
    int size() const { return static_cast<int>(words_.size()); }
    const std::string& slot(int k) const { return words_[static_cast<std::size_t>(k - 1)]; }
    std::string& slot(int k) { return words_[static_cast<std::size_t>(k - 1)]; }

private:
    std::vector<std::string> words_;
};

// Where the lists' words come from: entries 1..bankLimit of the word bank.
// A function rather than the bank itself, so that a test can hand in a
// vocabulary of its own.
struct WordSource {
    std::function<std::string(int index)> entry;
    float bankLimit = 0;
};

enum class AnswerStyle {
    Evaluation,  // prompt and typing on row 1, cursor shown, then hidden
    Training,    // prompt on row 1, typing on row 2
};

// What an activity hands to the trial.
struct ActivityProfile {
    int listSize = 0;
    float budgetBase = 0;
    // The evaluation works its budget out before drawing the list, the
    // training after showing it; no draw happens there, so only the order
    // of the steps differs.
    bool budgetBeforeList = false;
    AnswerStyle answerStyle = AnswerStyle::Evaluation;
    // The evaluation moves the level by one per answer.
    bool movesLevel = false;
    // The training hides the cursor on the verdict screen; the evaluation's
    // answer screen has hidden it already.
    bool verdictHidesCursor = false;
    // Prints every slot as a list item, below the cue; may draw random
    // values of its own.
    std::function<void(Console&, const SearchList&)> showList;
    // The pupil's learning plan: each list stays longer, the cue's and the
    // list's letters are drawn apart. Nothing else about the trial changes.
    Measures measures;
};

// Fills slots 1..listSize, one draw per slot in slot order.
void drawSearchList(Console& console, const WordSource& words, SearchList& list);

// True when some slot from 2 to size - 1 holds a word found nowhere else in
// the list, so that a target can be chosen at all.
bool hasTargetCandidate(const SearchList& list);

// A slot from 2 to size - 1 whose word occurs nowhere else (case and
// trailing blanks count); one draw per attempt. The list must have a
// candidate (hasTargetCandidate).
int chooseTarget(Console& console, const SearchList& list);

// The cue screen: the word in inverse video on row 2 from column 12, framed
// by an inverse blank on each side; the cursor is left on row 3, column 1.
void showCue(Console& console, const std::string& word);

// One list item at the cursor: [" "] number "." word, then a line end.
void printListItem(TextScreen& screen, int k, const std::string& word, bool leadingBlank);

// The polls the list stays for, times 20: b - b/10 per level step, every
// step and the product stored to single precision.
float computePollBudget(float budgetBase, float level);
// The polls a list stays for when no space comes: the budget's whole part,
// at least one.
long listPolls(float pollBudget);

// Polls until a space comes or floor(pollBudget) polls (at least one) are
// spent; every other key polled is dropped. The poll the space came at, or
// none when the list ran out.
std::optional<long> waitForSpace(Console& console, float pollBudget);

// The answer screen, drawn again while the answer is longer than 2
// characters; the answer's numeric value.
float readAnswer(Console& console, AnswerStyle style, std::string* typed = nullptr);

// "JUSTE" or "FAUX" for 0.8 seconds.
void showVerdict(Console& console, bool right, bool hideCursor);

struct TrialFacts;

// One whole trial; right or wrong. level is read for the budget and, when
// the profile says so, moved by one before the verdict. What the trial saw
// goes to `facts` when given (for the class notebook).
bool runSearchTrial(Console& console, const ActivityProfile& profile, const WordSource& words,
                    SearchList& list, float& level, TrialFacts* facts = nullptr);

}  // namespace orbeline
