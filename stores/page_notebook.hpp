// The class notebook in the web page: rows go to the page's teacher panel,
// which keeps them in the browser's storage when the teacher turned it on;
// the report and the import's merge are the same C++ as the program's.
#pragma once

#include <memory>
#include <string>

#include "flow/program.hpp"
#include "notebook/recorder.hpp"

namespace orbeline {

class PageNotebook : public notebook::RowStore {
public:
    PageNotebook();
    // The sink always: the panel keeps a row only while the notebook is on.
    // The title says where the rows go when it was on at the start.
    NotebookLink link();
    void append(notebook::Row row) override;

private:
    std::unique_ptr<notebook::Recorder> recorder_;
};

// The class list the teacher's panel keeps in this browser (CSV text, as
// the native liste-de-la-classe.csv); empty when there is none.
std::string pageClassListText();

}  // namespace orbeline
