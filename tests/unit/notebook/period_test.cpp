// The days of --du and --au: a day of the calendar written AAAA-MM-JJ, the
// start not after the end, and only with --bilan; each refusal in French.
#include "notebook/period.hpp"

#include <gtest/gtest.h>

namespace orbeline::notebook {
namespace {

TEST(NotebookPeriod, ADayIsADayOfTheCalendarWrittenYearMonthDay) {
    const std::pair<const char*, bool> cases[] = {
        {"2026-11-02", true},        {"2028-02-29", true},   {"2000-02-29", true},
        {"2026-12-31", true},        {"2026-02-30", false},  {"2027-02-29", false},
        {"1900-02-29", false},       {"2026-04-31", false},  {"2026-13-01", false},
        {"2026-00-10", false},       {"2026-01-00", false},  {"30/12/2026", false},
        {"2026-1-02", false},        {"2026-01-02 ", false}, {"", false},
        {"2026-11-02T09:00", false}, {"0000-01-01", false},
    };
    for (const auto& [text, day] : cases) EXPECT_EQ(isDay(text), day) << text;
}

TEST(NotebookPeriod, WhatIsRefusedAndWhy) {
    const struct {
        Period period;
        bool withReport;
        const char* said;  // empty: accepted
    } cases[] = {
        {{}, false, ""},
        {{}, true, ""},
        {{"2026-11-02", "2026-11-06"}, true, ""},
        {{"2026-11-02", "2026-11-02"}, true, ""},
        {{"2026-11-02", ""}, true, ""},
        {{"", "2026-11-06"}, true, ""},
        {{"2026-11-02", ""},
         false,
         "--du et --au vont avec --bilan FICHIER (orbeline --help donne les options)"},
        {{"", "2026-11-06"},
         false,
         "--du et --au vont avec --bilan FICHIER (orbeline --help donne les options)"},
        {{"2026-02-30", ""},
         true,
         "le 30/02/2026 (après --du) n'est pas un jour du calendrier (orbeline --help donne les "
         "options)"},
        {{"", "30/12/2026"},
         true,
         "« 30/12/2026 » après --au n'est pas une date écrite AAAA-MM-JJ (par exemple --au "
         "2026-11-02) (orbeline --help donne les options)"},
        {{"2026-11-06", "2026-11-02"},
         true,
         "la période est vide : --du 2026-11-06 vient après --au 2026-11-02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(periodRefusal(c.period, c.withReport), c.said)
            << c.period.from << " " << c.period.to << " " << c.withReport;
}

}  // namespace
}  // namespace orbeline::notebook
