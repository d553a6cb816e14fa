// The notebook's reader never fails on any text, every row it takes is
// written again as it was read, and the report is made of whatever it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "notebook/csv.hpp"
#include "notebook/report.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbeline::notebook;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ReadResult read = readNotebook(text);
    // Written again and read back: the same rows, none refused.
    std::string again = fileStart();
    for (const Row& row : read.rows) again += csvLine(row);
    const ReadResult back = readNotebook(again);
    FUZZ_CHECK(back.unreadable.empty());
    FUZZ_CHECK(back.rows == read.rows);
    const std::string page = reportHtml(read, {});
    FUZZ_CHECK(page.find("</html>") != std::string::npos);
    FUZZ_CHECK(page.find("<script") == std::string::npos);
    return 0;
}
