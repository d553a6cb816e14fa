// The class notebook as the program's options use it: --carnet's file opened
// before the title, the documents folder's notebook, the notice at the end
// when rows could not be written, and --bilan's page.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "flow/program.hpp"
#include "notebook/period.hpp"
#include "stores/class_list_file.hpp"
#include "stores/level_lookup.hpp"
#include "stores/notebook_file.hpp"

namespace orbeline {

class Console;

class NotebookRun {
public:
    // Opens the notebook; the French line that says why it cannot be, or
    // empty when it is open.
    std::string open(const std::string& path);
    bool on() const { return file_ != nullptr; }
    // What the program is given: nothing when the notebook is off.
    NotebookLink link() const;
    // After "3  FIN", the screen still the program's: the rows kept in
    // memory are written, or put beside the notebook, and a screen says so
    // (when `showOnScreen`). The lines, in UTF-8, to repeat on the error
    // output; empty when every row is in the notebook.
    std::string finish(Console& console, bool showOnScreen);
    // Started from the menu no one reads the error output: rows that the
    // notebook's folder does not take go to the documents folder, else the
    // home folder.
    void keepSparesInHomeFolders();

private:
    std::unique_ptr<NotebookFile> file_;
    std::unique_ptr<notebook::Recorder> recorder_;
    std::string place_;
    // The pupils with a learning plan, read beside the notebook when it opens.
    ClassListFile classList_;
    // The last level of each pupil the notebook knows, read when it opens.
    std::unique_ptr<NotebookLevels> levels_;
};

// `xdg-user-dir DOCUMENTS` when it is a folder, else empty.
std::string documentsFolder();

// `xdg-user-dir DOCUMENTS` (else the home folder) /ORBELINE/carnet.csv, the
// folder created; the French reason when it cannot be.
std::string classNotebookPath(std::string& why);

// --bilan: the page for the notebook at `notebookPath`, written to `outputPath`
// or, when empty, to standard output, of the days of `period` (--du, --au).
// The exit status; a French line on the error output when the file cannot
// be read or written.
int writeReport(const std::string& notebookPath, const std::string& outputPath, bool pagePerPupil,
                const notebook::Period& period = {});

// The exit status of a run whose notebook lost rows.
inline constexpr int kNotebookIncomplete = 3;

}  // namespace orbeline
