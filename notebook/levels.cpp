#include "notebook/levels.hpp"

#include "notebook/class_list.hpp"
#include "notebook/merge.hpp"

namespace orbeline::notebook {

namespace {
bool givesLevel(const Row& row) {
    return row[kActivity] == kEndActivity && !row[kLevelAfter].empty() && !row[kPupil].empty();
}
}  // namespace

LastLevels::LastLevels(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (!givesLevel(row)) continue;
        std::string name = foldedName(row[kPupil]);
        if (name.empty()) continue;
        const auto found = last_.find(name);
        if (found == last_.end())
            last_.emplace(std::move(name), row);
        else if (!rowBefore(row, found->second))
            found->second = row;
    }
}

void LastLevels::written(const Row& row) {
    if (!givesLevel(row)) return;
    std::string name = foldedName(row[kPupil]);
    if (!name.empty()) last_.insert_or_assign(std::move(name), row);
}

std::string LastLevels::levelOf(std::string_view folded) const {
    const auto found = last_.find(folded);
    return found == last_.end() ? std::string{} : found->second[kLevelAfter];
}

}  // namespace orbeline::notebook
