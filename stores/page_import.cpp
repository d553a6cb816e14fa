#include "stores/page_import.hpp"

#include <vector>

#include "notebook/csv.hpp"

namespace orbeline {

std::string pageImport(std::string_view stored, std::string_view incoming) {
    using namespace notebook;
    std::vector<Row> rows = readNotebook(stored).rows;
    const std::size_t before = rows.size();
    const ReadResult read = readNotebook(incoming);
    const std::size_t added = mergeRows(rows, read.rows);
    std::string text = std::to_string(added) + ";" + std::to_string(read.unreadable.size()) + "\n";
    for (std::size_t i = before; i < rows.size(); ++i) text += csvLine(rows[i]);
    return text;
}

}  // namespace orbeline
