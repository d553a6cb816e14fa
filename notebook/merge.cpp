#include "notebook/merge.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_set>

namespace orbeline::notebook {
namespace {

// -1, 0, 1: the dates' local times, "2026-12-24T09:15:02+01:00" and
// "2026-12-24 09:15:02" alike (a class's devices share a clock's zone), then
// the rest of the cell.
int compareDates(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size()), key = std::min<std::size_t>(n, 19);
    for (std::size_t i = 0; i < key; ++i) {
        const char x = i == 10 && a[i] == 'T' ? ' ' : a[i];
        const char y = i == 10 && b[i] == 'T' ? ' ' : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    if (key < 19 && a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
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

// Rows looked up by all their cells, without copying them.
struct CellsHash {
    std::size_t operator()(const Row* row) const {
        std::size_t h = 0;
        for (const std::string& cell : row->cells)
            h = h * 1000003u ^ std::hash<std::string_view>{}(cell);
        return h;
    }
};
struct CellsEqual {
    bool operator()(const Row* a, const Row* b) const { return *a == *b; }
};

}  // namespace

bool rowBefore(const Row& a, const Row& b) {
    if (const int d = compareDates(a[kDate], b[kDate]); d != 0) return d < 0;
    if (a[kSession] != b[kSession]) return a[kSession] < b[kSession];
    if (const int t = compareTrial(a[kTrial], b[kTrial]); t != 0) return t < 0;
    return CellsLess{}(a, b);
}

Merge rowsToAppend(const std::vector<Row>& existing, const std::vector<std::vector<Row>>& inputs) {
    std::unordered_set<const Row*, CellsHash, CellsEqual> seen;
    seen.reserve(existing.size());
    for (const Row& row : existing) seen.insert(&row);
    std::vector<const Row*> added;
    Merge merge;
    for (const std::vector<Row>& input : inputs) {
        InputCount count;
        for (const Row& row : input) {
            ++count.given;
            if (seen.insert(&row).second)
                added.push_back(&row);
            else
                ++count.alreadyThere;
        }
        merge.counts.push_back(count);
    }
    std::sort(added.begin(), added.end(),
              [](const Row* a, const Row* b) { return rowBefore(*a, *b); });
    merge.added.reserve(added.size());
    for (const Row* row : added) merge.added.push_back(*row);
    return merge;
}

std::string countLine(std::string_view name, const InputCount& count) {
    auto n = [](std::size_t k, const char* one, const char* many) {
        return std::to_string(k) + " " + (k > 1 ? many : one);
    };
    std::string line = "« " + std::string(name) + " » : ";
    if (count.given == 0) return line + "aucune ligne";
    line += n(count.given, "ligne", "lignes") + ", " + n(count.added(), "ajoutée", "ajoutées") +
            ", " + std::to_string(count.alreadyThere) + " déjà dans le carnet";
    return line;
}

std::vector<Row> unionOf(const std::vector<std::vector<Row>>& inputs) {
    return rowsToAppend({}, inputs).added;
}

}  // namespace orbeline::notebook
