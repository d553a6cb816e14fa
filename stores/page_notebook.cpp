#include "stores/page_notebook.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/cp437.hpp"
#include "notebook/csv.hpp"
#include "notebook/report.hpp"
#include "platform/pacing.hpp"

namespace {

// The page's half (the teacher panel's block of web/shell.html).
// clang-format off
EM_JS(int, orbeline_notebook_on, (), {
    return typeof OrbelineNotebook !== 'undefined' && OrbelineNotebook.on() ? 1 : 0;
});
EM_JS(void, orbeline_notebook_append, (const char* line), {
    if (typeof OrbelineNotebook !== 'undefined') OrbelineNotebook.append(UTF8ToString(line));
});
// clang-format on

char* copied(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

namespace orbeline {

// A page's session: its start in the browser's local time.
std::string pageSession() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S-page", &local);
    return buffer;
}

PageNotebook::PageNotebook()
    : recorder_(
          std::make_unique<notebook::Recorder>(pageSession(), *this, pacing::kPollsPerSecond)) {}

NotebookLink PageNotebook::link() {
    NotebookLink link;
    link.sink = recorder_.get();
    if (orbeline_notebook_on())
        link.place = cp437::fromUtf8("ce navigateur, sur cet ordinateur (bouton « Enseignant »)");
    return link;
}

void PageNotebook::append(notebook::Row row) {
    // The date in the browser's local time, as the native file has it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    notebook::stampDate(row, local, local.tm_gmtoff);
    orbeline_notebook_append(notebook::csvLine(row).c_str());
}

}  // namespace orbeline

// Called by the panel. Each returns a string of malloc's that the panel
// gives back with orbeline_free.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* orbeline_file_start() {
    return copied(orbeline::notebook::fileStart());
}

EMSCRIPTEN_KEEPALIVE char* orbeline_report(const char* csv, int pagePerPupil) {
    orbeline::notebook::ReportOptions options;
    options.pagePerPupil = pagePerPupil != 0;
    options.source = "ce navigateur";
    return copied(orbeline::notebook::reportHtml(orbeline::notebook::readNotebook(csv), options));
}

// The notebook `stored` with the rows of `incoming` it lacks: a first line
// "added;unreadable", then the whole file.
EMSCRIPTEN_KEEPALIVE char* orbeline_merge(const char* stored, const char* incoming) {
    using namespace orbeline::notebook;
    std::vector<Row> rows = readNotebook(stored).rows;
    const ReadResult read = readNotebook(incoming);
    const std::size_t added = mergeRows(rows, read.rows);
    std::string text = std::to_string(added) + ";" + std::to_string(read.unreadable.size()) + "\n";
    text += fileStart();
    for (const Row& row : rows) text += csvLine(row);
    return copied(text);
}

EMSCRIPTEN_KEEPALIVE void orbeline_free(char* text) {
    std::free(text);
}
}
