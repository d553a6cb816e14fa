// The class notebook as the program's options use it: --carnet's file opened
// before the title, the documents folder's notebook, the notice at the end
// when rows could not be written, and --bilan's page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // What the program is given: nothing when the notebook is off. Its rows
    // name the wide letter spacing only when the front-end draws it
    // (`spacedLettersDrawn`: the window, not a terminal).
    NotebookLink link(bool spacedLettersDrawn) const;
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
// Several notebooks make one: each row counted once.
int writeReport(const std::vector<std::string>& notebookPaths, const std::string& outputPath,
                bool pagePerPupil, const notebook::Period& period = {});

// --fusionner: the rows of the notebooks at `inputPaths` that the notebook at
// `notebookPath` lacks, appended to it under its lock, and on the standard
// output how many rows each gave and how many were already there. The exit
// status; one French line on the error output when nothing could be added.
int mergeInto(const std::string& notebookPath, const std::vector<std::string>& inputPaths);

// Beside the notebook: releve-AAAA-MM-JJ.html, today's date.
std::string defaultRelevePath(const std::string& notebookPath);

// --releve: the page of codes of the notebook's rows dated on `since` or
// after it (all when empty), written to `outputPath` (when empty: its
// default, put there). The French line that says why not, or empty and
// `said` says where it is and how many rows and codes it holds.
std::string writeReleve(const std::string& notebookPath, const std::string& since,
                        std::string& outputPath, std::string& said);

// The exit status of a run whose notebook lost rows.
inline constexpr int kNotebookIncomplete = 3;

}  // namespace orbeline
