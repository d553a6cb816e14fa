// --bilan with --du and --au: the page of those days (the class table, the
// period said under the title), and each wrong date or misplaced option
// refused with one French line and status 2.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/terminal/pty_harness.hpp"
#include "tests/terminal/refusal.hpp"

namespace orbeline::testing {
namespace {

const std::string kProgram = ORBELINE_BINARY;
const std::string kClass =
    std::string(ORBELINE_SOURCE_DIR) + "/tests/unit/notebook/data/carnet.csv";

TEST(PeriodOption, TheReportOfThoseDays) {
    const Captured run =
        runCaptured(kProgram, {"--bilan", kClass, "--du", "2026-10-01", "--au", "2026-10-31"});
    EXPECT_EQ(run.ending.status, 0) << run.err;
    EXPECT_NE(run.out.find("<p class=\"periode\">Période : du 01/10/2026 au 31/10/2026.</p>"),
              std::string::npos);
    EXPECT_NE(run.out.find("166 lignes lues, dont 41 de la période, 2 élèves."), std::string::npos);
    EXPECT_EQ(run.out.find("<h2>ZOÉ</h2>"), std::string::npos);
    // Either end alone, in any place among the options.
    const Captured since = runCaptured(kProgram, {"--du", "2026-11-16", "--bilan", kClass});
    EXPECT_EQ(since.ending.status, 0) << since.err;
    EXPECT_NE(since.out.find("Période : depuis le 16/11/2026."), std::string::npos);
    EXPECT_NE(runCaptured(kProgram, {"--bilan", kClass}).out.find("Période : tout le carnet."),
              std::string::npos);
    EXPECT_NE(runCaptured(kProgram, {"--help"}).out.find("--du AAAA-MM-JJ, --au AAAA-MM-JJ"),
              std::string::npos);
}

class PeriodRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(PeriodRefusals, WithOneLineAndStatusTwo) {
    expectRefused(kProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodRefusals,
    ::testing::Values(
        Refusal{"no_such_day",
                {"--bilan", kClass, "--du", "2026-02-30"},
                {},
                "le 30/02/2026 (après --du) n'est pas un jour du calendrier"},
        Refusal{"french_order",
                {"--bilan", kClass, "--au", "30/12/2026"},
                {},
                "« 30/12/2026 » après --au n'est pas une date écrite AAAA-MM-JJ"},
        Refusal{"start_after_end",
                {"--bilan", kClass, "--du", "2026-11-06", "--au", "2026-11-02"},
                {},
                "la période est vide : --du 2026-11-06 vient après --au 2026-11-02"},
        Refusal{"without_report", {"--du", "2026-11-02"}, {}, "--du et --au vont avec --bilan"},
        Refusal{"without_report_either",
                {"--carnet", "c.csv", "--au", "2026-11-02"},
                {},
                "--du et --au vont avec --bilan"},
        Refusal{"no_date", {"--bilan", kClass, "--du"}, {}, "il manque la date après --du"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbeline::testing
