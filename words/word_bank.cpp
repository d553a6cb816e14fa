#include "words/word_bank.hpp"

#include <cstddef>
#include <stdexcept>

#include "words/stored_words.hpp"

namespace orbeline {

void WordBank::load() {
    const auto stored = storedWords();
    // A counted loop, not a run to the end of the table: the stored table holds
    // one text more than the bank, and that last one must stay unread.
    for (int i = 1; i <= kEntries; ++i) {
        const auto at = static_cast<std::size_t>(i);
        entries_[at] = std::string(stored[at - 1]);
    }
    loaded_ = true;
}

const std::string& WordBank::entry(int index) const {
    if (index < 0 || index > kEntries)
        throw std::out_of_range("word bank entry " + std::to_string(index));
    return entries_[static_cast<std::size_t>(index)];
}

float capForChoice(int choice) {
    // CP ends at 75 "nous" and CE1 at 324 "par". The CE2 cap, 690 "parce que",
    // leaves out the last CE2 entry, "parmi"; the CM1 cap, 1290 "absence",
    // takes in the first CM2 entry. Both are deliberate, not off-by-one slips.
    constexpr std::array<float, 5> kCaps = {75, 324, 690, 1290, 1450};
    if (choice < 1 || choice > 5) return 0;
    return kCaps[static_cast<std::size_t>(choice - 1)];
}

}  // namespace orbeline
