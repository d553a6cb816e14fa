// Polls asked for in bulk give exactly what polls one at a time give: the
// same run recorded twice, once with the platform answering each batch at
// once and once with every batch split into single polls, shows the same
// screens in the same order (the intro's random values decide the lists that
// follow, their budgets and numbers), spends the same polls and ends at the
// same virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "flow/program.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

using testing::ScriptedPlatform;

// The scripted platform, recording every new screen; with `oneByOne` a batch
// of polls is made of single polls, as the program made them before.
class RecordingPlatform : public ScriptedPlatform {
public:
    explicit RecordingPlatform(bool oneByOne) : oneByOne_(oneByOne) {}
    void present(const TextScreen& screen) override {
        if (screen.revision() != revision_) {
            revision_ = screen.revision();
            screens.push_back(testing::dumpScreen(screen));
        }
        ScriptedPlatform::present(screen);
    }
    std::uint64_t pollSlices(std::uint64_t most) override {
        if (!oneByOne_) return ScriptedPlatform::pollSlices(most);
        for (std::uint64_t poll = 1;; ++poll) {
            ScriptedPlatform::pollSlices(1);
            if (keysArrived() || poll == most) return poll;
        }
    }
    std::vector<std::string> screens;

private:
    bool oneByOne_;
    std::uint64_t revision_ = 0;
};

struct Recorded {
    std::vector<std::string> screens;
    std::uint64_t polls, micros, calls;
    std::string ending;
};

Recorded record(bool oneByOne) {
    RecordingPlatform platform(oneByOne);
    // Keys at times, whatever the screen: the intro's key late enough for
    // thousands of random values, a key that is not the space in the middle
    // of the first list, then the space, a number, and a second list left to
    // time out.
    const std::vector<std::pair<std::uint64_t, std::string>> script = {
        {1'000'000, "t"},   {2'000'000, " "},   {3'000'000, "1"},    {7'345'678, " "},
        {8'000'000, "lea"}, {9'000'000, "non"}, {10'000'000, "CE1"}, {11'000'000, "1"},
        {14'000'123, "x"},  {15'500'000, " "},  {17'000'000, "7"},
    };
    for (const auto& [micros, keys] : script) {
        for (char c : keys) platform.typeAtTime(micros, KeyText(1, c));
        if (keys.size() > 1 || keys == "7") platform.typeAtTime(micros + 1, "\r");
    }
    Console console(platform);
    Recorded out;
    try {
        runProgram(console);
    } catch (const testing::ScriptExhausted&) {
        out.ending = "script exhausted";
    }
    out.screens = platform.screens;
    out.polls = platform.polls();
    out.micros = platform.nowMicros();
    out.calls = platform.pollCalls();
    return out;
}

TEST(BulkPolls, ARunIsTheSameWhetherPollsComeInBulkOrOneByOne) {
    const Recorded bulk = record(false);
    const Recorded single = record(true);
    EXPECT_EQ(bulk.ending, "script exhausted");
    EXPECT_EQ(bulk.ending, single.ending);
    ASSERT_EQ(bulk.screens.size(), single.screens.size());
    for (std::size_t i = 0; i < bulk.screens.size(); ++i)
        EXPECT_EQ(bulk.screens[i], single.screens[i]) << "screen " << i;
    EXPECT_EQ(bulk.polls, single.polls);
    EXPECT_EQ(bulk.micros, single.micros);
    // The run saw the intro's thousands of polls and two lists; in bulk it
    // asked for them a few times only.
    int answers = 0;
    for (const std::string& screen : bulk.screens)
        if (screen.find("TON NUMERO") != std::string::npos) ++answers;
    EXPECT_GE(answers, 2);
    EXPECT_GT(bulk.polls, 8000u);
    EXPECT_LT(bulk.calls, 20u);
    EXPECT_GT(single.calls, 8000u);
}

}  // namespace
}  // namespace orbeline
