// The levels the notebook gives back: for each pupil's folded name, the new
// level of its latest evaluation (the "bilan" row last by date and session),
// so that a returning pupil need not remember it. Pure: rows in, levels out.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/row.hpp"

namespace orbeline::notebook {

class LastLevels {
public:
    LastLevels() = default;
    // The rows as the notebook holds them, in any order.
    explicit LastLevels(const std::vector<Row>& rows);
    // A row this run has just written: later than every row read.
    void written(const Row& row);
    // The level as the row holds it ("12"); empty for a name no evaluation
    // ended with. `folded`: as foldedName gives it.
    std::string levelOf(std::string_view folded) const;
    std::size_t size() const { return last_.size(); }

private:
    std::map<std::string, Row, std::less<>> last_;  // by folded name: the latest "bilan" row
};

}  // namespace orbeline::notebook
