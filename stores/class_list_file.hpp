// The class list on the disk: liste-de-la-classe.csv in the notebook's
// folder, read once at the start. Missing is the usual case (no pupil has a
// learning plan) and says nothing; a file that cannot be read and every bad
// line are said on the title's notebook rows and kept in the journal.
#pragma once

#include <string>

#include "notebook/class_list.hpp"

namespace orbeline {

struct ClassListFile {
    std::string path;  // beside the notebook
    bool found = false;
    notebook::ClassList list;
    // The title's line for it (UTF-8, at most kClassListNoteRoom characters): how
    // many pupils it names, or its first bad line; empty without a file.
    std::string note;
};

inline constexpr std::size_t kClassListNoteRoom = 78;

// The list beside the notebook at `notebookPath`.
ClassListFile readClassListBeside(const std::string& notebookPath);

}  // namespace orbeline
