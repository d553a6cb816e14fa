// What each screen of a session awaits, as the platform is told before the
// screen is presented: a front-end that shows keys on its screen (a tablet's
// page) shows those and no others.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "app/session.hpp"
#include "console/console.hpp"
#include "tests/support/screen_table.hpp"
#include "tests/support/screen_text.hpp"
#include "tests/support/scripted_platform.hpp"

namespace orbeline {
namespace {

const char* nameOf(Awaited a) {
    switch (a) {
        case Awaited::Nothing:
            return "nothing";
        case Awaited::Key:
            return "any key";
        case Awaited::Digit:
            return "a digit";
        case Awaited::Number:
            return "a number";
        case Awaited::Text:
            return "a text";
        case Awaited::List:
            return "the space bar";
    }
    return "?";
}

struct Finished : std::runtime_error {
    Finished() : std::runtime_error("finished") {}
};

// Records, for each kind of screen presented, what the platform had last
// been told the reads await.
class HintPlatform : public testing::ScriptedPlatform {
public:
    void awaiting(Awaited what) override { awaited_ = what; }
    void present(const TextScreen& screen) override {
        ScriptedPlatform::present(screen);
        testing::ScreenView view;
        view.columns = screen.width();
        view.row = [&screen](int r) { return testing::rowTrimmed(screen, r); };
        view.cursorRow = screen.cursorRow();
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= screen.width(); ++c)
                if ((screen.cell(r, c).attribute & 0x70) != 0) view.cue = true;
        const std::string kind = testing::screenKindOf(view);
        // The screen as the pupil sees it once drawn whole: its last hint.
        seen[kind] = nameOf(awaited_);
    }
    std::map<std::string, std::string> seen;

private:
    Awaited awaited_ = Awaited::Key;
};

TEST(Awaited, EachScreenTellsWhatItAwaits) {
    HintPlatform platform;
    Console console(platform);
    int answers = 0;
    platform.onIdle([&](testing::ScriptedPlatform& p, const TextScreen& s) {
        testing::ScreenView view;
        view.columns = s.width();
        view.row = [&s](int r) { return testing::rowTrimmed(s, r); };
        view.cursorRow = s.cursorRow();
        const std::string kind = testing::screenKindOf(view);
        if (kind == "title" || kind == "splash" || kind == "intro")
            p.type(" ");
        else if (kind == "teacher" || kind == "activity menu")
            p.type("1");
        else if (kind == "name")
            p.type("LEA\r");
        else if (kind == "used before")
            p.type("NON\r");
        else if (kind == "class")
            p.type("CP\r");
        else if (kind == "answer" && ++answers <= 2)
            p.type("1\r");
        else
            throw Finished();
    });
    // The session ends at the third answer screen (the run stops there).
    try {
        runSession(console);
    } catch (const Finished&) {
    }
    const std::map<std::string, std::string> expected = {
        {"title", "any key"},   {"splash", "any key"},        {"teacher", "a digit"},
        {"intro", "any key"},   {"name", "a text"},           {"used before", "a text"},
        {"class", "a text"},    {"activity menu", "a digit"}, {"list", "the space bar"},
        {"answer", "a number"},
    };
    for (const auto& [kind, what] : expected) {
        ASSERT_TRUE(platform.seen.count(kind)) << kind << " never shown";
        EXPECT_EQ(platform.seen.at(kind), what) << kind;
    }
    // A verdict is a pause: nothing is read while it shows.
    const std::string verdict = platform.seen.count("JUSTE") ? "JUSTE" : "FAUX";
    ASSERT_TRUE(platform.seen.count(verdict));
    EXPECT_EQ(platform.seen.at(verdict), "nothing");
}

}  // namespace
}  // namespace orbeline
