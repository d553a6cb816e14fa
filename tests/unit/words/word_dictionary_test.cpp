// Every word of the bank is a real French word: it is in Debian's French word
// list (package wfrench), or, for a word group or an elided form, each of its
// parts is.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "console/cp437.hpp"
#include "words/word_bank.hpp"

namespace orbeline {
namespace {

constexpr const char* kWordList = "/usr/share/dict/french";

// Genuine words the list lacks, each with the reason it is kept. Empty: every
// entry, or every part of one, is in the list today. Keep it short.
const std::map<std::string, std::string> kAllowList = {};

// "il y a" gives "il", "y", "a"; "d'abord" gives "d'", "abord"; the trailing
// blanks of "délicieux  " fall away.
std::vector<std::string> parts(const std::string& utf8) {
    std::vector<std::string> out;
    std::string current;
    for (char c : utf8) {
        if (c == ' ') {
            if (!current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
            if (c == '\'') {
                out.push_back(current);
                current.clear();
            }
        }
    }
    if (!current.empty()) out.push_back(current);
    return out;
}

TEST(WordBankDictionary, PartsSplitAtBlanksAndAfterApostrophes) {
    EXPECT_EQ(parts("il y a"), (std::vector<std::string>{"il", "y", "a"}));
    EXPECT_EQ(parts("d'abord"), (std::vector<std::string>{"d'", "abord"}));
    EXPECT_EQ(parts("délicieux  "), (std::vector<std::string>{"délicieux"}));
}

TEST(WordBankDictionary, EveryEntryIsInTheFrenchWordList) {
    std::ifstream file(kWordList);
    ASSERT_TRUE(file.is_open()) << kWordList
                                << " is missing: install Debian's French word list, package wfrench"
                                   " (scripts/install-deps installs it)";
    std::unordered_set<std::string> dictionary;
    for (std::string line; std::getline(file, line);) dictionary.insert(line);
    ASSERT_TRUE(dictionary.count("école")) << kWordList << " does not read as a UTF-8 French list";

    for (const auto& [word, reason] : kAllowList) {
        EXPECT_FALSE(reason.empty()) << word;
        EXPECT_FALSE(dictionary.count(word))
            << word << " is in the list now: drop it from the allow-list";
    }
    const auto known = [&](const std::string& w) {
        return dictionary.count(w) || kAllowList.count(w);
    };

    WordBank bank;
    bank.load();
    int checked = 0;
    for (int i = 1; i <= WordBank::kEntries; ++i) {
        const std::string word = cp437::toUtf8(bank.entry(i));
        if (word.empty()) continue;  // entry 1236
        ++checked;
        if (known(word)) continue;
        for (const std::string& part : parts(word))
            EXPECT_TRUE(known(part)) << "entry " << i << " \"" << word << "\": \"" << part
                                     << "\" is not in " << kWordList;
    }
    EXPECT_EQ(checked, WordBank::kEntries - 1);
}

}  // namespace
}  // namespace orbeline
