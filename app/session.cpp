#include "app/session.hpp"

#include <exception>

#include "console/cp437.hpp"
#include "flow/program.hpp"

namespace orbeline {

SessionOutcome runSession(Console& console, const NotebookLink& notebook) {
    SessionOutcome outcome;
    try {
        try {
            runProgram(console, notebook);
            console.finish();
        } catch (const RunError& error) {
            outcome.runError = error;
            outcome.status = 1;
            console.reportRunError(error);
        }
    } catch (const SessionEnded& ended) {
        if (!ended.byUser) {
            outcome.failure = "séance interrompue (" + ended.reason + ").";
            outcome.status = 1;
        }
    } catch (const std::exception& e) {
        outcome.failure = std::string("erreur interne : ") + e.what();
        outcome.status = 1;
    }
    return outcome;
}

std::string closingMessages(const SessionOutcome& outcome) {
    std::string text;
    // Leaving the full screen erases the report, so it is repeated.
    if (outcome.runError) text += cp437::toUtf8(runErrorText(*outcome.runError)) + "\n";
    if (!outcome.failure.empty()) text += "orbeline : " + outcome.failure + "\n";
    return text;
}

}  // namespace orbeline
