// A pupil for the exercise tests: reads the cue and the list off the screen
// and types the answer, dismisses the results screen and answers the
// continue question from a script. Also a vocabulary of distinct words.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "console/text_screen.hpp"
#include "exercises/search_trial.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline::testing {

// Entry i is "mot" and i written in letters (a = 0): distinct, short,
// without digits, so that the screen reader cannot mistake a word for a
// number.
inline std::string distinctWord(int index) {
    std::string letters;
    do {
        letters.insert(letters.begin(), static_cast<char>('a' + index % 26));
        index /= 26;
    } while (index > 0);
    return "mot" + letters;
}

inline WordSource distinctWords(float bankLimit = 1450) {
    return WordSource{[](int index) { return distinctWord(index); }, bankLimit};
}

// The raw CP437 codes of a row.
inline std::string rowCodes(const TextScreen& screen, int row) {
    std::string codes;
    for (int column = 1; column <= screen.width(); ++column)
        codes += static_cast<char>(screen.cell(row, column).code);
    return codes;
}

inline std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The row of the cue (inverse video from column 11), 0 when none is shown.
inline int cueRow(const TextScreen& screen) {
    for (int row : {2, 1})
        if (screen.cell(row, 11).attribute == 112 && screen.cell(row, 12).attribute == 112)
            return row;
    return 0;
}

// The cue word as printed, without its inverse frame.
inline std::string cueWord(const TextScreen& screen, int row) {
    int last = 11;
    while (last < screen.width() && screen.cell(row, last + 1).attribute == 112) ++last;
    std::string word;
    for (int column = 12; column < last; ++column)
        word += static_cast<char>(screen.cell(row, column).code);
    return word;
}

struct ShownItem {
    int number = 0;
    std::string word;  // trailing blanks dropped
    int row = 0;
    int column = 0;  // the number's sign position
};

// Every list item on the screen: a number's sign blank, digits, a blank and
// a full stop, then the word up to the next item on the row.
inline std::vector<ShownItem> shownItems(const TextScreen& screen, int skipRow) {
    static const std::regex item("([0-9]+) \\.");
    std::vector<ShownItem> items;
    for (int row = 1; row <= 24; ++row) {
        if (row == skipRow) continue;
        const std::string codes = rowCodes(screen, row);
        std::vector<std::smatch> matches;
        for (auto it = std::sregex_iterator(codes.begin(), codes.end(), item);
             it != std::sregex_iterator(); ++it)
            matches.push_back(*it);
        for (std::size_t i = 0; i < matches.size(); ++i) {
            const auto start = static_cast<std::size_t>(matches[i].position(0));
            const std::size_t wordStart = start + static_cast<std::size_t>(matches[i].length(0));
            const std::size_t wordEnd =
                i + 1 < matches.size() ? static_cast<std::size_t>(matches[i + 1].position(0)) - 1
                                       : codes.size();
            items.push_back({std::stoi(matches[i][1].str()),
                             trimmedRight(codes.substr(wordStart, wordEnd - wordStart)), row,
                             static_cast<int>(start)});
        }
    }
    return items;
}

// The number of the list item showing the cue word, if one does.
inline std::optional<int> findCueNumber(const TextScreen& screen) {
    const int row = cueRow(screen);
    if (row == 0) return std::nullopt;
    const std::string cue = trimmedRight(cueWord(screen, row));
    for (const ShownItem& shown : shownItems(screen, row))
        if (shown.word == cue) return shown.number;
    return std::nullopt;
}

inline bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class ExerciseRobot {
public:
    enum class Answers { Right, Wrong };

    Answers answers = Answers::Right;
    // Typed after each answer's Enter (during the verdict's pause).
    std::string typedAfterAnswer;
    // Answers to "ON CONTINUE L'ENTRAINEMENT", Enter added.
    std::deque<std::string> continueAnswers;
    // 'T' per list answered, 'R' per results screen, 'C' per continue screen.
    std::string trace;
    // Cursor visibility while each list was shown.
    std::vector<bool> cursorShownAtList;
    // Screens the robot does not know (the rest of the program); returns
    // whether it typed something.
    std::function<bool(ScriptedPlatform&, const TextScreen&)> otherScreen;

    void attach(ScriptedPlatform& platform) {
        platform.onIdle([this](ScriptedPlatform& p, const TextScreen& s) { act(p, s); });
    }

    void act(ScriptedPlatform& platform, const TextScreen& screen) {
        if (cueRow(screen) != 0) {
            const std::optional<int> number = findCueNumber(screen);
            if (!number) ADD_FAILURE() << "cue not found in the list:\n" << dumpScreen(screen);
            trace += 'T';
            cursorShownAtList.push_back(screen.cursorVisible());
            const int typed = answers == Answers::Right && number ? *number : 0;
            platform.type(" " + std::to_string(typed) + "\r" + typedAfterAnswer);
            return;
        }
        if (startsWith(rowTrimmed(screen, 1), "NOM:")) {
            trace += 'R';
            platform.type("\r");
            return;
        }
        if (rowTrimmed(screen, 5) == " ON CONTINUE L'ENTRAINEMENT") {
            trace += 'C';
            if (continueAnswers.empty()) return;
            platform.type(continueAnswers.front() + "\r");
            continueAnswers.pop_front();
            return;
        }
        if (otherScreen && otherScreen(platform, screen)) return;
    }
};

}  // namespace orbeline::testing
