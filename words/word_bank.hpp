// The word bank: the graded vocabulary every search list is drawn from, and
// the teacher's caps on it.
#pragma once

#include <array>
#include <string>

namespace orbeline {

// Entries 1..1450, CP437 texts, grouped by school class: CP 1-75, CE1 76-324,
// CE2 325-691, CM1 692-1289, CM2 1290-1450. Empty until load(); filled once
// at start-up and never changed after.
class WordBank {
public:
    static constexpr int kEntries = 1450;

    // Copies the first 1,450 stored texts, unchanged, into entries 1..1450.
    void load();

    // The text of entry `index`, 0..1450; entry 0 is the empty text and is
    // never drawn. Every entry is empty before load(). Throws
    // std::out_of_range for an index outside 0..1450 (callers never ask for one).
    const std::string& entry(int index) const;

    bool loaded() const { return loaded_; }

private:
    std::array<std::string, kEntries + 1> entries_{};
    bool loaded_ = false;
};

// The teacher's cap for choice 1..5 (CP, CE1, CE2, CM1, CM2): the highest
// entry a list may draw, 75, 324, 690, 1290 or 1450. Any other choice gives 0,
// not the whole bank: the screen accepts only 1..5, so another value is a bug
// in the caller and a cap of 0 makes it show at once.
float capForChoice(int choice);

}  // namespace orbeline
