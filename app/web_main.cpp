// The web page's program (built by web/CMakeLists.txt): the session on the
// page's platform. When it ends the last screen stays, with a line below it
// on how to start again.
#include <emscripten.h>

#include <string>

#include "app/session.hpp"
#include "console/console.hpp"
#include "console/cp437.hpp"
#include "notebook/class_list.hpp"
#include "stores/page_notebook.hpp"
#include "web/web_platform.hpp"

// Whether the page offers to start again by a tap (installed on a home
// screen, where the browser's buttons are not, or on a touch device).
EM_JS(int, orbeline_restart_by_tap, (), { return OrbelineKeys.restartByTap() ? 1 : 0; });

int main() {
    using namespace orbeline;
    static web::WebPlatform platform;
    static Console console(platform);
    static PageNotebook notebook;
    // The class list the teacher's panel keeps, read once as the page starts.
    static const notebook::ClassList classList = notebook::readClassList(pageClassListText());
    NotebookLink link = notebook.link();
    if (!classList.pupils.empty() || !classList.unreadable.empty()) {
        link.classList = &classList;
        link.classListNote = cp437::fromUtf8(notebook::summaryLine(classList, 78));
    }
    const SessionOutcome outcome = runSession(console, link);
    std::string line = closingMessages(outcome);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty()) line += "\n";
    // Words that hold on a PC, a Chromebook (no F5: its ⟳ key or Ctrl+R), a
    // Mac and a tablet; the page's own error lines say the same (web/page.js).
    // Installed, the app has no browser buttons: its own button under the line.
    line += orbeline_restart_by_tap() != 0
                ? "Séance terminée. Pour recommencer, touchez le bouton Recommencer."
                : "Séance terminée. Pour recommencer, rechargez la page (bouton ↻ du navigateur, "
                  "ou Ctrl+R\u00A0; Cmd+R sur Mac).";
    platform.present(console.screen);
    platform.showEnding(line);
}
