// Session identifiers: two tablets started in the same second no longer
// share one, and the identifiers notebooks already hold still read.
#include "notebook/session_id.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notebook/csv.hpp"
#include "notebook/merge.hpp"

namespace orbeline::notebook {
namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(SessionId, TheStartThenTheDevicesRandomPart) {
    const std::tm start = at(2026, 12, 24, 9, 15, 2);
    EXPECT_EQ(sessionId(start, 0), "20261224-091502-00000000");
    EXPECT_EQ(sessionId(start, 0xFFFFFFFFFFull), "20261224-091502-ZZZZZZZZ");
    // Only the low 40 bits count; 31 is the last character, 32 carries.
    EXPECT_EQ(sessionId(start, 0xFFFFFF0000000000ull), "20261224-091502-00000000");
    EXPECT_EQ(sessionId(start, 31), "20261224-091502-0000000Z");
    EXPECT_EQ(sessionId(start, 32), "20261224-091502-00000010");
    EXPECT_EQ(sessionId(at(2027, 1, 5, 14, 0, 59), 1), "20270105-140059-00000001");
    EXPECT_EQ(deviceId(0x123456789Aull), "28T5CY4T");
}

// Fifteen tablets started in the same second, each with its own bits.
TEST(SessionId, TabletsStartedTogetherDiffer) {
    const std::tm start = at(2026, 12, 24, 9, 15, 2);
    std::set<std::string> ids;
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 15; ++i) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        ids.insert(sessionId(start, bits >> 24));
    }
    EXPECT_EQ(ids.size(), 15u);
}

TEST(SessionId, ReadsTodaysIdentifiersAndTheNewOnes) {
    struct Case {
        const char* id;
        bool read;
        const char* start;
        const char* device;
    };
    const std::vector<Case> cases = {
        {"20261224-091502-K3F9QA7M", true, "20261224-091502", "K3F9QA7M"},
        {"20261224-091502-12345", true, "20261224-091502", "12345"},
        {"20261224-091502-page", true, "20261224-091502", "page"},
        {"20261224-091502-00000000", true, "20261224-091502", "00000000"},
        {"20261224-091502-K3F9QA7I", false, "", ""},  // I is not drawn
        {"20261224-091502-k3f9qa7m", false, "", ""},
        {"20261224-091502-", false, "", ""},
        {"20261224091502-12345", false, "", ""},
        {"2026122A-091502-12345", false, "", ""},
        {"S1", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto parts = parseSessionId(c.id);
        ASSERT_EQ(parts.has_value(), c.read);
        if (!parts) continue;
        EXPECT_EQ(parts->start, c.start);
        EXPECT_EQ(parts->device, c.device);
    }
    for (std::uint64_t bits : {0ull, 1ull, 0xFFFFFFFFFFull, 0x5A5A5A5A5Aull}) {
        const std::string id = sessionId(at(2026, 9, 1, 8, 30, 0), bits);
        ASSERT_TRUE(parseSessionId(id)) << id;
        EXPECT_EQ(parseSessionId(id)->device, deviceId(bits));
    }
}

// A notebook holding sessions of both kinds reads back as written, each
// session apart, and the sessions keep their order of start.
TEST(SessionId, ANotebookOfOldAndNewSessionsReadsAsWritten) {
    Row old, page, tabletA, tabletB;
    old[kDate] = "2026-12-23T09:00:00+01:00";
    old[kSession] = "20261223-090000-4242";
    page[kDate] = "2026-12-23T10:00:00+01:00";
    page[kSession] = "20261223-100000-page";
    tabletA[kDate] = tabletB[kDate] = "2026-12-24 09:15:02";
    tabletA[kSession] = sessionId(at(2026, 12, 24, 9, 15, 2), 0x1111111111ull);
    tabletB[kSession] = sessionId(at(2026, 12, 24, 9, 15, 2), 0x2222222222ull);
    for (Row* r : {&old, &page, &tabletA, &tabletB}) {
        (*r)[kPupil] = "LEA";
        (*r)[kActivity] = kEndActivity;
        (*r)[kLevelAfter] = "12";
    }
    const ReadResult read = readNotebook(fileStart() + csvLine(tabletB) + csvLine(old) +
                                         csvLine(tabletA) + csvLine(page));
    ASSERT_TRUE(read.unreadable.empty());
    // Each row as the reader holds it in memory, whatever its date's form.
    std::vector<Row> expected;
    for (const Row* r : {&old, &page, &tabletA, &tabletB}) {
        const ReadResult alone = readNotebook(fileStart() + csvLine(*r));
        ASSERT_EQ(alone.rows.size(), 1u);
        expected.push_back(alone.rows[0]);
    }
    EXPECT_EQ(unionOf({read.rows}), expected);
    EXPECT_NE(tabletA[kSession], tabletB[kSession]);
}

}  // namespace
}  // namespace orbeline::notebook
