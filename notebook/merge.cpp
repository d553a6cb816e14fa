#include "notebook/merge.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <string_view>

namespace orbeline::notebook {
namespace {

// The date as one sortable text: "2026-12-24T09:15:02+01:00" and
// "2026-12-24 09:15:02" both give "2026-12-24 09:15:02". Local times: a
// class's devices share a clock's zone.
std::string_view dateKey(const std::string& cell, std::string& buffer) {
    if (cell.size() >= 19 && cell[10] == 'T') {
        buffer.assign(cell, 0, 19);
        buffer[10] = ' ';
        return buffer;
    }
    return std::string_view(cell).substr(0, std::min<std::size_t>(cell.size(), 19));
}

// -1, 0, 1: a trial's number as a number, any other text after the numbers.
int compareTrial(const std::string& a, const std::string& b) {
    long x = 0, y = 0;
    const auto ra = std::from_chars(a.data(), a.data() + a.size(), x);
    const auto rb = std::from_chars(b.data(), b.data() + b.size(), y);
    const bool na = !a.empty() && ra.ec == std::errc{} && ra.ptr == a.data() + a.size();
    const bool nb = !b.empty() && rb.ec == std::errc{} && rb.ptr == b.data() + b.size();
    if (na && nb) return x < y ? -1 : (x > y ? 1 : 0);
    if (na != nb) return na ? -1 : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

struct CellsLess {
    bool operator()(const Row& a, const Row& b) const {
        return std::lexicographical_compare(a.cells.begin(), a.cells.end(), b.cells.begin(),
                                            b.cells.end());
    }
};

}  // namespace

bool rowBefore(const Row& a, const Row& b) {
    std::string ba, bb;
    const std::string_view da = dateKey(a[kDate], ba), db = dateKey(b[kDate], bb);
    if (da != db) return da < db;
    if (a[kSession] != b[kSession]) return a[kSession] < b[kSession];
    if (const int t = compareTrial(a[kTrial], b[kTrial]); t != 0) return t < 0;
    return CellsLess{}(a, b);
}

Merge rowsToAppend(const std::vector<Row>& existing, const std::vector<std::vector<Row>>& inputs) {
    std::set<Row, CellsLess> seen(existing.begin(), existing.end());
    Merge merge;
    for (const std::vector<Row>& input : inputs) {
        InputCount count;
        for (const Row& row : input) {
            ++count.given;
            if (seen.insert(row).second)
                merge.added.push_back(row);
            else
                ++count.alreadyThere;
        }
        merge.counts.push_back(count);
    }
    std::sort(merge.added.begin(), merge.added.end(), rowBefore);
    return merge;
}

std::vector<Row> unionOf(const std::vector<std::vector<Row>>& inputs) {
    return rowsToAppend({}, inputs).added;
}

}  // namespace orbeline::notebook
