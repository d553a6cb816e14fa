// The days a report covers, as the teacher gives them (--du, --au, or the
// page's choice): the rows of those days only, both ends included.
#pragma once

#include <string>
#include <string_view>

namespace orbeline::notebook {

struct Period {
    // Days written "AAAA-MM-JJ"; empty: open on that side.
    std::string from;
    std::string to;
    bool whole() const { return from.empty() && to.empty(); }
    // Whether a day ("AAAA-MM-JJ") falls in it.
    bool holds(std::string_view day) const {
        return (from.empty() || day >= from) && (to.empty() || day <= to);
    }
};

// Whether `text` is a day of the calendar written "AAAA-MM-JJ" (2026-02-30
// and 30/12/2026 are not).
bool isDay(std::string_view text);

// Why the period given with --du and --au is refused, in French, or empty
// when it is sound. `withReport`: the options came with --bilan.
std::string periodRefusal(const Period& period, bool withReport);

}  // namespace orbeline::notebook
