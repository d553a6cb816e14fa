// The page's import: which rows of a file the browser's store lacks. Pure,
// so that the page (through stores/page_notebook.cpp) and the tests under
// Node (through tests/web/notebook_import.cpp) run the one rule.
#pragma once

#include <string>
#include <string_view>

namespace orbeline {

// The rows of `incoming` (a file's bytes as they are: UTF-8 or a
// spreadsheet's Windows-1252, ';' or ',') that `stored` (the store's rows as
// the file's lines) lacks, in the file's order: a first line
// "added;unreadable", then each new row as its line. Nothing already stored
// is ever given back, so the page only adds.
std::string pageImport(std::string_view stored, std::string_view incoming);

}  // namespace orbeline
