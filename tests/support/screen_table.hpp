// The screens table (tests/support/screens.txt), read once, and its
// matcher: the C++ robots' half of the one screen classifier (the
// JavaScript robots read the same table in tests/web/pupil.js).
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbeline::testing {

// A screen as a robot sees it.
struct ScreenView {
    int columns = 80;                     // 40 or 80
    std::function<std::string(int)> row;  // row 1-25, UTF-8, its end trimmed
    int cursorRow = 1;
    bool cue = false;  // a cue word in inverse video on row 1 or 2
};

namespace screen_table {

struct Rule {
    std::string kind;
    std::string columns;
    std::vector<std::string> conditions;
};

inline std::vector<Rule> load() {
    // Beside this header.
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/') + 1) + "screens.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Rule> rules;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() < 3)
            throw std::runtime_error(path + ": a rule needs three fields: " + line);
        rules.push_back({fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return rules;
}

inline const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = load();
    return table;
}

inline bool holds(const std::string& condition, const ScreenView& view) {
    if (condition == "cue") return view.cue;
    if (condition[0] == '@') return view.cursorRow == std::stoi(condition.substr(1));
    const std::size_t op = condition.find_first_of("=^~");
    const int row = std::stoi(condition.substr(0, op));
    const std::string text = condition.substr(op + 1);
    const std::string shown = view.row(row);
    switch (condition[op]) {
        case '=':
            return shown == text;
        case '^':
            return shown.rfind(text, 0) == 0;
        default:
            return shown.find(text) != std::string::npos;
    }
}

}  // namespace screen_table

// The screen's kind as the table names it, "blank" or "other".
inline std::string screenKindOf(const ScreenView& view) {
    for (const screen_table::Rule& rule : screen_table::rules()) {
        if (rule.columns != "any" && std::stoi(rule.columns) != view.columns) continue;
        bool all = true;
        for (const std::string& condition : rule.conditions)
            all = all && screen_table::holds(condition, view);
        if (all) return rule.kind;
    }
    for (int row = 1; row <= 25; ++row)
        if (!view.row(row).empty()) return "other";
    return "blank";
}

}  // namespace orbeline::testing
