// The union of several notebooks: a row is a fact, rows equal in every cell
// are one, so any order of inputs and any repetition give the same set.
// Pure: the stores read and append, this only says what to append.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/row.hpp"

namespace orbeline::notebook {

// The stable order of a notebook's rows: by date (either way the date cell is
// written: "2026-12-24T09:15:02+01:00" or "2026-12-24 09:15:02"), then
// session, then trial (as a number), then every cell, so that it is total.
bool rowBefore(const Row& a, const Row& b);

// What one input gave: its rows, and how many of them the notebook or an
// input before it already held (or that it held twice).
struct InputCount {
    std::size_t given = 0;
    std::size_t alreadyThere = 0;
    std::size_t added() const { return given - alreadyThere; }
};

struct Merge {
    std::vector<Row> added;          // each once, in rowBefore's order
    std::vector<InputCount> counts;  // one per input, in their order
};

// The rows the inputs hold that `existing` lacks: exactly what to append to
// it. The rows added do not depend on the inputs' order or repetition; the
// counts credit a row to the first input that gave it.
Merge rowsToAppend(const std::vector<Row>& existing, const std::vector<std::vector<Row>>& inputs);

// What one input gave, for the teacher: "« A.csv » : 120 lignes, 100 ajoutées,
// 20 déjà dans le carnet".
std::string countLine(std::string_view name, const InputCount& count);

// Every row of the inputs once, in rowBefore's order.
std::vector<Row> unionOf(const std::vector<std::vector<Row>>& inputs);

}  // namespace orbeline::notebook
