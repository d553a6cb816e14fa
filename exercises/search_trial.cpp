#include "exercises/search_trial.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/field_editor.hpp"
#include "exercises/trial_sink.hpp"

namespace orbeline {

namespace {
constexpr long double kVerdictSeconds = 0.8L;
constexpr std::size_t kLongestAnswer = 2;

// Whether the word in slot t occurs in any other slot; equal means the same
// characters and the same length, so case and trailing blanks count.
bool repeatedElsewhere(const SearchList& list, int t) {
    for (int k = 1; k <= list.size(); ++k)
        if (k != t && list.slot(k) == list.slot(t)) return true;
    return false;
}

// The polls the list stays for this pupil.
float listBudget(const ActivityProfile& profile, float level) {
    return budgetWithExtraTime(computePollBudget(profile.budgetBase, level),
                               profile.measures.extraTime);
}
}  // namespace

void drawSearchList(Console& console, const WordSource& words, SearchList& list) {
    for (int i = 1; i <= list.size(); ++i) {
        const long double r = console.nextRandom();
        const int index = static_cast<int>(1 + floor(words.bankLimit * r));
        list.slot(i) = words.entry(index);
    }
}

bool hasTargetCandidate(const SearchList& list) {
    for (int t = 2; t <= list.size() - 1; ++t)
        if (!repeatedElsewhere(list, t)) return true;
    return false;
}

int chooseTarget(Console& console, const SearchList& list) {
    const int listSize = list.size();
    for (;;) {
        const long double r = console.nextRandom();
        const int t = static_cast<int>(1 + floor(listSize * r));
        if (t == 1 || t == listSize) continue;
        // Lower slots first, then the higher ones: the first match sends us
        // back to a new draw, whichever side it is on.
        if (!repeatedElsewhere(list, t)) return t;
    }
}

void showCue(Console& console, const std::string& word) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    screen.moveCursor(2, 11);
    screen.setColors(0, 15);
    screen.printText(" ");
    screen.printText(word);
    screen.printText(" ");
    screen.endLine();
    screen.setColors(7, 0);
}

void printListItem(TextScreen& screen, int k, const std::string& word, bool leadingBlank) {
    // Spaced, "10" would read as two numbers: the word alone is.
    const bool spaced = screen.letterSpacing();
    screen.setLetterSpacing(false);
    if (leadingBlank) screen.printText(" ");
    screen.printNumber(k);
    screen.printText(".");
    screen.setLetterSpacing(spaced);
    screen.printText(word);
    screen.endLine();
}

float computePollBudget(float budgetBase, float level) {
    float b = budgetBase;
    for (int i = 1; i <= level; ++i) b = storeReal(b - static_cast<long double>(b) / 10);
    return storeReal(20 * static_cast<long double>(b));
}

long listPolls(float pollBudget) {
    return std::max(1L, static_cast<long>(floor(pollBudget)));
}

std::optional<long> waitForSpace(Console& console, float pollBudget) {
    const Keyboard::Awaiting awaiting(console.keyboard, Awaited::List);
    float pollCount = 1;
    for (;;) {
        // The polls a loop of one poll at a time would make before its count
        // passed the budget, asked for in one go: they draw nothing, so the
        // platform counts them from its clock instead of waking for each.
        // (Counts stay whole numbers below 2^24, exact in a float.)
        std::uint64_t most = 1;
        if (pollBudget >= pollCount + 1.0L)
            most = static_cast<std::uint64_t>(std::floor(static_cast<long double>(pollBudget)) -
                                              pollCount) +
                   1;
        const Keyboard::Polled polled = console.keyboard.pollKeys(most);
        // The poll that found the space is the batch's last.
        if (polled.key == " ")
            return static_cast<long>(pollCount) + static_cast<long>(polled.polls) - 1;
        pollCount = storeReal(pollCount + static_cast<long double>(polled.polls));
        if (!(pollBudget >= pollCount)) return std::nullopt;
    }
}

float readAnswer(Console& console, AnswerStyle style, std::string* typed) {
    TextScreen& screen = console.screen;
    std::string fieldText;
    do {
        screen.clearScreen();
        if (style == AnswerStyle::Evaluation) {
            screen.moveCursor(1, 1);
            screen.setCursorVisible(1);
            screen.printText("TON NUMERO : "_cp);
            fieldText = fieldEditor(console, FieldKind::Number);
            screen.moveCursor(1, 1);
            screen.setCursorVisible(0);
        } else {
            screen.printText("TON NUMERO : "_cp);
            screen.endLine();
            fieldText = fieldEditor(console, FieldKind::Number);
        }
    } while (fieldText.size() > kLongestAnswer);
    if (typed != nullptr) *typed = fieldText;
    return storeReal(numericValue(fieldText));
}

void showVerdict(Console& console, bool right, bool hideCursor) {
    TextScreen& screen = console.screen;
    screen.clearScreen();
    if (right)
        screen.moveCursor(3, 3);
    else
        screen.moveCursor(22, 27);
    if (hideCursor) screen.setCursorVisible(0);
    screen.printText(right ? "JUSTE"_cp : "FAUX"_cp);
    screen.endLine();
    console.pause(kVerdictSeconds);
}

bool runSearchTrial(Console& console, const ActivityProfile& profile, const WordSource& words,
                    SearchList& list, float& level, TrialFacts* facts) {
    float pollBudget = 0;
    if (profile.budgetBeforeList) pollBudget = listBudget(profile, level);

    // A list in which every inner slot holds a repeated word has no target
    // at all; the choice below would never end, so such a list is drawn
    // again. The check draws nothing, so ordinary lists keep their draws.
    do {
        drawSearchList(console, words, list);
    } while (!hasTargetCandidate(list));
    const int targetIndex = chooseTarget(console, list);
    // Lettres espacées: the cue and the list only, never the answer.
    console.screen.setLetterSpacing(profile.measures.spacedLetters);
    showCue(console, list.slot(targetIndex));
    profile.showList(console, list);
    console.screen.setLetterSpacing(false);

    if (!profile.budgetBeforeList) pollBudget = listBudget(profile, level);
    const std::optional<long> spaceAt = waitForSpace(console, pollBudget);
    std::string typed;
    const float answerNumber = readAnswer(console, profile.answerStyle, &typed);
    const bool right = answerNumber == targetIndex;
    const float levelBefore = level;
    if (profile.movesLevel) level = storeReal(level + (right ? 1.0L : -1.0L));
    if (facts != nullptr) {
        facts->listSize = list.size();
        facts->budgetPolls = listPolls(pollBudget);
        facts->pollsUntilSpace = spaceAt;
        facts->targetIndex = targetIndex;
        facts->answerText = typed;
        facts->right = right;
        facts->levelBefore = levelBefore;
        facts->levelAfter = level;
    }
    showVerdict(console, right, profile.verdictHidesCursor);
    return right;
}

}  // namespace orbeline
