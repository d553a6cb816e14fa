// The notebook's last levels as the sign-in asks for them: by the name typed
// (CP437 capitals), folded as the notebook's names are.
#pragma once

#include <string>
#include <string_view>

#include "console/cp437.hpp"
#include "flow/program.hpp"
#include "notebook/class_list.hpp"
#include "notebook/levels.hpp"

namespace orbeline {

class NotebookLevels final : public LevelLookup {
public:
    notebook::LastLevels last;
    std::string levelOf(std::string_view name) const override {
        return last.levelOf(notebook::foldedName(cp437::toUtf8(name)));
    }
};

}  // namespace orbeline
