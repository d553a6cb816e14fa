// The teacher's report: one self-contained HTML page (inline SVG, a print
// stylesheet for A4, no script, no request) from the notebook's rows. Pure,
// so the program and the page give the same report for the same rows.
#pragma once

#include <string>

#include "notebook/csv.hpp"
#include "notebook/period.hpp"

namespace orbeline::notebook {

struct ReportOptions {
    bool pagePerPupil = false;  // each pupil on a printed page of its own
    std::string source;         // where the rows come from, shown under the title
    // The day the page is made ("2026-12-24", or a date cell of the notebook),
    // on each pupil's page with pagePerPupil; given, so that the page stays a
    // function of the rows and these options.
    std::string printedOn;
    // The days the page covers (the rows of other days are left out before
    // anything is counted), said under the title; whole by default.
    Period period;
};

std::string reportHtml(const ReadResult& read, const ReportOptions& options);

// Text as HTML shows it: & < > " escaped.
std::string htmlEscaped(std::string_view text);

}  // namespace orbeline::notebook
